import { describe, expect, it } from 'vitest';
import type { Borehole, Layer } from '../records/records';
import { newBorehole } from '../records/records';
import type { ColumnSetting, OutputOptions } from './options';
import { collectLegendItems } from './lithology/lithology';
import { builtInTemplates, defaultOptions, headerFieldFlags, makeColumns } from './options';
import type { SheetLayout } from './geometry';
import {
  approxTextWidth,
  depthTickStep,
  depthToY,
  headerHeight,
  layoutColumns,
  layoutLog,
  legendHeight,
  paperSize,
  standardScales,
} from './geometry';

// ---- fixtures: the demonstration boreholes J-1 and HV-1 -------------------

let seq = 0;
const id = () => `r${++seq}`;

function layer(to: number, lithology: string, description = ''): Layer {
  return { id: id(), to, lithology, description, classification: '', consistency: '', weathering: '', stratigraphy: '' };
}

function j1(): Borehole {
  const b = newBorehole('J-1');
  b.elevation = 213.45;
  b.layers = [
    layer(0.3, 'TOP', 'Ornice hnědočerná, humózní, s kořínky.'),
    layer(1.6, 'FILL', 'Navážka hlinitopísčitá, tmavě hnědá, s úlomky cihel, betonu a škváry do 8 cm, středně ulehlá.'),
    layer(4.2, 'SICL', 'Hlína sprašová, světle hnědá až okrová, vápnitá, s drobnými konkrecemi CaCO₃, slabě písčitá.'),
    layer(7.8, 'SAGR', 'Štěrk písčitý, šedohnědý, valouny křemene a břidlic do 6 cm, dobře opracované, od 5,4 m zvodnělý.'),
    layer(9.5, 'WR', 'Eluvium břidlice: jíl písčitý s úlomky břidlice, rezavě hnědý, úlomky rozpadavé v prstech.'),
    layer(15, 'SH', 'Břidlice jílovitá, tmavě šedá, slabě zvětralá, deskovitě rozpadavá, pukliny s limonitickými povlaky, odklon puklin 30–40°.'),
  ];
  b.samples = [
    { id: id(), from: 1, to: 1.2, type: 'disturbed', label: 'A1' },
    { id: id(), from: 2.5, to: 2.8, type: 'undisturbed', label: 'B1' },
    { id: id(), from: 5, to: 5.3, type: 'disturbed', label: 'A2' },
    { id: id(), from: 6, to: 6.1, type: 'water', label: 'V1' },
    { id: id(), from: 11, to: 11.4, type: 'core', label: 'J1' },
  ];
  b.water = [
    { id: id(), depth: 5.4, kind: 'struck', date: '2026-10-12' },
    { id: id(), depth: 4.9, kind: 'standing', date: '2026-10-14' },
  ];
  b.tests = [2, 3.5, 5, 6.5, 8, 9].map((depth, i) => ({ id: id(), depth, kind: 'SPT', value: [9, 12, 22, 28, 35, 50][i] }));
  b.coreRuns = [
    { id: id(), from: 9.5, to: 11, recovery: 85, rqd: 40 },
    { id: id(), from: 11, to: 12.5, recovery: 92, rqd: 55 },
    { id: id(), from: 12.5, to: 14, recovery: 96, rqd: 70 },
    { id: id(), from: 14, to: 15, recovery: 100, rqd: 78 },
  ];
  b.remarks = [
    { id: id(), depth: 5.4, text: 'Přítok vody, ustálení za 24 h' },
    { id: id(), depth: 9.5, text: 'Od 9,5 m vrtáno s výplachem' },
  ];
  return b;
}

