import { describe, expect, test } from 'vitest';
import { defaultOptions } from '../options';
import { approxTextWidth, layoutLog } from '../geometry';
import type { Measure } from '../fitting/measure';
import { pageContext } from './context';
import { withTextLengths } from './lengths';
import type { Shape } from './shapes';
import { line, text } from './shapes';
import { fixtureJ1, fixtureSite } from '../testing/fixtures';

function context(measure: Measure) {
  const b = fixtureJ1();
  const o = defaultOptions();
  const g = layoutLog(b, o, 0);
  return pageContext({
    borehole: b, site: fixtureSite([b]), o, g, page: g.pages[0], measure, legendItems: [],
    selectedLayerId: null, selectable: false, today: '2026-10-20',
  });
}

// Bold letters are 1.2 wide, italic 1.1, regular 1, per millimetre of size.
const faces: Measure = (t, size, face) => t.length * size * (face === 'bold' ? 1.2 : face === 'italic' ? 1.1 : 1);

describe('texts drawn to their measured width', () => {
  test('each text gets the width measured in its face; header fields per part, the value placed after the label', () => {
    const field: Shape = {
      t: 'field', k: 'f', x: 10, y: 20, size: 2, label: 'Akce', value: 'J-1', valueSize: 1.5,
      labelLength: null, valueLength: null, valueX: null,
    };
    const shapes: Shape[] = [
      text('a', 0, 0, 2, 'abc'),
      text('b', 0, 0, 2, 'abc', { bold: true }),
      text('c', 0, 0, 2, 'abc', { italic: true }),
      text('d', 0, 0, 2, ''),
      line('l', 0, 0, 1, 1, 0.2),
      field,
    ];
    const out = withTextLengths(context(faces), shapes);
    expect(out.slice(0, 4).map((s) => (s as Extract<Shape, { t: 'text' }>).length)).toEqual([6, 7.2, 6.6, null]);
    expect(out[4]).toBe(shapes[4]);
    const f = out[5] as Extract<Shape, { t: 'field' }>;
    expect([f.labelLength, f.valueLength, f.valueX]).toEqual([12, 5.4, 22]);
  });

  test('a width the drawer measured is kept, not measured again', () => {
    const counted: string[] = [];
    const counting: Measure = (t, size, face) => { counted.push(t); return faces(t, size, face); };
    const out = withTextLengths(context(counting), [text('a', 0, 0, 2, 'abc', { length: 5 })]);
    expect((out[0] as Extract<Shape, { t: 'text' }>).length).toBe(5);
    expect(counted).toEqual([]);
  });

  test('the character estimate forces no width on real glyphs', () => {
    const out = withTextLengths(context(approxTextWidth), [text('a', 0, 0, 2, 'abc', { length: 5 }), text('b', 0, 0, 2, 'abc')]);
    expect(out.map((s) => (s as Extract<Shape, { t: 'text' }>).length)).toEqual([null, null]);
  });
});
