// The symbol and graph columns with any value the fields accept: every mark
// of a column inside its column, no symbol over another, no label too small
// to read.
import { describe, expect, test } from 'vitest';
import type { Borehole } from '../../../records/records';
import { defaultOptions } from '../../options';
import type { OutputOptions } from '../../options';
import { collectLegendItems } from '../../lithology/lithology';
import { approxTextWidth, layoutLog } from '../../geometry';
import type { ColumnBox } from '../../geometry';
import { pageContext } from '../context';
import type { PageContext } from '../context';
import { drawBody } from './body';
import type { PolyShape, Shape } from '../shapes';
import { fixtureJ1, fixtureSite } from '../../testing/fixtures';

/** The values a geologist can type that lie outside every axis, and crowds at one depth. */
export function hostileBorehole(): Borehole {
  const b = fixtureJ1();
  b.layers = [{ ...b.layers[0], id: 'L', to: 12 }];
  b.tests = [-987654, 0.000001234, 98765432109, 1e300, 25].map((value, i) => ({ id: `t${i}`, depth: 1 + i, kind: 'SPT', value }));
  b.coreRuns = [[-5, -20], [150, 500], [123456, 99999]].map(([recovery, rqd], i) => ({ id: `c${i}`, from: 1 + 2 * i, to: 2.5 + 2 * i, recovery, rqd }));
  b.water = ['struck', 'standing', 'struck', 'standing'].flatMap((kind, i) => [
    { id: `w${i}`, depth: 3.333, kind, date: '' },
    // The same at the top of the body, where rows above have no room.
    { id: `top${i}`, depth: 0, kind, date: '' },
  ]);
  b.samples = [
    { id: 'und', from: 3.333, to: 3.6, type: 'undisturbed', label: 'U1' },
    { id: 'dis', from: 3.333, to: 3.5, type: 'disturbed', label: 'D1' },
    { id: 'drop', from: 3.4, to: 3.5, type: 'water', label: 'V1' },
    { id: 'long', from: 6, to: 6.3, type: 'core', label: 'Vzorek odebraný z jádra pro zkoušky pevnosti v prostém tlaku' },
  ];
  return b;
}

const SYMBOL_COLUMNS = ['samples', 'water', 'tests', 'core'] as const;
/** The key prefixes of each column's shapes. */
const KEYS: Record<(typeof SYMBOL_COLUMNS)[number], string[]> = {
  samples: ['sb:', 'sd:', 'sx:', 'bg:sb:'],
  water: ['wl:', 'wt:'],
  tests: ['tg:', 'tp', 'td:', 'tv:'],
  core: ['cr:', 'cq:', 'ce:', 'ct:', 'cg:'],
};

interface Box { left: number; right: number; top: number; bottom: number }

const CAP = 0.75;
const DESCENT = 0.25;

function pointsBox(points: string): Box {
  const xy = points.split(' ').map((p) => p.split(',').map(Number));
  const xs = xy.map((p) => p[0]);
  const ys = xy.map((p) => p[1]);
  return { left: Math.min(...xs), right: Math.max(...xs), top: Math.min(...ys), bottom: Math.max(...ys) };
}

/** The box a shape covers on paper (mm); a text's from its measured length and size. */
function shapeBox(s: Shape): Box {
  switch (s.t) {
    case 'line': return { left: Math.min(s.x1, s.x2), right: Math.max(s.x1, s.x2), top: Math.min(s.y1, s.y2), bottom: Math.max(s.y1, s.y2) };
    case 'rect': return { left: s.x, right: s.x + s.w, top: s.y, bottom: s.y + s.h };
    case 'circle': return { left: s.cx - s.r, right: s.cx + s.r, top: s.cy - s.r, bottom: s.cy + s.r };
    case 'polygon': case 'polyline': return pointsBox(s.points);
    case 'path': {
      // The water sample's drop: a lens 1.4 mm to each side of its top point, 3.2 mm tall.
      const [x, y] = /^M([-\d.]+) ([-\d.]+)/.exec(s.d)!.slice(1).map(Number);
      return { left: x - 0.7, right: x + 0.7, top: y, bottom: y + 3.2 };
    }
    case 'text': {
      const w = s.length ?? 0;
      const left = s.anchor === 'end' ? s.x - w : s.anchor === 'middle' ? s.x - w / 2 : s.x;
      return { left, right: left + w, top: s.y - CAP * s.size, bottom: s.y + DESCENT * s.size };
    }
    default: throw new Error(`unexpected ${s.t}`);
  }
}

const overlap = (a: Box, b: Box) =>
  Math.min(a.right, b.right) - Math.max(a.left, b.left) > 1e-6 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 1e-6;