function hv1(): Borehole {
  const b = newBorehole('HV-1');
  b.elevation = 372.1;
  b.layers = [
    layer(0.8, 'FILL'),
    layer(3, 'SICL'),
    layer(5.5, 'CL'),
    layer(18, 'SST'),
    layer(22, 'CLST'),
    layer(22.6, 'COAL'),
    layer(30, 'SST'),
  ];
  b.water = [
    { id: id(), depth: 13.2, kind: 'struck', date: '2026-09-03' },
    { id: id(), depth: 9.6, kind: 'standing', date: '2026-09-07' },
  ];
  b.well = (
    [
      [0, 12, 'casing'],
      [12, 28, 'screen'],
      [28, 30, 'casing'],
      [0, 1, 'cement'],
      [1, 10, 'bentonite'],
      [10, 30, 'gravel'],
    ] as const
  ).map(([from, to, kind]) => ({ id: id(), from, to, kind }));
  b.samples = [{ id: id(), from: 20, to: 20.1, type: 'water', label: 'V1' }];
  return b;
}

function template(name: string): OutputOptions {
  const t = builtInTemplates().find((x) => x.name === name);
  if (!t) throw new Error(`no template ${name}`);
  return t.options;
}

function options(change: Partial<OutputOptions> = {}): OutputOptions {
  return { ...defaultOptions(), ...change };
}

function cols(list: [string, number, boolean?][]): ColumnSetting[] {
  return list.map(([id, width, on]) => ({ id, width, on: on ?? true }) as ColumnSetting);
}

function boxes(g: Pick<SheetLayout, 'columns'>): [string, number, number][] {
  return g.columns.map((c) => [c.id, c.x, c.w]);
}

/** Compares numbers to 0.01 mm (or m) anywhere inside a structure. */
function expectClose(actual: unknown, expected: unknown, path = ''): void {
  if (typeof expected === 'number') {
    expect(typeof actual, path).toBe('number');
    expect(Math.abs((actual as number) - expected), `${path}: ${actual} vs ${expected}`).toBeLessThan(0.005);
  } else if (Array.isArray(expected)) {
    expect(Array.isArray(actual), path).toBe(true);
    expect((actual as unknown[]).length, `${path}.length`).toBe(expected.length);
    expected.forEach((e, i) => expectClose((actual as unknown[])[i], e, `${path}[${i}]`));
  } else if (expected && typeof expected === 'object') {
    for (const [k, v] of Object.entries(expected)) expectClose((actual as Record<string, unknown>)[k], v, `${path}.${k}`);
  } else {
    expect(actual, path).toEqual(expected);
  }
}

/** Every number in the layout is finite: nothing may reach the drawing as NaN. */
function expectFinite(g: SheetLayout): void {
  const walk = (v: unknown, path: string): void => {
    if (typeof v === 'number') expect(Number.isFinite(v), `${path} = ${v}`).toBe(true);
    else if (v && typeof v === 'object') for (const [k, x] of Object.entries(v)) walk(x, `${path}.${k}`);
  };
  walk(g, 'g');
}

// Legend entry counts of the examples (lithologies + water kinds + sample types or well kinds).
const J1_ENTRIES = 12;
const HV1_HG_ENTRIES = 13;

// ---- worked examples ------------------------------------------------------

