import { describe, expect, test } from 'vitest';
import type { Borehole } from '../../../records/records';
import { defaultOptions } from '../../options';
import type { OutputOptions } from '../../options';
import { collectLegendItems } from '../../lithology/lithology';
import { approxTextWidth, layoutLog } from '../../geometry';
import { pageContext } from '../context';
import { drawBody } from './body';
import type { PolyShape, Shape } from '../shapes';
import { ShapeMemo, line } from '../shapes';
import { fixtureJ1, fixtureSite } from '../../testing/fixtures';

function emptyBorehole(): Borehole {
  const b = fixtureJ1();
  b.layers = []; b.samples = []; b.water = []; b.tests = []; b.coreRuns = []; b.well = []; b.remarks = [];
  return b;
}

function optionsWith(columns: string[], change: (o: OutputOptions) => void = () => {}): OutputOptions {
  const o = defaultOptions();
  o.columns = o.columns.map((c) => ({ ...c, on: columns.includes(c.id) }));
  change(o);
  return o;
}

function bodyShapes(b: Borehole, o: OutputOptions, index = 0, selectable = false) {
  const legendItems = collectLegendItems(b, o);
  const g = layoutLog(b, o, legendItems.length);
  const ctx = pageContext({
    borehole: b, site: fixtureSite([b]), o, g, page: g.pages[index], measure: approxTextWidth, legendItems,
    selectedLayerId: null, selectable, today: '2026-10-20',
  });
  const shapes = drawBody(ctx);
  const byKey = (prefix: string) => shapes.filter((s) => s.k.startsWith(prefix));
  return { shapes, byKey, g, ctx };
}

const only = <T extends Shape['t']>(list: Shape[], t: T) => list.filter((s): s is Extract<Shape, { t: T }> => s.t === t);

describe('samples column', () => {
  test('short samples are 1.6 mm tall; a sample ending at the page top is a stub', () => {
    const b = emptyBorehole();
    b.layers = [{ ...fixtureJ1().layers[0], to: 40 }];
    b.samples = [
      { id: 'short', from: 2, to: 2.1, type: 'disturbed', label: 'A' },
      { id: 'drop', from: 3, to: 5, type: 'water', label: 'W' },
      { id: 'core', from: 4, to: 4.5, type: 'core', label: 'C' },
      { id: 'und', from: 6, to: 6.5, type: 'undisturbed', label: 'U' },
    ];
    const o = optionsWith(['depth', 'description', 'samples']);
    const { byKey, g } = bodyShapes(b, o);
    const box = g.columns.find((c) => c.id === 'samples')!;
    const short = byKey('sb:short')[0] as Extract<Shape, { t: 'rect' }>;
    expect([short.x, short.w, short.h, short.fill]).toEqual([box.x + 1.2, 2.8, 1.6, '#fff']);
    const label = byKey('sx:short')[0] as Extract<Shape, { t: 'text' }>;
    expect(label.y).toBeCloseTo(short.y + 0.8 + 0.35 * 2.5, 6);
    expect(label.x).toBeCloseTo(box.x + 5, 6);
    const drop = byKey('sd:drop')[0] as Extract<Shape, { t: 'path' }>;
    expect(drop.d).toMatch(/q1\.4 1\.6 0 3\.2q-1\.4-1\.6 0-3\.2z$/);
    expect(drop.fill).toBe('#3d8bd8');
    expect((byKey('sb:core')[0] as Extract<Shape, { t: 'rect' }>).fill).toBe('url(#pg0-SH)');
    expect((byKey('sb:und')[0] as Extract<Shape, { t: 'rect' }>).fill).toBe('#111');

    // Page 2 of the same log: a sample ending exactly at its top is drawn as a stub there.
    b.samples = [{ id: 'edge', from: g.pages[0].to - 0.5, to: g.pages[0].to, type: 'disturbed', label: 'E' }];
    const second = bodyShapes(b, o, 1);
    const stub = second.byKey('sb:edge')[0] as Extract<Shape, { t: 'rect' }>;
    expect([stub.y, stub.h]).toEqual([second.g.bodyTop, 1.6]);
  });
});

