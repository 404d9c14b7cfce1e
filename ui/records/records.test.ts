import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  boreholeDepth,
  demoLayer,
  fallbackUuid,
  layerTop,
  newBorehole,
  newCoreRun,
  newId,
  newInSituTest,
  newLayer,
  newRemark,
  newSample,
  newSite,
  newWaterLevel,
  newWellElement,
  round2,
  type Borehole,
  type Layer,
} from './records';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function layer(to: number | null, lithology = 'CL', stratigraphy = ''): Layer {
  return { ...demoLayer(to, lithology, 'x'), stratigraphy };
}

describe('newId', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('gives distinct lower-case version 4 UUIDs', () => {
    const ids = new Set(Array.from({ length: 200 }, () => newId()));
    expect(ids.size).toBe(200);
    for (const id of ids) expect(id).toMatch(UUID_V4);
  });

  it('falls back to the template when the platform has no UUID generator', () => {
    vi.stubGlobal('crypto', undefined);
    const ids = Array.from({ length: 50 }, () => newId());
    for (const id of ids) expect(id).toMatch(UUID_V4);
    expect(new Set(ids).size).toBe(50);
  });

  it.each([
    [() => 0, '00000000-0000-4000-8000-000000000000'],
    [() => 0.999, 'ffffffff-ffff-4fff-bfff-ffffffffffff'],
  ])('fills x with any hex digit and y with 8, 9, a or b', (random, expected) => {
    expect(fallbackUuid(random)).toBe(expected);
  });
});

describe('round2', () => {
  it.each([
    [1.234, 1.23],
    [0.125, 0.13],
    [-0.125, -0.12], // halves go toward +infinity
    [2.5, 2.5],
    [4.2 + 1, 5.2],
    [0.1 + 0.2, 0.3],
    [1.005, 1], // 1.005 * 100 is 100.49999999999999 in double precision
  ])('round2(%s) = %s', (n, expected) => {
    expect(round2(n)).toBe(expected);
  });
});