describe('layoutLog worked examples', () => {
  it('the fixtures have the legend entry counts of the examples', () => {
    expect(collectLegendItems(j1(), defaultOptions())).toHaveLength(J1_ENTRIES);
    expect(collectLegendItems(j1(), template('Skalní jádro'))).toHaveLength(J1_ENTRIES);
    expect(collectLegendItems(hv1(), template('Hydrogeologický vrt (HG)'))).toHaveLength(HV1_HG_ENTRIES);
  });

  it('J-1 under the defaults', () => {
    const g = layoutLog(j1(), defaultOptions(), J1_ENTRIES);
    expectClose(g, {
      pageW: 210,
      pageH: 297,
      margin: 10,
      innerW: 190,
      headerH: 35.25,
      colHeadH: 14,
      bodyTop: 59.25,
      legendH: 22.75,
      footerH: 12,
      scale: 100,
      mmPerM: 10,
      total: 15,
      lineH: 3.125,
      pages: [{ index: 0, from: 0, to: 19.3, bodyH: 193, legend: true }],
    });
    expectClose(boxes(g), [
      ['depth', 10, 11],
      ['elevation', 21, 12],
      ['layerBase', 33, 13],
      ['lithology', 46, 16],
      ['classification', 62, 12],
      ['description', 74, 89],
      ['stratigraphy', 163, 16],
      ['samples', 179, 13],
      ['water', 192, 8],
    ]);
    const last = g.columns[g.columns.length - 1];
    expectClose(last.x + last.w, 200);
    const page = g.pages[0];
    expectClose(g.bodyTop + page.bodyH, 252.25); // body bottom = legend top
    expectClose(g.bodyTop + page.bodyH + g.legendH, 275); // legend bottom = footer top
    expectClose(g.pageH - g.margin - g.footerH, 275);
    expectClose(depthToY(g, page, 15), 209.25);
    expect(depthTickStep(g.mmPerM)).toBe(1);
  });

  it('J-1 under the defaults with the automatic scale keeps 1 : 100', () => {
    const g = layoutLog(j1(), options({ scale: 0 }), J1_ENTRIES);
    expect(g.scale).toBe(100);
    expect(g.pages).toHaveLength(1);
  });

  it('J-1 under "Skalní jádro": description 92 mm, two pages with the legend', () => {
    const g = layoutLog(j1(), template('Skalní jádro'), J1_ENTRIES);
    expectClose(boxes(g), [
      ['depth', 10, 11],
      ['elevation', 21, 12],
      ['layerBase', 33, 13],
      ['lithology', 46, 16],
      ['description', 62, 92],
      ['weathering', 154, 9],
      ['samples', 163, 13],
      ['water', 176, 8],
      ['core', 184, 16],
    ]);
    expectClose(g, {
      scale: 50,
      mmPerM: 20,
      legendH: 22.75,
      pages: [
        { index: 0, from: 0, to: 9.65, bodyH: 193, legend: true },
        { index: 1, from: 9.65, to: 19.3, bodyH: 193, legend: true },
      ],
    });
    expect(depthTickStep(g.mmPerM)).toBe(0.5);
    expectClose(depthToY(g, g.pages[1], 15), 59.25 + (15 - 9.65) * 20);
  });

  it('HV-1 under "Hydrogeologický vrt (HG)" at 1 : 100: a full page, then the rest with the legend', () => {
    const g = layoutLog(hv1(), template('Hydrogeologický vrt (HG)'), HV1_HG_ENTRIES);
    expectClose(g, {
      total: 30,
      legendH: 28,
      scale: 100,
      pages: [
        { index: 0, from: 0, to: 21.575, bodyH: 215.75, legend: false },
        { index: 1, from: 21.575, to: 21.575 + 18.775, bodyH: 187.75, legend: true },
      ],
    });
    expectClose(boxes(g), [
      ['depth', 10, 11],
      ['elevation', 21, 12],
      ['layerBase', 33, 13],
      ['lithology', 46, 16],
      ['description', 62, 100],
      ['stratigraphy', 162, 16],
      ['water', 178, 8],
      ['well', 186, 14],
    ]);
  });

  it('HV-1 under "Hydrogeologický vrt (HG)" with the automatic scale: 1 : 200 on one page', () => {
    const o = template('Hydrogeologický vrt (HG)');
    o.scale = 0;
    const g = layoutLog(hv1(), o, HV1_HG_ENTRIES);
    expectClose(g, {
      scale: 200,
      mmPerM: 5,
      pages: [{ index: 0, from: 0, to: 37.55, bodyH: 187.75, legend: true }],
    });
  });
});

// ---- pieces ---------------------------------------------------------------

describe('paperSize', () => {
  it.each([
    ['A4', 'portrait', 210, 297],
    ['A4', 'landscape', 297, 210],
    ['A3', 'portrait', 297, 420],
    ['A3', 'landscape', 420, 297],
    ['Letter', 'portrait', 210, 297], // anything else is A4
    ['A3', 'sideways', 420, 297], // anything but portrait swaps
  ])('%s %s is %d × %d', (paper, orientation, w, h) => {
    expect(paperSize({ paper, orientation } as Pick<OutputOptions, 'paper' | 'orientation'>)).toEqual({ w, h });
  });
});