describe('water and tests columns', () => {
  test('water line and triangle', () => {
    const b = emptyBorehole();
    b.water = [{ id: 'w', depth: 2, kind: 'struck', date: '' }];
    const { byKey, g } = bodyShapes(b, optionsWith(['depth', 'description', 'water']));
    const box = g.columns.find((c) => c.id === 'water')!;
    const yy = g.bodyTop + 20;
    const l = byKey('wl:w')[0] as Extract<Shape, { t: 'line' }>;
    expect([l.x1, l.x2, l.y1, l.stroke, l.sw]).toEqual([box.x + 0.8, box.x + box.w - 0.8, yy, '#1f6fc5', 0.25]);
    const tri = byKey('wt:w')[0] as PolyShape;
    const cx = box.x + box.w / 2;
    expect(tri.points).toBe(`${cx - 1.5},${yy - 2.6} ${cx + 1.5},${yy - 2.6} ${cx},${yy}`);
    expect(tri.fill).toBe('#fff');
  });

  test.each([
    { name: 'a single test has a dot and a value but no line', tests: [[3, 12]], polyline: false },
    { name: 'two tests are joined in depth order', tests: [[5, 20], [3, 12]], polyline: true },
  ])('$name', ({ tests, polyline }) => {
    const b = emptyBorehole();
    b.tests = tests.map(([depth, value], i) => ({ id: `t${i}`, depth, kind: 'SPT', value }));
    const { shapes, byKey } = bodyShapes(b, optionsWith(['depth', 'description', 'tests']));
    expect(only(shapes, 'circle')).toHaveLength(tests.length);
    const line = byKey('tp');
    expect(line.length).toBe(polyline ? 1 : 0);
    if (polyline) {
      const ys = (line[0] as PolyShape).points.split(' ').map((p) => Number(p.split(',')[1]));
      expect(ys[0]).toBeLessThan(ys[1]);
    }
    expect(byKey('tg:')).toHaveLength(4);
  });

  test('a count above the axis maximum sits at its end, labelled left of the dot', () => {
    const b = emptyBorehole();
    b.tests = [{ id: 'hi', depth: 2, kind: 'SPT', value: 60 }, { id: 'lo', depth: 3, kind: 'SPT', value: 22.5 }];
    const { byKey, g } = bodyShapes(b, optionsWith(['depth', 'description', 'tests']));
    const box = g.columns.find((c) => c.id === 'tests')!;
    const dot = byKey('td:hi')[0] as Extract<Shape, { t: 'circle' }>;
    expect(dot.cx).toBeCloseTo(box.x + box.w - 1, 6);
    const hi = byKey('tv:hi')[0] as Extract<Shape, { t: 'text' }>;
    expect([hi.text, hi.anchor]).toEqual(['60', 'end']);
    expect(hi.x).toBeCloseTo(dot.cx - 1.2, 6);
    expect(hi.y).toBeCloseTo(dot.cy - 0.8, 6);
    const lo = byKey('tv:lo')[0] as Extract<Shape, { t: 'text' }>;
    expect([lo.text, lo.anchor]).toEqual(['22.5', 'start']);
  });
});

