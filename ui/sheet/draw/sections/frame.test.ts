import { describe, expect, test } from 'vitest';
import { defaultOptions } from '../../options';
import type { LegendItem } from '../../lithology/lithology';
import { approxTextWidth, layoutLog } from '../../geometry';
import { pageContext } from '../context';
import { drawLegend } from './frame';
import type { Shape } from '../shapes';
import { fixtureJ1, fixtureSite } from '../../testing/fixtures';

const item = (kind: LegendItem['kind'], code: string): LegendItem => ({ key: `${kind}-${code}`, kind, code, label: code });

// One entry of every symbol kind, four to a row on A4 portrait.
const items: LegendItem[] = [
  item('lith', 'CL'),
  item('water', 'standing'),
  item('water', 'struck'),
  item('sample', 'water'),
  item('sample', 'undisturbed'),
  item('sample', 'core'),
  item('sample', 'disturbed'),
  item('well', 'screen'),
  item('well', 'casing'),
  item('well', 'bentonite'),
];

function legend(colorMode: 'color' | 'bw' = 'color', entries: LegendItem[] = items) {
  const b = fixtureJ1();
  const o = defaultOptions();
  o.colorMode = colorMode;
  const g = layoutLog(b, o, entries.length);
  const ctx = pageContext({
    borehole: b, site: fixtureSite([b]), o, g, page: g.pages[0], measure: approxTextWidth, legendItems: entries,
    selectedLayerId: null, selectable: false, today: '2026-10-20',
  });
  const shapes = drawLegend(ctx);
  const of = (i: number) => shapes.filter((s) => s.k.startsWith(`lg:${entries[i].key}:`));
  // Cell origin of entry i: 47.5 mm cells from x 11.5, rows 2.1 × fs apart from 5.5 mm below the box top.
  const cell = (i: number) => ({ cx: 11.5 + (i % 4) * 47.5, cy: 252.25 + 5.5 + Math.floor(i / 4) * 5.25 });
  return { shapes, of, cell };
}

type Rect = Extract<Shape, { t: 'rect' }>;
type Line = Extract<Shape, { t: 'line' }>;
type Path = Extract<Shape, { t: 'path' }>;
type Text = Extract<Shape, { t: 'text' }>;

const near = (a: number, b: number) => Math.abs(a - b) < 1e-6;

