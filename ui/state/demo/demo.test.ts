import { describe, expect, it } from 'vitest';
import { boreholeDepth, newBorehole, newSite, type Borehole } from '../../records/records';
import { demoSites } from './demo';

const UUID4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function allIds(sites: ReturnType<typeof demoSites>): string[] {
  const ids: string[] = [];
  for (const s of sites) {
    ids.push(s.id);
    for (const b of s.boreholes) {
      ids.push(b.id);
      for (const list of [b.layers, b.samples, b.water, b.tests, b.coreRuns, b.well, b.remarks]) {
        for (const r of list) ids.push(r.id);
      }
    }
  }
  return ids;
}

const byName = (name: string): Borehole => demoSites().flatMap((s) => s.boreholes).find((b) => b.name === name)!;

describe('demonstration sites', () => {
  it('holds the two sites with their header values, keeping factory defaults and key order', () => {
    const [liben, kladno] = demoSites();
    expect(Object.keys(liben)).toEqual(Object.keys(newSite('')));
    expect({ ...liben, id: '', boreholes: [] }).toEqual({
      ...newSite('Bytový dům Libeň'),
      id: '',
      code: '2026-041',
      client: 'Brandel s.r.o.',
      locality: 'Praha 9 – Libeň',
      notes: 'Průzkum pro založení 6podlažního objektu.',
    });
    expect({ ...kladno, id: '', boreholes: [] }).toEqual({
      ...newSite('Monitoring skládky Kladno'),
      id: '',
      code: '2026-033',
      client: 'Město Kladno',
      locality: 'Kladno – Dubí',
    });
    expect(liben.boreholes.map((b) => b.name)).toEqual(['J-1', 'J-2']);
    expect(kladno.boreholes.map((b) => b.name)).toEqual(['HV-1']);
  });

  it.each([
    ['J-1', 'Inženýrskogeologický průzkum', 1041278.6, 739512.3, 213.45, '2026-10-12', '2026-10-13', 'Rotační jádrové, na sucho do 9,5 m', '156 / 133 mm', 'Korvel a.s.', ['driller', 'loggedBy', 'checkedBy']],
    ['J-2', 'Inženýrskogeologický průzkum', 1041301.2, 739488.9, 213.92, '2026-10-14', '2026-10-14', 'Rotační jádrové', '133 mm', '', ['driller', 'loggedBy']],
    ['HV-1', 'Monitorovací hydrogeologický vrt', 1030544, 765120.5, 372.1, '2026-09-02', '2026-09-04', 'Rotační s výplachem', '216 mm, výstroj PVC 125 mm', 'Duvnal s.r.o.', ['driller', 'loggedBy']],
  ] as const)('%s has its header values', (name, purpose, x, y, elevation, dateStart, dateEnd, method, diameter, contractor, persons) => {
    const b = byName(name);
    expect(Object.keys(b)).toEqual(Object.keys(newBorehole('')));
    expect(b).toMatchObject({ purpose, x, y, elevation, dateStart, dateEnd, method, diameter, contractor, inclination: 'svislý', notes: '' });
    for (const key of ['driller', 'loggedBy', 'checkedBy'] as const) {
      expect(b[key] !== '', key).toBe((persons as readonly string[]).includes(key));
    }
  });

  it('J-2 has the driller and logger of J-1', () => {
    const [j1, j2] = demoSites()[0].boreholes;
    expect([j2.driller, j2.loggedBy]).toEqual([j1.driller, j1.loggedBy]);
  });

  it('has the layers of the tables, stratigraphy and weathering in their own fields', () => {
    const rows = (name: string) => byName(name).layers.map((l) => [l.to, l.lithology, l.classification, l.consistency, l.stratigraphy, l.weathering]);
    expect(rows('J-1')).toEqual([
      [0.3, 'TOP', '', '', 'Holocén', ''],
      [1.6, 'FILL', 'Y', 'středně ulehlá', 'Antropogen', ''],
      [4.2, 'SICL', 'F6 CL', 'tuhá', 'Kvartér – pleistocén, eolický', ''],
      [7.8, 'SAGR', 'G3 G-F', 'středně ulehlý', 'Kvartér – fluviální terasa', ''],
      [9.5, 'WR', 'F4 CS', 'pevná', 'Ordovik – eluvium', 'W4'],
      [15, 'SH', 'R4', 'R4', 'Ordovik – libeňské souvrství', 'W2'],
    ]);
    expect(rows('J-2')).toEqual([
      [1.1, 'FILL', 'Y', 'ulehlá', 'Antropogen', ''],
      [3.6, 'SICL', 'F6 CL', 'tuhá až pevná', 'Kvartér – pleistocén', ''],
      [6.9, 'SAGR', 'G3 G-F', 'ulehlý', 'Kvartér – fluviální', ''],
      [10, 'SH', 'R4', 'R4', 'Ordovik', 'W3'],
    ]);
    const k = 'Karbon – kladenské souvrství';
    expect(rows('HV-1')).toEqual([
      [0.8, 'FILL', 'Y', '', 'Antropogen', ''],
      [3, 'SICL', 'F3 MS', 'tuhá', 'Kvartér – deluvium', ''],
      [5.5, 'CL', 'F8 CH', 'pevná', 'Karbon – eluvium', 'W5'],
      [18, 'SST', 'R3', 'R3', k, 'W2'],
      [22, 'CLST', 'R5', 'R5', k, 'W1'],
      [22.6, 'COAL', '', '', k, ''],
      [30, 'SST', 'R3', 'R3', k, 'W1'],
    ]);
    expect(byName('J-1').layers[2].description).toBe(
      'Hlína sprašová, světle hnědá až okrová, vápnitá, s drobnými konkrecemi CaCO₃, slabě písčitá.',
    );
    expect(byName('J-1').layers[5].description).toContain('odklon puklin 30–40°.');
    expect(byName('HV-1').layers[6].description).toBe('Pískovec hrubozrnný až slepencovitý, šedý.');
  });

  it('has the other child records of the tables', () => {
    const strip = <T extends { id: string }>(list: T[]) => list.map(({ id: _id, ...rest }) => Object.values(rest));
    const j1 = byName('J-1');
    expect(strip(j1.samples)).toEqual([
      [1, 1.2, 'disturbed', 'A1'], [2.5, 2.8, 'undisturbed', 'B1'], [5, 5.3, 'disturbed', 'A2'],
      [6, 6.1, 'water', 'V1'], [11, 11.4, 'core', 'J1'],
    ]);
    expect(strip(j1.water)).toEqual([[5.4, 'struck', '2026-10-12'], [4.9, 'standing', '2026-10-14']]);
    expect(strip(j1.tests)).toEqual([[2, 'SPT', 9], [3.5, 'SPT', 12], [5, 'SPT', 22], [6.5, 'SPT', 28], [8, 'SPT', 35], [9, 'SPT', 50]]);
    expect(strip(j1.coreRuns)).toEqual([[9.5, 11, 85, 40], [11, 12.5, 92, 55], [12.5, 14, 96, 70], [14, 15, 100, 78]]);
    expect(strip(j1.remarks)).toEqual([[5.4, 'Přítok vody, ustálení za 24 h'], [9.5, 'Od 9,5 m vrtáno s výplachem']]);
    expect(j1.well).toEqual([]);

    const j2 = byName('J-2');
    expect(strip(j2.water)).toEqual([[5.9, 'struck', '2026-10-14']]);
    expect([j2.samples, j2.tests, j2.coreRuns, j2.well, j2.remarks]).toEqual([[], [], [], [], []]);

    const hv = byName('HV-1');
    expect(strip(hv.water)).toEqual([[13.2, 'struck', '2026-09-03'], [9.6, 'standing', '2026-09-07']]);
    expect(strip(hv.well)).toEqual([
      [0, 12, 'casing'], [12, 28, 'screen'], [28, 30, 'casing'], [0, 1, 'cement'], [1, 10, 'bentonite'], [10, 30, 'gravel'],
    ]);
    expect(strip(hv.samples)).toEqual([[20, 20.1, 'water', 'V1']]);
    expect([hv.tests, hv.coreRuns, hv.remarks]).toEqual([[], [], []]);
    expect([boreholeDepth(j1), boreholeDepth(j2), boreholeDepth(hv)]).toEqual([15, 10, 30]);
  });

  it('gives every record a fresh version 4 id on every call', () => {
    const a = allIds(demoSites());
    const b = allIds(demoSites());
    expect(a.length).toBe(2 + 3 + 17 + 6 + 5 + 6 + 4 + 6 + 2);
    for (const id of a) expect(id).toMatch(UUID4);
    expect(new Set([...a, ...b]).size).toBe(a.length * 2);
  });
});