describe('core and well columns', () => {
  test.each([
    { rqd: 40, show: true, bars: 2, label: '85/40' },
    { rqd: null, show: true, bars: 1, label: '85' },
    { rqd: 40, show: false, bars: 1, label: '85' },
  ])('recovery 85, RQD $rqd, shown $show', ({ rqd, show, bars, label }) => {
    const b = emptyBorehole();
    b.coreRuns = [{ id: 'c', from: 1, to: 3, recovery: 85, rqd }];
    const o = optionsWith(['depth', 'description', 'core'], (o) => { o.coreShowRqd = show; });
    const { byKey, g } = bodyShapes(b, o);
    const box = g.columns.find((c) => c.id === 'core')!;
    expect([...byKey('cr:c'), ...byKey('cq:c')]).toHaveLength(bars);
    const rec = byKey('cr:c')[0] as Extract<Shape, { t: 'rect' }>;
    expect(rec.w).toBeCloseTo((box.w - 1.6) * 0.85, 3);
    expect(rec.h).toBeCloseTo(20 - 0.3, 6);
    expect((byKey('ct:c')[0] as Extract<Shape, { t: 'text' }>).text).toBe(label);
  });

  test('screen slots, dashed walls and fills under the pipe', () => {
    const b = emptyBorehole();
    b.well = [
      { id: 'scr', from: 1, to: 1.5, kind: 'screen' },
      { id: 'grv', from: 0, to: 3, kind: 'gravel' },
    ];
    const { shapes, byKey } = bodyShapes(b, optionsWith(['depth', 'description', 'well']));
    const slots = byKey('ws:scr') as Extract<Shape, { t: 'line' }>[];
    const top = (byKey('wp:scr')[0] as Extract<Shape, { t: 'rect' }>).y;
    expect(slots.map((s) => Number((s.y1 - top).toFixed(3)))).toEqual([0.6, 1.8, 3, 4.2]);
    expect((byKey('wu:scr')[0] as Extract<Shape, { t: 'line' }>).dash).toBe('0.8 0.5');
    const keys = shapes.map((s) => s.k);
    expect(keys.indexOf('wf:grv:a')).toBeLessThan(keys.indexOf('wp:scr'));
    expect((byKey('wf:grv:a')[0] as Extract<Shape, { t: 'rect' }>).fill).toBe('url(#pg0-w-gravel)');
  });
});