function draw(b: Borehole, o: OutputOptions) {
  const legendItems = collectLegendItems(b, o);
  const g = layoutLog(b, o, legendItems.length);
  const ctx: PageContext = pageContext({
    borehole: b, site: fixtureSite([b]), o, g, page: g.pages[0], measure: approxTextWidth, legendItems,
    selectedLayerId: null, selectable: false, today: '2026-10-20',
  });
  const shapes = drawBody(ctx);
  const of = (column: (typeof SYMBOL_COLUMNS)[number]) => shapes.filter((s) => KEYS[column].some((k) => s.k.startsWith(k)));
  return { ctx, of };
}

function options(widths: Partial<Record<string, number>>, fontSize: number): OutputOptions {
  const o = defaultOptions();
  o.fontSize = fontSize;
  o.coreShowRqd = true;
  o.columns = o.columns.map((c) => ({ ...c, on: ['depth', 'lithology', 'description', ...SYMBOL_COLUMNS].includes(c.id), width: widths[c.id] ?? c.width }));
  return o;
}

/** Everything wrong with one column's drawing. */
function faults(ctx: PageContext, box: ColumnBox, shapes: Shape[]): string[] {
  const out: string[] = [];
  const inside = { left: box.x, right: box.x + box.w, top: ctx.g.bodyTop, bottom: ctx.B };
  for (const s of shapes) {
    const b = shapeBox(s);
    // A level at the body's top edge marks its depth there: its triangle lies above the body, cut away by the clip.
    if (s.k.startsWith('wt:top') || s.k.startsWith('wl:top')) continue;
    if (b.left < inside.left - 1e-6 || b.right > inside.right + 1e-6 || b.top < inside.top - 1e-6 || b.bottom > inside.bottom + 1e-6) {
      out.push(`${s.k} covers ${JSON.stringify(b)} outside ${JSON.stringify(inside)}`);
    }
    if (s.t === 'text' && s.text !== '' && s.size < 0.6 * ctx.fs - 1e-9) out.push(`${s.k} "${s.text}" is ${s.size} mm, below 0.6 × ${ctx.fs}`);
  }
  // Symbols (and labels) of one kind never cover each other.
  const groups = [['sb:', 'sd:'], ['sx:'], ['wt:'], ['tv:'], ['ct:']];
  for (const prefixes of groups) {
    const group = shapes.filter((s) => prefixes.some((p) => s.k.startsWith(p)) && !(s.t === 'text' && s.text === '') && !s.k.startsWith('wt:top'));
    for (const [i, a] of group.entries()) {
      for (const c of group.slice(i + 1)) if (overlap(shapeBox(a), shapeBox(c))) out.push(`${a.k} covers ${c.k}`);
    }
  }
  return out;
}

