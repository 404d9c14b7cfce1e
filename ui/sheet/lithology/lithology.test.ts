import { describe, expect, it } from 'vitest';
import { newBorehole, type Borehole } from '../../records/records';
import { dashes, dots, hatchPatterns, rings } from './hatches';
import {
  collectLegendItems,
  lithologyBackground,
  lithologyOf,
  lithologyPatternDef,
  lithologyTypes,
  patternDef,
  wellFillBackground,
  wellFillPatternDef,
  wellFillPatterns,
} from './lithology';
import { defaultOptions, makeColumns, type OutputOptions } from '../options';

describe('lithology catalogue', () => {
  it('holds 22 entries in order with unique upper-case codes and colours', () => {
    expect(lithologyTypes.map((t) => t.code)).toEqual([
      'TOP', 'FILL', 'PEAT', 'CL', 'SICL', 'SACL', 'CLSA', 'SA', 'SAGR', 'GR', 'BO',
      'WR', 'SST', 'SLST', 'CLST', 'SH', 'LST', 'CGL', 'GRA', 'GN', 'BAS', 'COAL',
    ]);
    for (const t of lithologyTypes) {
      expect(t.code).toBe(t.code.toUpperCase());
      expect(t.color).toMatch(/^#[0-9a-f]{6}$/);
      expect(Object.keys(t)).toEqual(['code', 'cs', 'en', 'color', 'pattern']);
    }
  });

  it.each([
    ['TOP', 'Ornice', 'Topsoil', '#8a6a4a', 'topsoil'],
    ['SAGR', 'Štěrk písčitý', 'Sandy gravel', '#f6c77a', 'sandyGravel'],
    ['WR', 'Zvětralá hornina, eluvium', 'Weathered rock (eluvium)', '#d8b9a0', 'weathered'],
    ['COAL', 'Uhlí', 'Coal', '#2b2b2b', 'coal'],
  ] as const)('%s is %s / %s, %s, pattern %s', (code, cs, en, color, pattern) => {
    expect(lithologyOf(code)).toEqual({ code, cs, en, color, pattern: hatchPatterns[pattern] });
  });

  it.each([['XYZ'], [''], [undefined], [null], ['cl'], [' CL']])('lithologyOf(%j) is made ground', (code) => {
    const t = lithologyOf(code);
    expect(t).toBe(lithologyTypes[1]);
    expect([t.code, t.cs, t.color, t.pattern]).toEqual(['FILL', 'Navážka', '#c8c8c8', hatchPatterns.fill]);
  });

  it('cannot be altered by a caller', () => {
    expect(() => {
      (lithologyTypes[3] as { color: string }).color = '#000000';
    }).toThrow();
    expect(() => hatchPatterns.clay.paths.push({ d: 'M0 0' })).toThrow();
    expect(lithologyOf('CL').color).toBe('#b9cf9b');
  });
});

describe('hatch tiles', () => {
  it('draws dots and rings as two half arcs and dashes as horizontal lines', () => {
    expect(dots([[4.2, 0.6]])).toBe('M3.98 0.6a0.22 0.22 0 1 0 0.44 0a0.22 0.22 0 1 0 -0.44 0');
    expect(rings([[1.5, 1]], 0.5)).toBe('M1 1a0.5 0.5 0 1 0 1 0a0.5 0.5 0 1 0 -1 0');
    expect(dashes([[0.3, 2.7, 0.6], [3.3, 5.7, 1.8]])).toBe('M0.3 0.6H2.7M3.3 1.8H5.7');
  });

  it.each([
    ['topsoil', 6, 4, [['s', 0.15, 'M1 3l1-2l1 2M4 1.5l0.8-1l0.8 1']]],
    ['clay', 6, 2.4, [['s', 0.2, 'M0.3 0.6H2.7M3.3 1.8H5.7']]],
    ['silt', 6, 2.4, [['s', 0.2, 'M0.3 0.6H2.3M3.3 1.8H5.3'], ['f', dots([[4.2, 0.6], [1.2, 1.8]])]]],
    ['clayeySand', 6, 3, [['f', dots([[0.75, 0.75], [2.25, 0.75], [3.75, 0.75], [5.25, 0.75]])], ['s', 0.2, 'M1 2.2H5']]],
    ['sand', 3, 3, [['f', dots([[0.75, 0.75], [2.25, 2.25]]) + dots([[2.25, 0.9], [0.8, 2.3]], 0.15)]]],
    ['boulders', 8, 8, [['s', 0.22, rings([[2.2, 2.4]], 1.6) + rings([[6, 6.2]], 1.4)]]],
    ['siltstone', 6, 4, [['s', 0.15, 'M0 0H6M0 2H6M3 0V2M0 4V2'], ['s', 0.15, 'M0.6 1H2M3.6 3H5'], ['f', dots([[4.5, 1], [1.5, 3]])]]],
    ['conglomerate', 6, 4, [['s', 0.12, 'M0 0H6M0 2H6M3 0V2M0 2V4'], ['s', 0.18, rings([[1.5, 1], [4.5, 3]], 0.5)]]],
    ['gneiss', 6, 2.5, [['s', 0.18, 'M0 1.2q1.5-1 3 0t3 0']]],
    ['coal', 3, 3, []],
  ] as const)('%s is %s x %s with its path elements in order', (name, w, h, paths) => {
    const tile = hatchPatterns[name];
    expect([tile.w, tile.h]).toEqual([w, h]);
    expect(tile.paths).toEqual(paths.map((p) => (p[0] === 'f' ? { d: p[1], fill: true } : { d: p[2], w: p[1] })));
  });

  it('writes no floating noise into any path', () => {
    const all = [...Object.values(hatchPatterns), ...Object.values(wellFillPatterns).map((f) => f.pattern)];
    for (const tile of all) for (const p of tile.paths) expect(p.d).not.toMatch(/\d{7,}/);
  });

  it('has the four well fills in order with their colours', () => {
    expect(Object.values(wellFillPatterns).map((f) => [f.kind, f.color, f.pattern.w, f.pattern.h, f.pattern.paths.length]))
      .toEqual([
        ['gravel', '#f3d9a4', 2.4, 2.4, 1],
        ['bentonite', '#9fb6c9', 1.6, 1.6, 1],
        ['cement', '#c9c9c9', 1.6, 1.6, 1],
        ['backfill', '#e2d6c2', 3, 3, 1],
      ]);
    expect(wellFillPatterns.cement.pattern.paths[0].fill).toBe(true);
    expect(wellFillPatterns.gravel.pattern.paths[0].fill).toBeUndefined();
  });
});

describe('pattern definitions', () => {
  it('builds a user-space pattern of ink paths, without a background of its own', () => {
    expect(patternDef(hatchPatterns.silt, 'pg0-lith-SICL')).toEqual({
      tag: 'pattern',
      attrs: { id: 'pg0-lith-SICL', patternUnits: 'userSpaceOnUse', width: 6, height: 2.4 },
      children: [
        { tag: 'path', attrs: { d: 'M0.3 0.6H2.3M3.3 1.8H5.3', fill: 'none', stroke: '#111', 'stroke-width': 0.2 }, children: [] },
        { tag: 'path', attrs: { d: dots([[4.2, 0.6], [1.2, 1.8]]), fill: '#111', stroke: 'none' }, children: [] },
      ],
    });
  });

  it('strokes at 0.15 when a path gives no width', () => {
    const node = patternDef({ w: 2, h: 2, paths: [{ d: 'M0 0L2 2' }] }, 'p');
    expect(node.children[0].attrs['stroke-width']).toBe(0.15);
  });

  it.each(['color', 'bw'] as const)('in %s mode coal stays #222 and ink stays #111', (mode) => {
    expect(lithologyPatternDef(lithologyOf('COAL'), 'c').children).toHaveLength(0);
    expect(lithologyBackground(lithologyOf('COAL'), mode)).toBe('#222');
  });

  it('uses white backgrounds in black and white, the colours otherwise; the tiles hold only ink', () => {
    for (const t of lithologyTypes) {
      if (t.code === 'COAL') continue;
      expect(lithologyBackground(t, 'bw')).toBe('#fff');
      expect(lithologyBackground(t, 'color')).toBe(t.color);
      for (const path of lithologyPatternDef(t, 'x').children) {
        expect(path.tag).toBe('path');
        expect([path.attrs.fill, path.attrs.stroke]).toContain('#111');
      }
    }
    for (const f of Object.values(wellFillPatterns)) {
      expect(wellFillBackground(f, 'bw')).toBe('#fff');
      expect(wellFillBackground(f, 'color')).toBe(f.color);
      // A black-and-white well keeps its hatching.
      const hatching = wellFillPatternDef(f, 'x').children;
      expect(hatching).toHaveLength(1);
      expect([hatching[0].attrs.fill, hatching[0].attrs.stroke]).toContain('#111');
    }
    expect(wellFillPatternDef(wellFillPatterns.cement, 'x').children[0].attrs).toMatchObject({ fill: '#111', stroke: 'none' });
  });
});

describe('collectLegendItems', () => {
  function borehole(): Borehole {
    const b = newBorehole('J-1');
    const layer = (lithology: string) => ({ id: lithology, to: 1, lithology, description: '', classification: '', consistency: '', weathering: '', stratigraphy: '' });
    b.layers = ['CL', 'SA', 'CL', 'XYZ', 'FILL'].map(layer);
    b.water = [
      { id: 'w1', depth: 2, kind: 'standing', date: '' },
      { id: 'w2', depth: 1, kind: 'struck', date: '' },
      { id: 'w3', depth: 1, kind: 'perched', date: '' },
    ];
    b.samples = [
      { id: 's1', from: 1, to: 2, type: 'core', label: '' },
      { id: 's2', from: 2, to: 3, type: 'disturbed', label: '' },
      { id: 's3', from: 3, to: 4, type: 'disturbed', label: '' },
    ];
    b.well = [
      { id: 'e1', from: 0, to: 2, kind: 'bentonite' },
      { id: 'e2', from: 0, to: 2, kind: 'casing' },
    ];
    return b;
  }
  const options = (change: Partial<OutputOptions> = {}): OutputOptions => ({ ...defaultOptions(), ...change });
  const keys = (b: Borehole, o: OutputOptions) => collectLegendItems(b, o).map((i) => i.key);

  it('lists lithologies in first-seen order, then symbols in fixed order', () => {
    const o = options({ columns: makeColumns(['lithology', 'water', 'samples', 'well']) });
    expect(collectLegendItems(borehole(), o)).toEqual([
      { key: 'l-CL', kind: 'lith', code: 'CL', label: 'Jíl' },
      { key: 'l-SA', kind: 'lith', code: 'SA', label: 'Písek' },
      { key: 'l-FILL', kind: 'lith', code: 'FILL', label: 'Navážka' },
      { key: 'w-struck', kind: 'water', code: 'struck', label: 'naražená HPV' },
      { key: 'w-standing', kind: 'water', code: 'standing', label: 'ustálená HPV' },
      { key: 's-disturbed', kind: 'sample', code: 'disturbed', label: 'porušený vzorek' },
      { key: 's-core', kind: 'sample', code: 'core', label: 'vzorek jádra' },
      { key: 'e-casing', kind: 'well', code: 'casing', label: 'plná pažnice' },
      { key: 'e-bentonite', kind: 'well', code: 'bentonite', label: 'jílové těsnění' },
    ]);
  });

  it.each<[string, Partial<OutputOptions>, string[]]>([
    ['defaults (well column off)', {}, ['l-CL', 'l-SA', 'l-FILL', 'w-struck', 'w-standing', 's-disturbed', 's-core']],
    ['symbols off', { legendSymbols: false }, ['l-CL', 'l-SA', 'l-FILL']],
    ['lithology column off', { columns: makeColumns(['description', 'water']) }, ['w-struck', 'w-standing']],
    ['lithology off and symbols off', { columns: makeColumns(['description', 'water']), legendSymbols: false }, []],
    ['only well on', { columns: makeColumns(['well']) }, ['e-casing', 'e-bentonite']],
  ])('%s', (_name, change, expected) => {
    expect(keys(borehole(), options(change))).toEqual(expected);
  });

  it('writes English labels on an English sheet', () => {
    const b = borehole();
    b.layers[1].lithology = 'SAGR';
    const items = collectLegendItems(b, options({ lang: 'en', columns: makeColumns(['lithology', 'water', 'samples', 'well']) }));
    expect(items.map((i) => i.label)).toEqual([
      'Clay', 'Sandy gravel', 'Made ground (fill)', 'water strike', 'standing water level',
      'disturbed sample', 'core sample', 'plain casing', 'bentonite seal',
    ]);
  });

  it('follows the column list order-independently and ignores columns that are off', () => {
    const o = options({ columns: [{ id: 'water', on: true, width: 8 }, { id: 'lithology', on: false, width: 16 }] });
    expect(keys(borehole(), o)).toEqual(['w-struck', 'w-standing']);
  });

  it('gives nothing for an empty borehole', () => {
    expect(collectLegendItems(newBorehole('J-1'), options())).toEqual([]);
  });
});