describe('layer columns', () => {
  test('grid lines: one per tick from margin to margin, drawn first, only when switched on', () => {
    const on = bodyShapes(fixtureJ1(), optionsWith(['depth', 'lithology', 'description'], (o) => { o.gridLines = true; }));
    const grid = on.byKey('grid:') as Extract<Shape, { t: 'line' }>[];
    expect(grid).toHaveLength(16);
    expect(grid.map((l) => l.y1)).toEqual(Array.from({ length: 16 }, (_, t) => on.g.bodyTop + t * 10));
    expect(grid.every((l) => l.x1 === 10 && l.x2 === 200 && l.y2 === l.y1 && l.stroke === '#ccc' && l.sw === 0.1)).toBe(true);
    expect(on.shapes.slice(0, 16)).toEqual(grid);
    expect(bodyShapes(fixtureJ1(), optionsWith(['depth', 'lithology', 'description'])).byKey('grid:')).toHaveLength(0);
  });

  test('depth and elevation scales: tick lines, labels, and the label below the line at the body top', () => {
    const { byKey, g } = bodyShapes(fixtureJ1(), optionsWith(['depth', 'elevation', 'description']));
    const depth = g.columns.find((c) => c.id === 'depth')!;
    const elev = g.columns.find((c) => c.id === 'elevation')!;
    const fs = 2.5;
    const y = (t: number) => g.bodyTop + t * 10;
    const tick = byKey('dt:1')[0] as Extract<Shape, { t: 'line' }>;
    expect([tick.x1, tick.x2, tick.y1, tick.sw]).toEqual([depth.x + depth.w - 1.6, depth.x + depth.w, y(1), 0.15]);
    const label = (k: string) => byKey(k)[0] as Extract<Shape, { t: 'text' }>;
    expect([label('dl:0').y, label('dl:1').y]).toEqual([y(0) + fs * 1.05, y(1) + fs * 0.35]);
    expect([label('dl:1').x, label('dl:1').anchor, label('dl:1').size]).toEqual([depth.x + depth.w - 2.2, 'end', fs]);
    const etick = byKey('et:1')[0] as Extract<Shape, { t: 'line' }>;
    expect([etick.x1, etick.x2, etick.y1, etick.sw]).toEqual([elev.x, elev.x + 1.2, y(1), 0.15]);
    const el = label('el:1');
    expect([el.text, el.x, el.y, el.size, el.anchor]).toEqual(['212,45', elev.x + elev.w - 1, y(1) + fs * 0.35, fs * 0.9, 'end']);
    expect(label('el:0').y).toBe(y(0) + fs * 1.05);
  });

  test('lithology: a hatched band per layer, unknown codes take the made-ground pattern', () => {
    const b = fixtureJ1();
    b.layers[2].lithology = 'XYZ';
    b.layers[3].lithology = '';
    const { byKey, g } = bodyShapes(b, optionsWith(['depth', 'lithology', 'description']));
    const box = g.columns.find((c) => c.id === 'lithology')!;
    const bands = byKey('li:') as Extract<Shape, { t: 'rect' }>[];
    expect(bands.map((r) => r.fill)).toEqual(['TOP', 'FILL', 'FILL', 'FILL', 'WR', 'SH'].map((c) => `url(#pg0-${c})`));
    expect([bands[1].x, bands[1].w, bands[1].y, bands[1].h, bands[1].stroke, bands[1].sw])
      .toEqual([box.x, box.w, g.bodyTop + 3, 13, '#111', 0.2]);
  });

  test.each([
    ['classification', 1, 2, 'F6 CL'],
    ['consistency', 0.9, 2, 'tuhá'],
    ['weathering', 1, 4, 'W4'],
  ] as const)('%s text is centred in its layer at %s of the font size', (field, factor, index, value) => {
    const b = fixtureJ1();
    const { byKey, g } = bodyShapes(b, optionsWith(['depth', 'description', field]));
    const box = g.columns.find((c) => c.id === field)!;
    const layer = b.layers[index];
    const text = byKey(`${field}:${layer.id}:`) as Extract<Shape, { t: 'text' }>[];
    const size = 2.5 * factor;
    expect(text.map((t) => t.text)).toEqual([value]);
    const y1 = g.bodyTop + b.layers[index - 1].to! * 10;
    const y2 = g.bodyTop + layer.to! * 10;
    expect([text[0].x, text[0].anchor, text[0].size]).toEqual([box.x + box.w / 2, 'middle', size]);
    expect(text[0].y).toBeCloseTo(y1 + (y2 - y1 - size * 1.2) / 2 + 0.82 * size, 3);
  });

  test('a layer continued from the previous page is centred in its visible part, without a boundary at the top', () => {
    const b = fixtureJ1();
    const o = optionsWith(['depth', 'description', 'weathering'], (o) => { o.scale = 50; });
    const { byKey, g, ctx } = bodyShapes(b, o, 1);
    expect(ctx.C).toBeGreaterThan(9.5);
    const w = byKey('weathering:L6:0')[0] as Extract<Shape, { t: 'text' }>;
    const y2 = g.bodyTop + (15 - ctx.C) * 20;
    expect(w.y).toBeCloseTo(g.bodyTop + (y2 - g.bodyTop - 3) / 2 + 0.82 * 2.5, 3);
    expect(byKey('bd:')).toHaveLength(0);
    expect((byKey('dx:L6:0')[0] as Extract<Shape, { t: 'text' }>).text.startsWith('(pokračování) ')).toBe(true);
  });

  test('base column: depths off still shows elevations; no elevation without a ground level', () => {
    const b = fixtureJ1();
    const o = optionsWith(['depth', 'layerBase', 'description'], (o) => { o.boundaryDepth = false; o.boundaryElevation = true; });
    const withElevation = bodyShapes(b, o).byKey('l') as Extract<Shape, { t: 'text' }>[];
    expect(withElevation.filter((s) => s.k.startsWith('lb:')).every((s) => s.text === '')).toBe(true);
    expect(withElevation.filter((s) => s.k.startsWith('le:')).map((s) => s.text)[0]).toBe('(213,15)');
    b.elevation = null;
    expect(bodyShapes(b, o).byKey('le:')).toHaveLength(0);
    expect(bodyShapes(b, optionsWith(['depth', 'elevation', 'description'])).byKey('el:')).toHaveLength(0);
  });

  test.each([
    ['full', ['layerBase', 'lithology', 'description', 'samples']],
    ['graphic', ['layerBase', 'lithology', 'description']],
    ['none', []],
  ] as const)('boundary lines %s cross %j', (mode, columns) => {
    const o = optionsWith(['depth', 'elevation', 'layerBase', 'lithology', 'description', 'samples'], (o) => { o.boundaryLines = mode; });
    const segs = bodyShapes(fixtureJ1(), o).byKey('bd:L1:').map((s) => s.k.split(':')[2]);
    expect(segs).toEqual(columns);
  });

  test('leaders off cuts a long description at its base; on pushes the next one down with a leader', () => {
    const b = fixtureJ1();
    b.layers[1].description = 'slovo '.repeat(400);
    const off = bodyShapes(b, optionsWith(['depth', 'description'], (o) => { o.descriptionLeaders = false; }));
    const lines = off.byKey('dx:L2:') as Extract<Shape, { t: 'text' }>[];
    expect(lines.at(-1)!.text.endsWith('…')).toBe(true);
    expect(off.byKey('dp:')).toHaveLength(0);
    const on = bodyShapes(b, optionsWith(['depth', 'description']));
    expect(on.byKey('dm:L2')).toHaveLength(1);
    const mask = on.byKey('dm:L2')[0] as Extract<Shape, { t: 'rect' }>;
    expect(mask.fill).toBe('#fff');
    const leader = on.byKey('dp:L3')[0] as PolyShape;
    expect(leader.stroke).toBe('#666');
    const next = on.byKey('dx:L3:0')[0] as Extract<Shape, { t: 'text' }>;
    expect(next.x).toBeCloseTo(on.g.columns.find((c) => c.id === 'description')!.x + 2.2, 6);
    // The mask comes before the leader and the lines it hides boundaries for.
    const keys = on.shapes.map((s) => s.k);
    expect(keys.indexOf('dm:L2')).toBeLessThan(keys.indexOf('dx:L2:0'));
  });

  test('remarks are sorted by depth with their depth text and never overlap', () => {
    const b = fixtureJ1();
    b.remarks.push({ id: 'R0', depth: 5.4, text: 'Druhá na stejné hloubce' }, { id: 'R3', depth: 1, text: 'Mělčí' });
    const { byKey } = bodyShapes(b, optionsWith(['depth', 'description', 'remarks']));
    const firsts = (byKey('rx:') as Extract<Shape, { t: 'text' }>[]).filter((s) => s.k.endsWith(':0'));
    expect(firsts.map((s) => s.k)).toEqual(['rx:R3:0', 'rx:R1:0', 'rx:R0:0', 'rx:R2:0']);
    expect(firsts[1].text.startsWith('5,40: Př')).toBe(true);
    for (let i = 1; i < firsts.length; i++) expect(firsts[i].y).toBeGreaterThan(firsts[i - 1].y);
  });

  test('stratigraphy runs merge equal neighbours and are drawn in italics', () => {
    const b = fixtureJ1();
    b.layers[3].stratigraphy = b.layers[2].stratigraphy;
    const { byKey } = bodyShapes(b, optionsWith(['depth', 'description', 'stratigraphy']));
    expect(byKey('sl:').map((s) => s.k)).toEqual(['sl:L1', 'sl:L2', 'sl:L3', 'sl:L5', 'sl:L6']);
    const t = byKey('st:L3:')[0] as Extract<Shape, { t: 'text' }>;
    expect([t.italic, t.anchor]).toEqual([true, 'middle']);
  });

  test('a borehole without records has its end mark at 1 m', () => {
    const { byKey, g } = bodyShapes(emptyBorehole(), defaultOptions());
    expect((byKey('end:text')[0] as Extract<Shape, { t: 'text' }>).text).toBe('Konec vrtu 1,00 m');
    expect((byKey('end:line')[0] as Extract<Shape, { t: 'line' }>).y1).toBe(g.bodyTop + 10);
  });

  test('a borehole ending exactly at a page end, legend on the last sheet: the mark on both sheets, words never under the clip', () => {
    const b = emptyBorehole();
    b.layers = [{ ...fixtureJ1().layers[0], to: 21.575 }];
    // Legend on the last sheet: the first sheet takes the whole 21.575 m, a legend-only sheet follows.
    const o = optionsWith(['depth', 'lithology', 'description'], (o) => { o.legend = 'last'; });
    const first = bodyShapes(b, o, 0);
    expect(first.g.pages).toHaveLength(2);
    expect(first.g.pages[1].from).toBe(21.575);
    type Line = Extract<Shape, { t: 'line' }>;
    type Text = Extract<Shape, { t: 'text' }>;
    // First sheet: the line on the body's lower edge, the words above it, inside the body.
    expect((first.byKey('end:line')[0] as Line).y1).toBeCloseTo(first.ctx.B, 6);
    const above = first.byKey('end:text')[0] as Text;
    expect(above.text).toBe('Konec vrtu 21,58 m');
    expect(above.y).toBeLessThan(first.ctx.B - 0.5);
    expect(above.y - 0.75 * above.size).toBeGreaterThan(first.g.bodyTop);
    // The legend-only sheet: line at the top of its body, the words below it.
    const last = bodyShapes(b, o, 1);
    expect((last.byKey('end:line')[0] as Line).y1).toBeCloseTo(last.g.bodyTop, 6);
    const below = last.byKey('end:text')[0] as Text;
    expect([below.text, below.y]).toEqual(['Konec vrtu 21,58 m', last.g.bodyTop + 2.5 * 1.3]);
  });

  test('legend on every sheet and a borehole ending just above the body bottom: the words stand above the line', () => {
    const b = emptyBorehole();
    const first = bodyShapes(b, optionsWith(['depth', 'description']));
    // 1 mm above the body bottom at 1 : 100.
    b.layers = [{ ...fixtureJ1().layers[0], to: (first.ctx.B - first.g.bodyTop - 1) / 10 }];
    const { byKey, ctx } = bodyShapes(b, optionsWith(['depth', 'description']));
    const end = byKey('end:text')[0] as Extract<Shape, { t: 'text' }>;
    expect(end.y).toBeLessThan(ctx.B - 1);
  });

  test.each([
    ['shown whole below the end mark', 200, false],
    ['cut with "…" at the body\'s bottom', 3000, true],
  ])('the last layer\'s description runs on past the end mark\'s words without crossing them: %s', (_name, words, cut) => {
    const b = emptyBorehole();
    b.layers = [{ ...fixtureJ1().layers[0], to: 2, description: 'slovo '.repeat(words) }];
    const { byKey, ctx } = bodyShapes(b, optionsWith(['depth', 'description']));
    const end = byKey('end:line')[0] as Extract<Shape, { t: 'line' }>;
    const endText = byKey('end:text')[0] as Extract<Shape, { t: 'text' }>;
    const lines = byKey('dx:') as Extract<Shape, { t: 'text' }>[];
    const fs = ctx.fs;
    // No line's box reaches into the band from the end line to below its words.
    for (const l of lines) expect(l.y + 0.25 * fs < end.y1 - 0.25 || l.y - 0.75 * fs > endText.y + 0.25 * endText.size).toBe(true);
    expect(lines.some((l) => l.y > endText.y)).toBe(true);
    const last = lines[lines.length - 1];
    expect(last.text.endsWith('…')).toBe(cut);
    expect(last.y + 0.25 * fs).toBeLessThanOrEqual(ctx.B);
    if (cut) expect(last.y).toBeGreaterThan(ctx.B - 2 * ctx.g.lineH);
  });

  test.each([
    [['depth', 'lithology', 'description'], 'description'],
    [['depth', 'lithology'], 'lithology'],
    [[], null],
  ] as const)('end mark text with columns %j starts at the %s column', (columns, at) => {
    const { byKey, g } = bodyShapes(emptyBorehole(), optionsWith([...columns]));
    const x = (byKey('end:text')[0] as Extract<Shape, { t: 'text' }>).x;
    const box = g.columns.find((c) => c.id === at);
    expect(x).toBeCloseTo(box ? box.x + 1 : g.margin + 1, 3);
  });

  test('depth labels at 1 : 50 carry one decimal, at 1 : 100 none', () => {
    const at = (scale: number) => (bodyShapes(fixtureJ1(), optionsWith(['depth', 'description'], (o) => { o.scale = scale; }))
      .byKey('dl:') as Extract<Shape, { t: 'text' }>[]).slice(0, 3).map((s) => s.text);
    expect(at(50)).toEqual(['0,0', '0,5', '1,0']);
    expect(at(100)).toEqual(['0', '1', '2']);
  });
});