describe('symbol and graph columns with hostile values', () => {
  test.each([
    ['default widths, 2.5 mm font', {}, 2.5],
    ['narrow columns, 2.5 mm font', { samples: 8, water: 5, tests: 10, core: 8 }, 2.5],
    ['default widths, 3.5 mm font', {}, 3.5],
    ['wide columns, 1.8 mm font', { samples: 30, water: 20, tests: 40, core: 30 }, 1.8],
  ])('%s: every mark inside its column, none over another, none below 0.6 × the font size', (_name, widths, fontSize) => {
    const { ctx, of } = draw(hostileBorehole(), options(widths, fontSize));
    const found = SYMBOL_COLUMNS.flatMap((id) => faults(ctx, ctx.column(id)!, of(id)));
    expect(found).toEqual([]);
    // Every water tip at or above its level, never below it.
    for (const tri of of('water').filter((s): s is PolyShape => s.t === 'polygon')) {
      const level = of('water').find((s) => s.k === tri.k.replace('wt:', 'wl:')) as Extract<Shape, { t: 'line' }>;
      expect(shapeBox(tri).bottom).toBeLessThanOrEqual(level.y1 + 1e-6);
    }
    // Every symbol drawn: four water levels at each of two depths, four samples.
    expect(of('water').filter((s) => s.t === 'polygon')).toHaveLength(8);
    expect(of('samples').filter((s) => s.k.startsWith('sb:') || s.k.startsWith('sd:'))).toHaveLength(4);
  });

  test('the values are written as typed; bars end at the column edges', () => {
    const { ctx, of } = draw(hostileBorehole(), options({}, 2.5));
    const texts = (id: (typeof SYMBOL_COLUMNS)[number]) => of(id).flatMap((s) => (s.t === 'text' ? [s.text] : []));
    expect(texts('tests')).toEqual(expect.arrayContaining(['-987654', '0.000001234', '98765432109', '25']));
    expect(texts('core')).toEqual(['-5/-20', '150/500', '123456/99999']);
    const box = ctx.column('core')!;
    const bars = of('core').filter((s): s is Extract<Shape, { t: 'rect' }> => s.t === 'rect');
    expect(bars.map((r) => r.w)).toEqual([0, 0, box.w - 1.6, box.w - 1.6, box.w - 1.6, box.w - 1.6].map((w) => expect.closeTo(w, 3)));
    const tests = ctx.column('tests')!;
    const dots = of('tests').filter((s): s is Extract<Shape, { t: 'circle' }> => s.t === 'circle').map((c) => c.cx);
    expect(dots).toEqual([1, 1, tests.w - 1, tests.w - 1, tests.w / 2].map((dx) => expect.closeTo(tests.x + dx, 3)));
  });

  test('water levels at one depth keep their kinds apart, at full size', () => {
    const { ctx, of } = draw(hostileBorehole(), options({}, 2.5));
    const triangles = of('water').filter((s): s is PolyShape => s.t === 'polygon' && s.k.startsWith('wt:w'));
    const boxes = triangles.map((t) => shapeBox(t));
    for (const b of boxes) expect([b.right - b.left, b.bottom - b.top].map((v) => Math.round(v * 1000) / 1000)).toEqual([3, 2.6]);
    expect(triangles.map((t) => t.fill)).toEqual(['#fff', '#1f6fc5', '#fff', '#1f6fc5']);
    // The first two point at the level itself.
    expect(boxes.slice(0, 2).map((b) => b.bottom)).toEqual([ctx.y(3.333), ctx.y(3.333)].map((y) => expect.closeTo(y, 3)));
  });

  test('a long sample label is cut with "…" at a readable size', () => {
    const { ctx, of } = draw(hostileBorehole(), options({}, 2.5));
    const label = of('samples').find((s): s is Extract<Shape, { t: 'text' }> => s.t === 'text' && s.k === 'sx:long')!;
    expect(label.size).toBeCloseTo(0.6 * ctx.fs, 2);
    expect(label.text).toMatch(/^Vzorek .*…$/);
  });
});

describe('smaller crowding', () => {
  test('SPT dots of 10 and 11 blows at one depth stay apart, values 2 mm apart never touch, a core figure never sits bare on the RQD bar', () => {
    const b = hostileBorehole();
    b.tests = [[3, 10], [3, 11], [6, 30], [6.2, 31]].map(([depth, value], i) => ({ id: `t${i}`, depth, kind: 'SPT', value }));
    b.coreRuns = [{ id: 'c', from: 8, to: 8.4, recovery: 150, rqd: 160 }];
    const { of } = draw(b, options({}, 2.5));
    const dots = of('tests').filter((s): s is Extract<Shape, { t: 'circle' }> => s.t === 'circle');
    // Both drawn as rings, which show as two where they overlap; dots apart stay solid.
    expect(dots.map((d) => d.fill)).toEqual(['none', 'none', '#b2342b', '#b2342b']);
    expect(dots.slice(0, 2).map((d) => d.stroke)).toEqual(['#b2342b', '#b2342b']);
    expect(dots[1].cx - dots[0].cx).toBeGreaterThan(0.2);
    const values = of('tests').filter((s): s is Extract<Shape, { t: 'text' }> => s.t === 'text').map(shapeBox);
    for (const [i, a] of values.entries()) {
      for (const c of values.slice(i + 1)) {
        const apart = Math.max(a.top, c.top) - Math.min(a.bottom, c.bottom) >= 0.3 - 1e-6 || Math.min(a.right, c.right) <= Math.max(a.left, c.left);
        expect(apart).toBe(true);
      }
    }
    const figure = of('core').find((s) => s.k === 'ct:c') as Extract<Shape, { t: 'text' }>;
    expect(figure.text).toBe('150/160');
    const ground = of('core').find((s) => s.k === 'cg:ct:c') as Extract<Shape, { t: 'rect' }>;
    expect(ground.fill).toBe('#fff');
    const box = shapeBox(figure);
    expect(ground.y <= box.top && ground.y + ground.h >= box.bottom && ground.x <= box.left && ground.x + ground.w >= box.right).toBe(true);
    // The ground lies between the bar and the figure.
    const order = of('core').map((s) => s.k);
    expect(order.indexOf('cq:c')).toBeLessThan(order.indexOf('cg:ct:c'));
    expect(order.indexOf('cg:ct:c')).toBeLessThan(order.indexOf('ct:c'));
  });
});
