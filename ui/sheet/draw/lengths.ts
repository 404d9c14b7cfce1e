// Every text of a page drawn to the width it was measured at. Renderers lay
// text out with their own rounding: WebKitGTK rounds each advance to whole
// screen pixels, which at the sheet's sizes (8 to 13 px at zoom 1) makes a
// line up to 5 % wider or narrower than the font's widths. A textLength equal
// to the measured width makes every renderer that knows it spread the glyphs
// over exactly the room the layout gave them. The drawers pass on the widths
// their fitting measured; only the rest is measured here.

import { approxTextWidth } from '../geometry';
import type { PageContext } from './context';
import type { Shape } from './shapes';
import { r3 } from './shapes';

/**
 * The shapes with a measured width on every text and on both parts of every
 * header field. With only the character estimate (no canvas) no width is
 * given: estimated widths must not be forced on real glyphs.
 */
export function withTextLengths(ctx: PageContext, shapes: Shape[]): Shape[] {
  const { measure } = ctx;
  if (measure === approxTextWidth) {
    return shapes.map((s) => {
      if (s.t === 'text' && s.length !== null) return { ...s, length: null };
      if (s.t === 'field' && (s.labelLength !== null || s.valueLength !== null || s.valueX !== null)) {
        return { ...s, labelLength: null, valueLength: null, valueX: null };
      }
      return s;
    });
  }
  return shapes.map((s) => {
    if (s.t === 'text' && s.length === null && s.text !== '') {
      const face = s.bold ? 'bold' : s.italic ? 'italic' : 'regular';
      return { ...s, length: r3(measure(s.text, s.size, face)) };
    }
    if (s.t === 'field' && s.labelLength === null) {
      const labelLength = measure(`${s.label}: `, s.size);
      return {
        ...s,
        labelLength: r3(labelLength),
        valueLength: s.value === '' ? null : r3(measure(s.value, s.valueSize ?? s.size, 'bold')),
        valueX: r3(s.x + labelLength),
      };
    }
    return s;
  });
}