describe('depthTickStep', () => {
  it('gives the table of the standard scales', () => {
    const steps = standardScales.map((s) => depthTickStep(1000 / s));
    expect(standardScales).toEqual([20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000]);
    expect(steps).toEqual([0.2, 0.2, 0.5, 1, 2, 2, 5, 10, 20, 50]);
  });

  it.each([
    [40, 0, 0.2], // 1 : 25: exactly 8 mm counts
    [0.05, 0, 100], // nothing is long enough: the longest step
    [10, 0.25, 0.25], // a fixed step is used unchanged
    [10, -1, 1], // a negative fixed step means automatic
  ])('mmPerM %d, fixed %d gives %d', (mmPerM, fixed, step) => {
    expect(depthTickStep(mmPerM, fixed)).toBe(step);
  });
});

describe('headerHeight and legendHeight', () => {
  it.each([
    ['14 fields', true, 14, 35.25],
    ['3 fields', true, 3, 12 + 4.25 + 2],
    ['4 fields take two rows', true, 4, 12 + 8.5 + 2],
    ['no field', true, 0, 14],
    ['header off', false, 14, 0],
  ])('%s', (_name, show, k, h) => {
    const o = defaultOptions();
    o.header.show = show;
    o.header.fields = headerFieldFlags(false);
    Object.keys(o.header.fields)
      .slice(0, k)
      .forEach((key) => ((o.header.fields as Record<string, boolean>)[key] = true));
    expectClose(headerHeight(o), h);
  });

  it.each([
    ['page', 12, 190, 22.75],
    ['last', 13, 190, 28],
    ['page', 0, 190, 0], // no entries: no box
    ['none', 12, 190, 0],
    ['page', 3, 30, 6 + 3 * 5.25 + 1], // narrower than one cell: still one per row
    ['page', 7, 277, 6 + 2 * 5.25 + 1], // A4 landscape: six per row
  ])('legend %s with %d entries on %d mm', (legend, entries, innerW, h) => {
    expectClose(legendHeight(options({ legend: legend as OutputOptions['legend'] }), entries, innerW), h);
  });
});

describe('layoutColumns', () => {
  it.each<[string, ColumnSetting[], number, [string, number, number][]]>([
    [
      'without description the columns fill the inner width',
      cols([['depth', 11], ['lithology', 16]]),
      190,
      [['depth', 10, (190 * 11) / 27], ['lithology', 10 + (190 * 11) / 27, (190 * 16) / 27]], // about 77.4 and 112.6
    ],
    [
      'description keeps 30 mm and the others shrink by 160/170',
      cols([['depth', 100], ['description', 0], ['lithology', 70]]),
      190,
      [['depth', 10, (100 * 160) / 170], ['description', 10 + (100 * 160) / 170, 30], ['lithology', 10 + (100 * 160) / 170 + 30, (70 * 160) / 170]],
    ],
    [
      'description takes the rest when there is room',
      cols([['depth', 11], ['description', 0]]),
      190,
      [['depth', 10, 11], ['description', 21, 179]],
    ],
    [
      'columns that are off take no room, order follows the list',
      cols([['lithology', 16], ['depth', 11, false], ['description', 5]]),
      190,
      [['lithology', 10, 16], ['description', 26, 174]],
    ],
    ['widths summing to 0 keep factor 1', cols([['depth', 0], ['lithology', 0]]), 190, [['depth', 10, 0], ['lithology', 10, 0]]],
    ['only description', cols([['description', 0]]), 190, [['description', 10, 190]]],
    ['no column on', cols([['depth', 11, false]]), 190, []],
    [
      'unknown ids and repeated ids are skipped',
      cols([['depth', 11], ['bogus', 20], ['depth', 30], ['lithology', 16]]),
      190,
      [['depth', 10, (190 * 11) / 27], ['lithology', 10 + (190 * 11) / 27, (190 * 16) / 27]], // about 77.4 and 112.6
    ],
    [
      'inner width below 30 mm: the description takes it all, the others shrink to nothing',
      cols([['depth', 11], ['description', 0], ['lithology', 16]]),
      20,
      [['depth', 10, 0], ['description', 10, 20], ['lithology', 30, 0]],
    ],
    [
      'no inner width at all',
      cols([['depth', 11], ['description', 0]]),
      -5,
      [['depth', 10, 0], ['description', 10, 0]],
    ],
  ])('%s', (_name, columns, innerW, expected) => {
    expectClose(boxes({ columns: layoutColumns({ columns }, 10, innerW) }), expected);
  });
});