describe('factories', () => {
  it('newSite has its defaults in key order and no central-database fields', () => {
    const s = newSite('Nová lokalita');
    expect(Object.keys(s)).toEqual([
      'id', 'code', 'name', 'client', 'locality', 'coordSystem', 'heightSystem', 'notes', 'boreholes', 'origin',
    ]);
    expect(s).toEqual({
      id: s.id, code: '', name: 'Nová lokalita', client: '', locality: '',
      coordSystem: 'S-JTSK', heightSystem: 'Bpv', notes: '', boreholes: [], origin: 'local',
    });
    expect(s.id).toMatch(UUID_V4);
  });

  it('newBorehole has its defaults in key order', () => {
    const b = newBorehole('J-1');
    expect(Object.keys(b)).toEqual([
      'id', 'name', 'purpose', 'x', 'y', 'elevation', 'dateStart', 'dateEnd', 'method', 'diameter',
      'inclination', 'contractor', 'driller', 'loggedBy', 'checkedBy', 'notes',
      'layers', 'samples', 'water', 'tests', 'coreRuns', 'well', 'remarks',
    ]);
    expect(b).toMatchObject({
      name: 'J-1', purpose: '', x: null, y: null, elevation: null, dateEnd: '',
      method: 'Rotační jádrové', diameter: '', inclination: 'svislý',
      contractor: '', driller: '', loggedBy: '', checkedBy: '', notes: '',
      layers: [], samples: [], water: [], tests: [], coreRuns: [], well: [], remarks: [],
    });
  });

  describe('newBorehole start date is the UTC date', () => {
    afterEach(() => vi.useRealTimers());
    it.each([
      ['2026-10-12T10:00:00Z', '2026-10-12'],
      // 00:30 in Prague (UTC+2) is still the previous day in UTC
      ['2026-10-11T22:30:00Z', '2026-10-11'],
      ['2026-12-31T23:59:59.999Z', '2026-12-31'],
    ])('at %s it is %s', (now, expected) => {
      vi.useFakeTimers({ now: new Date(now) });
      expect(newBorehole('J-1').dateStart).toBe(expected);
    });
  });

  it.each([
    ['no previous layer', undefined, { to: 1, lithology: 'CL', stratigraphy: '' }],
    ['null previous', null, { to: 1, lithology: 'CL', stratigraphy: '' }],
    ['after 4.2 SA Kvartér', layer(4.2, 'SA', 'Kvartér'), { to: 5.2, lithology: 'SA', stratigraphy: 'Kvartér' }],
    ['after a null base', layer(null, 'GR', 'Neogén'), { to: 1, lithology: 'GR', stratigraphy: 'Neogén' }],
    ['after 0.105 (rounded)', layer(0.105), { to: 1.11, lithology: 'CL', stratigraphy: '' }],
  ])('newLayer %s', (_name, prev, expected) => {
    const l = newLayer(prev);
    expect(Object.keys(l)).toEqual([
      'id', 'to', 'lithology', 'description', 'classification', 'consistency', 'weathering', 'stratigraphy',
    ]);
    expect(l).toEqual({
      id: l.id, description: '', classification: '', consistency: '', weathering: '', ...expected,
    });
  });

  it('demoLayer takes stratigraphy before weathering', () => {
    const l = demoLayer(2.5, 'SA', 'písek', 'S3', 'ulehlý', 'Kvartér', 'W2');
    expect(l).toEqual({
      id: l.id, to: 2.5, lithology: 'SA', description: 'písek', classification: 'S3',
      consistency: 'ulehlý', weathering: 'W2', stratigraphy: 'Kvartér',
    });
    expect(demoLayer(1, 'CL', 'jíl')).toMatchObject({ classification: '', consistency: '', stratigraphy: '', weathering: '' });
  });

  it.each([
    ['empty table', undefined, { from: 1, to: 1.2, type: 'disturbed', label: '' }],
    // The double sums would be 3.3000000000000003 and 1.1400000000000001 …
    ['after 2.1 (rounded)', { id: 'a', from: 1, to: 2.1, type: 'core', label: 'V1' }, { from: 3.1, to: 3.3, type: 'core', label: '' }],
    ['after 0.14 (rounded)', { id: 'a', from: 0, to: 0.14, type: 'disturbed', label: '' }, { from: 1.14, to: 1.34, type: 'disturbed', label: '' }],
    // … and 3.5999999999999996 after a default sample ending at 2.4.
    ['after 2.4 (rounded)', { id: 'a', from: 2.2, to: 2.4, type: 'core', label: '' }, { from: 3.4, to: 3.6, type: 'core', label: '' }],
    ['after a null to', { id: 'a', from: 1, to: null, type: 'water', label: 'V1' }, { from: 1, to: 1.2, type: 'water', label: '' }],
  ])('newSample on %s', (_name, last, expected) => {
    const s = newSample(last);
    expect(Object.keys(s)).toEqual(['id', 'from', 'to', 'type', 'label']);
    expect(s).toEqual({ id: s.id, ...expected });
  });

  it.each([
    ['empty table', undefined, { depth: 1.5, kind: 'SPT', value: 0 }],
    ['after 1.1 DPH', { id: 'a', depth: 1.1, kind: 'DPH', value: 12 }, { depth: 2.6, kind: 'DPH', value: 0 }],
    ['after 0.14 (rounded, not 1.6400000000000001)', { id: 'a', depth: 0.14, kind: 'SPT', value: 3 }, { depth: 1.64, kind: 'SPT', value: 0 }],
    ['after a null depth', { id: 'a', depth: null, kind: 'SPT', value: 3 }, { depth: 1.5, kind: 'SPT', value: 0 }],
  ])('newInSituTest on %s', (_name, last, expected) => {
    const t = newInSituTest(last);
    expect(Object.keys(t)).toEqual(['id', 'depth', 'kind', 'value']);
    expect(t).toEqual({ id: t.id, ...expected });
  });

  it.each([
    ['empty table', undefined, { from: 0, to: 1.5 }],
    ['after 2.1', { id: 'a', from: 0, to: 2.1, recovery: 50, rqd: 20 }, { from: 2.1, to: 3.6 }],
    ['after 0.72 (rounded, not 2.2199999999999998)', { id: 'a', from: 0, to: 0.72, recovery: 50, rqd: 20 }, { from: 0.72, to: 2.22 }],
  ])('newCoreRun on %s', (_name, last, expected) => {
    const c = newCoreRun(last);
    expect(Object.keys(c)).toEqual(['id', 'from', 'to', 'recovery', 'rqd']);
    expect(c).toEqual({ id: c.id, ...expected, recovery: 100, rqd: null });
  });

  it('newWellElement starts at the last element and ends at the last layer base', () => {
    const b = newBorehole('J-1');
    expect(newWellElement(undefined, b)).toMatchObject({ from: 0, to: 0, kind: 'casing' });
    b.layers.push(layer(2), layer(7.5));
    const e = newWellElement({ id: 'a', from: 0, to: 3, kind: 'screen' }, b);
    expect(Object.keys(e)).toEqual(['id', 'from', 'to', 'kind']);
    expect(e).toEqual({ id: e.id, from: 3, to: 7.5, kind: 'casing' });
    b.layers.push(layer(null));
    expect(newWellElement(null, b)).toMatchObject({ from: 0, to: 0 });
  });

  it('newWaterLevel takes the borehole start date; newRemark is empty at 0', () => {
    const b = { ...newBorehole('J-1'), dateStart: '2026-03-05' };
    const w = newWaterLevel(b);
    expect(Object.keys(w)).toEqual(['id', 'depth', 'kind', 'date']);
    expect(w).toEqual({ id: w.id, depth: 0, kind: 'struck', date: '2026-03-05' });
    const r = newRemark();
    expect(Object.keys(r)).toEqual(['id', 'depth', 'text']);
    expect(r).toEqual({ id: r.id, depth: 0, text: '' });
  });
});