describe('crowded columns', () => {
  type Text = Extract<Shape, { t: 'text' }>;
  const textBox = (t: Text) => {
    const left = t.anchor === 'end' ? t.x - (t.length ?? 0) : t.x;
    return { left, right: left + (t.length ?? 0), top: t.y - 0.75 * t.size, bottom: t.y + 0.25 * t.size };
  };
  const overlaps = (list: Text[]) => list.some((p, i) => list.some((q, j) => {
    if (j <= i) return false;
    const a = textBox(p);
    const c = textBox(q);
    return Math.min(a.right, c.right) - Math.max(a.left, c.left) > 1e-6 && Math.min(a.bottom, c.bottom) - Math.max(a.top, c.top) > 1e-6;
  }));

  function crowded(): Borehole {
    const b = emptyBorehole();
    b.elevation = -12345.675;
    b.layers = [
      { ...fixtureJ1().layers[0], id: 'a', to: 1.01 },
      { ...fixtureJ1().layers[0], id: 'b', to: 1.02 },
      { ...fixtureJ1().layers[0], id: 'c', to: 1.03 },
      { ...fixtureJ1().layers[0], id: 'd', to: 8 },
    ];
    b.samples = ['S1', 'S2', 'S3', 'S4'].map((label, i) => ({ id: `s${i}`, from: 2.675, to: 2.875, type: 'disturbed', label }));
    b.tests = [12, 14, 15].map((value, i) => ({ id: `t${i}`, depth: 4.5, kind: 'SPT', value }));
    b.coreRuns = [1, 2, 3].map((i) => ({ id: `c${i}`, from: 5 + i * 0.01, to: 5 + (i + 1) * 0.01, recovery: 100, rqd: null }));
    b.water = [
      { id: 'struck', depth: 3.2, kind: 'struck' },
      { id: 'standing', depth: 3.2, kind: 'standing' },
    ] as Borehole['water'];
    return b;
  }
  const o = optionsWith(['depth', 'elevation', 'layerBase', 'description', 'samples', 'water', 'tests', 'core'], (o) => {
    o.boundaryElevation = true;
    o.fontSize = 3.5;
  });

  test.each([
    ['samples at one depth', 'sx:'],
    ['layer base depths and elevations of 1 cm layers', 'l'],
    ['SPT values at one depth', 'tv:'],
    ['figures of 1 cm core runs', 'ct:'],
  ])('%s: every label apart from the others, each whole', (_name, prefix) => {
    const { byKey } = bodyShapes(crowded(), o);
    const labels = only(byKey(prefix), 'text').filter((t) => prefix !== 'l' || /^l[be]:/.test(t.k));
    expect(labels.length).toBeGreaterThanOrEqual(3);
    expect(overlaps(labels)).toBe(false);
    for (const t of labels) expect(t.text).not.toContain('…');
  });

  test('each sample label beside its own symbol: the first bar at 2.675 m at its depth, the rest below it with leaders; water tips on their line', () => {
    const { byKey, ctx } = bodyShapes(crowded(), o);
    const bars = only(byKey('sb:'), 'rect');
    expect(bars[0].y).toBeCloseTo(ctx.y(2.675), 6);
    // No bar covers another, and each label stands within its own bar's rows.
    for (const [i, a] of bars.entries()) {
      for (const b of bars.slice(i + 1)) expect(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y).toBe(true);
      const label = byKey(`sx:s${i}`)[0] as Text;
      expect(label.y).toBeCloseTo(a.y + Math.min(a.h, 3) / 2 + 0.35 * 3.5, 6);
    }
    const leaders = byKey('sp:').filter((s): s is PolyShape => s.t === 'polyline').map((p) => p.points.split(' ').map((xy) => xy.split(',').map(Number)));
    expect(leaders).toHaveLength(3);
    for (const [k, pts] of leaders.entries()) {
      expect(pts[0][1]).toBeCloseTo(ctx.y(2.675), 3);
      expect(pts[1][1]).toBeCloseTo(bars[k + 1].y, 3);
    }
    const triangles = byKey('wt:').filter((s): s is PolyShape => s.t === 'polygon').map((p) => p.points.split(' ').map((xy) => xy.split(',').map(Number)));
    expect(triangles).toHaveLength(2);
    for (const tri of triangles) expect(tri[2][1]).toBeCloseTo(ctx.y(3.2), 3);
    // Side by side: the two triangles share no width.
    const [a, c] = triangles.map((tri) => [tri[0][0], tri[1][0]]);
    expect(Math.max(a[0], c[0])).toBeGreaterThanOrEqual(Math.min(a[1], c[1]));
  });

  test('five-digit negative elevations keep every digit', () => {
    const { byKey } = bodyShapes(crowded(), o);
    const first = only(byKey('el:'), 'text')[0];
    expect(first.text).toBe('-12345,68');
    // Three boundaries 0.1 mm apart: the run thins out to its first and last, each beside its line.
    expect(only(byKey('le:'), 'text').map((t) => t.text)).toEqual(['(-12346,69)', '(-12346,71)']);
  });

  test('labels that overlap nothing keep the places they always had', () => {
    const b = crowded();
    const lone = bodyShapes({ ...b, samples: [b.samples[0]] }, o).byKey('sx:')[0] as Text;
    const { byKey, ctx } = bodyShapes(b, o);
    expect(lone.y).toBeCloseTo(ctx.y(2.675) + Math.min(ctx.y(2.875) - ctx.y(2.675), 3) / 2 + 0.35 * 3.5, 6);
    expect((byKey('sx:s0')[0] as Text).y).toBeCloseTo(lone.y, 6);
    const water = bodyShapes({ ...b, water: [b.water[0]] }, o).byKey('wt:')[0] as PolyShape;
    const box = ctx.column('water')!;
    expect(water.points.split(' ')[2].split(',').map(Number)[0]).toBeCloseTo(box.x + box.w / 2, 3);
  });
});

describe('stable shapes', () => {
  test('unchanged shapes keep their objects, duplicate keys are made unique', () => {
    const memo = new ShapeMemo();
    const first = memo.stable([line('a', 0, 0, 1, 1, 0.2), line('b', 0, 0, 2, 2, 0.2)]);
    const same = memo.stable([line('a', 0, 0, 1, 1, 0.2), line('b', 0, 0, 2, 2, 0.2)]);
    expect(same).toBe(first);
    const changed = memo.stable([line('a', 0, 0, 1, 1, 0.2), line('b', 0, 0, 3, 3, 0.2)]);
    expect(changed).not.toBe(first);
    expect(changed[0]).toBe(first[0]);
    expect(changed[1]).not.toBe(first[1]);
    const dup = memo.stable([line('a', 0, 0, 1, 1, 0.2), line('a', 0, 0, 1, 1, 0.2)]);
    expect(dup.map((s) => s.k)).toEqual(['a', 'a#1']);
  });
});