describe('layoutLog edge cases', () => {
  const oneLayer = (to: number) => {
    const b = newBorehole('X');
    b.layers = [layer(to, 'CL')];
    return b;
  };

  it('a borehole without records is 1 m deep and gives one page', () => {
    const g = layoutLog(newBorehole('E'), defaultOptions(), 0);
    expect(g.total).toBe(1);
    expect(g.legendH).toBe(0);
    expectClose(g.pages, [{ index: 0, from: 0, to: 21.575, bodyH: 215.75, legend: true }]);
  });

  it.each([
    // total (m), automatic scale: room is 193 mm with a 12-entry legend
    [15, 100],
    [19.3, 100], // exactly fills 1 : 100
    [19.31, 200],
    [0.5, 20],
    [965, 5000],
  ])('automatic scale for %d m is 1 : %d on one page', (total, scale) => {
    const g = layoutLog(oneLayer(total), options({ scale: 0 }), 12);
    expect(g.scale).toBe(scale);
    expect(g.pages).toHaveLength(1);
  });

  it('a borehole deeper than 1 : 5000 holds is drawn at 1 : 5000 on several pages', () => {
    const g = layoutLog(oneLayer(2000), options({ scale: 0 }), 12);
    expect(g.scale).toBe(5000);
    expectClose(
      g.pages.map((p) => [p.from, p.to]),
      [[0, 965], [965, 1930], [1930, 2895]],
    );
  });

  it('legend "page" without entries: every body reaches the footer band', () => {
    const o = options({ columns: makeColumns(['depth', 'description']) });
    const g = layoutLog(oneLayer(50), o, 0);
    expect(g.legendH).toBe(0);
    expect(g.pages).toHaveLength(3);
    for (const p of g.pages) expectClose(g.bodyTop + p.bodyH, g.pageH - g.margin - g.footerH);
  });

  it('legend "none" gives full pages without legend', () => {
    const g = layoutLog(oneLayer(30), options({ legend: 'none' }), 12);
    expect(g.legendH).toBe(0);
    expectClose(g.pages, [
      { from: 0, to: 21.575, bodyH: 215.75, legend: false },
      { from: 21.575, to: 43.15, bodyH: 215.75, legend: false },
    ]);
  });

  it.each([
    // total, pages as [from, bodyH, legend]; at 1 : 100 a full page holds 21.575 m, one with the legend 19.3 m
    [19.3, [[0, 193, true]]],
    [19.31, [[0, 215.75, false], [21.575, 193, true]]], // just too deep: an extra page with only the legend
    [21.575, [[0, 215.75, false], [21.575, 193, true]]],
    [40.875, [[0, 215.75, false], [21.575, 193, true]]], // 21.575 + 19.3 exactly
    [41, [[0, 215.75, false], [21.575, 215.75, false], [43.15, 193, true]]],
  ])('legend "last" with %d m', (total, pages) => {
    const g = layoutLog(oneLayer(total), options({ legend: 'last' }), 12);
    expectClose(
      g.pages.map((p) => [p.from, p.bodyH, p.legend]),
      pages,
    );
    expect(g.pages.filter((p) => p.legend)).toHaveLength(1);
    expect(g.pages[g.pages.length - 1].legend).toBe(true);
  });

  it('legend "page": a borehole ending exactly at a page end takes no extra page', () => {
    expect(layoutLog(oneLayer(38.6), defaultOptions(), 12).pages).toHaveLength(2);
    expect(layoutLog(oneLayer(38.61), defaultOptions(), 12).pages).toHaveLength(3);
  });

  it('header off: the heading band starts at the top margin', () => {
    const o = defaultOptions();
    o.header.show = false;
    const g = layoutLog(oneLayer(5), o, 12);
    expect(g.headerH).toBe(0);
    expect(g.bodyTop).toBe(24);
  });

  it('footer without signatures is 7 mm', () => {
    const o = defaultOptions();
    o.footer.signatures = false;
    expect(layoutLog(oneLayer(5), o, 12).footerH).toBe(7);
  });

  it('more than 200 pages are cut after the 200th', () => {
    const g = layoutLog(oneLayer(5000), options({ scale: 20 }), 12);
    expect(g.pages).toHaveLength(200);
    expect(g.pages[199].index).toBe(199);
    expectClose(g.pages[199].to, 200 * 3.86);
  });

  it('a fixed scale is used unchanged, also off the standard list', () => {
    const g = layoutLog(oneLayer(5), options({ scale: 75 }), 12);
    expect(g.scale).toBe(75);
    expectClose(g.mmPerM, 1000 / 75);
  });

  it('depthToY maps depths above and below the page outside its body', () => {
    const g = layoutLog(oneLayer(30), defaultOptions(), 12);
    const p = g.pages[1];
    expectClose(depthToY(g, p, p.from), g.bodyTop);
    expectClose(depthToY(g, p, p.from - 1), g.bodyTop - 10);
    expectClose(depthToY(g, p, p.to), g.bodyTop + p.bodyH);
  });

  it.each<[string, Partial<OutputOptions>, number]>([
    ['legend taller than the page (legend "page")', { fontSize: 30, legend: 'page' }, 0],
    ['legend taller than the page (legend "last")', { fontSize: 30, legend: 'last' }, 0],
    ['margin wider than half the paper', { margin: 200 }, 0],
    ['no body height, automatic scale', { margin: 150, scale: 0 }, 0],
  ])('%s: one empty page, no NaN', (_name, change, bodyH) => {
    const g = layoutLog(oneLayer(30), options(change), 40);
    expectFinite(g);
    expect(g.pages).toHaveLength(1);
    expect(g.pages[0]).toMatchObject({ index: 0, from: 0, to: 0, bodyH });
    expect(g.innerW).toBeGreaterThanOrEqual(0);
    for (const c of g.columns) expect(c.w).toBeGreaterThanOrEqual(0);
  });

  it('legend "last" with a legend taller than a page but room for content: full pages, then the legend alone', () => {
    // A 40-entry legend at font 5 mm: 6 + 10 × 10.5 + 1 = 112 mm on A4 landscape-like room
    const o = options({ legend: 'last', fontSize: 5 });
    const g = layoutLog(oneLayer(30), o, 100);
    expectFinite(g);
    const avail = g.pageH - g.margin - g.footerH - g.bodyTop;
    expect(avail).toBeGreaterThan(0);
    expect(avail - g.legendH).toBeLessThan(0);
    const last = g.pages[g.pages.length - 1];
    expect(last).toMatchObject({ bodyH: 0, legend: true });
    expect(last.from).toBeGreaterThanOrEqual(30 - 1e-9);
    expect(g.pages.slice(0, -1).every((p) => !p.legend && p.bodyH === avail)).toBe(true);
  });

  it('a negative or broken scale option counts as automatic', () => {
    expect(layoutLog(oneLayer(15), options({ scale: -100 }), 12).scale).toBe(100);
    expect(layoutLog(oneLayer(15), options({ scale: NaN }), 12).scale).toBe(100);
  });
});

describe('approxTextWidth', () => {
  it.each([
    ['', 2.5, 0],
    ['abc', 2, 3.12],
    ['Štěrk', 2.5, 6.5],
    ['𝔸b', 1, 1.04], // a character outside the basic plane counts once
  ])('%j at %d mm', (text, size, w) => {
    expectClose(approxTextWidth(text, size), w);
  });
});