describe('layerTop', () => {
  const layers = [layer(2), layer(null), layer(5)];
  it.each([
    [0, 0],
    [1, 2],
    [2, null], // the null base above stays null
  ])('index %s has top %s', (i, expected) => {
    expect(layerTop(layers, i)).toBe(expected);
  });
});

describe('boreholeDepth', () => {
  const base = (): Borehole => newBorehole('J-1');
  it.each<[string, (b: Borehole) => void, number]>([
    ['no records', () => {}, 0],
    ['only a remark at 5 m', (b) => b.remarks.push({ id: 'r', depth: 5, text: 'x' }), 0],
    ['a layer base', (b) => b.layers.push(layer(3.2)), 3.2],
    ['a sample deeper than the layers', (b) => { b.layers.push(layer(3)); b.samples.push({ id: 's', from: 2, to: 4.5, type: 'core', label: '' }); }, 4.5],
    ['a core run', (b) => b.coreRuns.push({ id: 'c', from: 1, to: 6, recovery: 100, rqd: null }), 6],
    ['a well element', (b) => b.well.push({ id: 'e', from: 0, to: 8, kind: 'casing' }), 8],
    ['a water level', (b) => b.water.push({ id: 'w', depth: 2.7, kind: 'struck', date: '' }), 2.7],
    ['a test', (b) => b.tests.push({ id: 't', depth: 9.5, kind: 'SPT', value: 10 }), 9.5],
    ['from values do not count', (b) => { b.samples.push({ id: 's', from: 12, to: 1, type: 'core', label: '' }); b.coreRuns.push({ id: 'c', from: 11, to: null, recovery: 1, rqd: 1 }); }, 1],
    ['nulls count as 0', (b) => { b.layers.push(layer(null)); b.water.push({ id: 'w', depth: null, kind: 'struck', date: '' }); }, 0],
  ])('%s', (_name, fill, expected) => {
    const b = base();
    fill(b);
    expect(boreholeDepth(b)).toBe(expected);
  });
});