describe('legend symbols', () => {
  test('box and heading', () => {
    const { shapes } = legend();
    const box = shapes[0] as Rect;
    expect([box.x, box.y, box.w, box.h, box.fill, box.stroke, box.sw]).toEqual([10, 252.25, 190, 22.75, 'none', '#111', 0.3]);
    const head = shapes[1] as Text;
    expect([head.text, head.x, head.y, head.size, head.bold]).toEqual(['Vysvětlivky', 11.5, 256.25, 2.375, true]);
  });

  test.each([
    [0, 'lithology tile', { dx: 0, w: 8, h: 3.75, fill: 'url(#pg0-CL)', sw: 0.15 }],
    [4, 'undisturbed sample', { dx: 2.6, w: 2.8, h: 3.5, fill: '#111', sw: 0.2 }],
    [5, 'core sample', { dx: 2.6, w: 2.8, h: 3.5, fill: 'url(#pg0-SH)', sw: 0.2 }],
    [6, 'disturbed sample', { dx: 2.6, w: 2.8, h: 3.5, fill: '#fff', sw: 0.2 }],
    [9, 'well fill tile', { dx: 0, w: 8, h: 3.75, fill: 'url(#pg0-w-bentonite)', sw: 0.15 }],
  ])('entry %i, %s: an outlined rectangle', (i, _name, want) => {
    const { of, cell } = legend();
    const { cx, cy } = cell(i);
    const r = of(i)[0] as Rect;
    expect(near(r.x, cx + want.dx) && near(r.y, cy)).toBe(true);
    expect([r.w, r.h, r.fill, r.stroke, r.sw]).toEqual([want.w, want.h, want.fill, '#111', want.sw]);
  });

  test.each([
    ['color', 1, '#1f6fc5', '#1f6fc5'],
    ['color', 2, '#fff', '#1f6fc5'],
    ['bw', 1, '#111', '#111'],
    ['bw', 2, '#fff', '#111'],
  ] as const)('%s mode, entry %i: a water triangle filled %s, outlined %s', (mode, i, fill, stroke) => {
    const { of, cell } = legend(mode);
    const { cx, cy } = cell(i);
    const p = of(i)[0] as Path;
    const r = (v: number) => Math.round(v * 1000) / 1000;
    expect(p.d).toBe(`M${r(cx + 2.5)} ${r(cy + 0.2)}L${r(cx + 5.5)} ${r(cy + 0.2)}L${r(cx + 4)} ${r(cy + 3.5)}Z`);
    expect([p.fill, p.stroke, p.sw]).toEqual([fill, stroke, 0.25]);
  });

  test.each([['color', '#3d8bd8'], ['bw', '#fff']] as const)('%s mode: the water sample drop is filled %s', (mode, fill) => {
    const { of, cell } = legend(mode);
    const { cx, cy } = cell(3);
    const p = of(3)[0] as Path;
    expect(p.d).toBe(`M${cx + 4} ${cy}q1.4 1.6 0 3.2q-1.4-1.6 0-3.2z`);
    expect([p.fill, p.stroke, p.sw]).toEqual([fill, '#111', 0.15]);
  });

  test.each([
    [7, 'screen', 3, '0.8 0.5'],
    [8, 'casing', 0, null],
  ] as const)('entry %i, %s: a white pipe with %i slots and walls dashed %s', (i, _name, slots, dash) => {
    const { of, cell } = legend();
    const { cx, cy } = cell(i);
    const parts = of(i);
    const pipe = parts[0] as Rect;
    expect(near(pipe.x, cx + 2.5) && near(pipe.y, cy)).toBe(true);
    expect([pipe.w, pipe.h, pipe.fill, pipe.stroke]).toEqual([3, 3.75, '#fff', null]);
    const lines = parts.filter((s): s is Line => s.t === 'line');
    const slotLines = lines.filter((l) => l.y1 === l.y2);
    expect(slotLines.map((l) => Number((l.y1 - cy).toFixed(3)))).toEqual([0.8, 2, 3.2].slice(0, slots));
    for (const l of slotLines) expect([near(l.x1, cx + 2.9), near(l.x2, cx + 5.1), l.sw]).toEqual([true, true, 0.15]);
    const walls = lines.filter((l) => l.x1 === l.x2);
    expect(walls.map((l) => Number((l.x1 - cx).toFixed(3)))).toEqual([2.5, 5.5]);
    for (const w of walls) expect([Number((w.y2 - w.y1).toFixed(3)), w.sw, w.dash]).toEqual([3.75, 0.35, dash]);
  });

  test('every label sits 9.5 mm right of its cell origin', () => {
    const { of, cell } = legend();
    items.forEach((entry, i) => {
      const label = of(i).find((s) => s.t === 'text') as Text;
      const { cx, cy } = cell(i);
      expect([label.text, near(label.x, cx + 9.5), near(label.y, cy + 2.875), label.size]).toEqual([entry.code, true, true, 2.25]);
    });
  });
});

describe('legend labels fit their cells', () => {
  // Cells of 47.5 mm: a label from 9.5 mm to 2.5 mm before the next cell, 35.5 mm; at 2.25 mm a
  // character is 1.17 mm wide, so 30 characters fit, 43 at 70 % of the size.
  const labelled = (label: string): LegendItem => ({ key: 'lith-CL', kind: 'lith', code: 'CL', label });
  test.each([
    ['a label that fits keeps its size', 'jíl písčitý', 'jíl písčitý', 2.25],
    ['a longer one is drawn smaller', 'jíl písčitý až prachovitý, místy štěrkovitý', 'jíl písčitý až prachovitý, místy štěrkovitý', 1.587],
    ['one too long even at 70 % is cut with "…"', 'jíl písčitý až prachovitý, místy štěrkovitý, s úlomky', 'jíl písčitý až prachovitý, místy štěrkovit…', 1.575],
  ])('%s', (_name, label, drawn, size) => {
    const { of, cell } = legend('color', [labelled(label)]);
    const text = of(0).find((s) => s.t === 'text') as Text;
    expect([text.text, text.size]).toEqual([drawn, size]);
    expect(text.x + approxTextWidth(text.text, text.size)).toBeLessThanOrEqual(cell(0).cx + 47.5 - 2.5 + 1e-9);
  });
});
