// Every text of a page drawn to the width it was measured at. Renderers lay
// text out with their own rounding: WebKitGTK rounds each advance to whole
// screen pixels, which at the sheet's sizes (8 to 13 px at zoom 1) makes a
// line up to 5 % wider or narrower than the font's widths. A textLength equal
// to the measured width makes every renderer that knows it spread the glyphs
// over exactly the room the layout gave them.

import { approxTextWidth } from '../geometry';
import type { PageContext } from './context';
import type { Shape } from './shapes';
import { r3 } from './shapes';

/**
 * The shapes with the measured width set on each text and on both parts of
 * each header field; as
 * they are when the measurer is only the character estimate (no canvas), whose
 * widths must not be forced on real glyphs.
 */
export function withTextLengths(ctx: PageContext, shapes: Shape[]): Shape[] {
  const { measure } = ctx;
  if (measure === approxTextWidth) return shapes;
  return shapes.map((s) => {
    if (s.t === 'text') {
      if (s.text === '') return s;
      const face = s.bold ? 'bold' : s.italic ? 'italic' : 'regular';
      return { ...s, length: r3(measure(s.text, s.size, face)) };
    }
    if (s.t === 'field') {
      // The value starts where the measured label ends, whatever a renderer makes of the blank.
      const labelLength = measure(`${s.label}: `, s.size);
      return {
        ...s,
        labelLength: r3(labelLength),
        valueX: r3(s.x + labelLength),
        valueLength: s.value === '' ? null : r3(measure(s.value, s.valueSize ?? s.size, 'bold')),
      };
    }
    return s;
  });
}
