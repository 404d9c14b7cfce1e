// Boreholes for the sheet's tests, browser checks and benchmarks: the
// demonstration borehole J-1, the well HV-1 and a deep stress borehole. Ids
// are fixed so tests can name records. Not used by the program itself.

import type { Borehole, Layer, Site } from '../../records/records';

function layer(id: string, to: number, lithology: string, description: string, classification = '',
  consistency = '', stratigraphy = '', weathering = ''): Layer {
  return { id, to, lithology, description, classification, consistency, weathering, stratigraphy };
}

function borehole(fields: Partial<Borehole>): Borehole {
  return {
    id: 'b', name: '', purpose: '', x: null, y: null, elevation: null, dateStart: '', dateEnd: '',
    method: '', diameter: '', inclination: '', contractor: '', driller: '', loggedBy: '', checkedBy: '',
    notes: '', layers: [], samples: [], water: [], tests: [], coreRuns: [], well: [], remarks: [],
    ...fields,
  };
}

export function fixtureSite(boreholes: Borehole[] = []): Site {
  return {
    id: 's1', code: '2026-041', name: 'Bytový dům Libeň', client: 'Brandel s.r.o.', locality: 'Praha 9 – Libeň',
    coordSystem: 'S-JTSK', heightSystem: 'Bpv', notes: '', boreholes, origin: 'local',
  };
}

export function fixtureJ1(): Borehole {
  return borehole({
    id: 'J-1', name: 'J-1', purpose: 'Inženýrskogeologický průzkum', x: 1041278.6, y: 739512.3, elevation: 213.45,
    dateStart: '2026-10-12', dateEnd: '2026-10-13', method: 'Rotační jádrové, na sucho do 9,5 m',
    diameter: '156 / 133 mm', inclination: 'svislý', contractor: 'Korvel a.s.', driller: 'Pavel Vrtal',
    loggedBy: 'Jana Nováková', checkedBy: 'Petr Dvořák',
    layers: [
      layer('L1', 0.3, 'TOP', 'Ornice hnědočerná, humózní, s kořínky.', '', '', 'Holocén'),
      layer('L2', 1.6, 'FILL', 'Navážka hlinitopísčitá, tmavě hnědá, s úlomky cihel, betonu a škváry do 8 cm, středně ulehlá.', 'Y', 'středně ulehlá', 'Antropogen'),
      layer('L3', 4.2, 'SICL', 'Hlína sprašová, světle hnědá až okrová, vápnitá, s drobnými konkrecemi CaCO₃, slabě písčitá.', 'F6 CL', 'tuhá', 'Kvartér – pleistocén, eolický'),
      layer('L4', 7.8, 'SAGR', 'Štěrk písčitý, šedohnědý, valouny křemene a břidlic do 6 cm, dobře opracované, od 5,4 m zvodnělý.', 'G3 G-F', 'středně ulehlý', 'Kvartér – fluviální terasa'),
      layer('L5', 9.5, 'WR', 'Eluvium břidlice: jíl písčitý s úlomky břidlice, rezavě hnědý, úlomky rozpadavé v prstech.', 'F4 CS', 'pevná', 'Ordovik – eluvium', 'W4'),
      layer('L6', 15, 'SH', 'Břidlice jílovitá, tmavě šedá, slabě zvětralá, deskovitě rozpadavá, pukliny s limonitickými povlaky, odklon puklin 30–40°.', 'R4', 'R4', 'Ordovik – libeňské souvrství', 'W2'),
    ],
    samples: [
      { id: 'S1', from: 1, to: 1.2, type: 'disturbed', label: 'A1' },
      { id: 'S2', from: 2.5, to: 2.8, type: 'undisturbed', label: 'B1' },
      { id: 'S3', from: 5, to: 5.3, type: 'disturbed', label: 'A2' },
      { id: 'S4', from: 6, to: 6.1, type: 'water', label: 'V1' },
      { id: 'S5', from: 11, to: 11.4, type: 'core', label: 'J1' },
    ],
    water: [
      { id: 'W1', depth: 5.4, kind: 'struck', date: '2026-10-12' },
      { id: 'W2', depth: 4.9, kind: 'standing', date: '2026-10-14' },
    ],
    tests: [[2, 9], [3.5, 12], [5, 22], [6.5, 28], [8, 35], [9, 50]].map(([depth, value], i) => ({
      id: `T${i + 1}`, depth, kind: 'SPT', value,
    })),
    coreRuns: [
      { id: 'C1', from: 9.5, to: 11, recovery: 85, rqd: 40 },
      { id: 'C2', from: 11, to: 12.5, recovery: 92, rqd: 55 },
      { id: 'C3', from: 12.5, to: 14, recovery: 96, rqd: 70 },
      { id: 'C4', from: 14, to: 15, recovery: 100, rqd: 78 },
    ],
    remarks: [
      { id: 'R1', depth: 5.4, text: 'Přítok vody, ustálení za 24 h' },
      { id: 'R2', depth: 9.5, text: 'Od 9,5 m vrtáno s výplachem' },
    ],
  });
}

export function fixtureHV1(): Borehole {
  return borehole({
    id: 'HV-1', name: 'HV-1', purpose: 'Monitorovací hydrogeologický vrt', x: 1030544, y: 765120.5, elevation: 372.1,
    dateStart: '2026-09-02', dateEnd: '2026-09-04', method: 'Rotační s výplachem',
    diameter: '216 mm, výstroj PVC 125 mm', contractor: 'Duvnal s.r.o.', driller: 'Karel Hloubek', loggedBy: 'Jana Nováková',
    layers: [
      layer('H1', 0.8, 'FILL', 'Navážka hlinitá s úlomky hlušiny.', 'Y', '', 'Antropogen'),
      layer('H2', 3, 'SICL', 'Hlína deluviální, hnědá, s úlomky pískovce.', 'F3 MS', 'tuhá', 'Kvartér – deluvium'),
      layer('H3', 5.5, 'CL', 'Jíl šedozelený, vysoce plastický, s úlomky pískovce.', 'F8 CH', 'pevná', 'Karbon – eluvium', 'W5'),
      layer('H4', 18, 'SST', 'Pískovec arkózový, šedobílý, středně zrnitý, rozpukaný, pukliny zvodnělé.', 'R3', 'R3', 'Karbon – kladenské souvrství', 'W2'),
      layer('H5', 22, 'CLST', 'Jílovec šedý, prachovitý, s otisky flóry.', 'R5', 'R5', 'Karbon – kladenské souvrství', 'W1'),
      layer('H6', 22.6, 'COAL', 'Uhlí černé, lesklé, rozpadavé.', '', '', 'Karbon – kladenské souvrství'),
      layer('H7', 30, 'SST', 'Pískovec hrubozrnný až slepencovitý, šedý.', 'R3', 'R3', 'Karbon – kladenské souvrství', 'W1'),
    ],
    water: [
      { id: 'HW1', depth: 13.2, kind: 'struck', date: '2026-09-03' },
      { id: 'HW2', depth: 9.6, kind: 'standing', date: '2026-09-07' },
    ],
    well: [
      { id: 'E1', from: 0, to: 12, kind: 'casing' },
      { id: 'E2', from: 12, to: 28, kind: 'screen' },
      { id: 'E3', from: 28, to: 30, kind: 'casing' },
      { id: 'E4', from: 0, to: 1, kind: 'cement' },
      { id: 'E5', from: 1, to: 10, kind: 'bentonite' },
      { id: 'E6', from: 10, to: 30, kind: 'gravel' },
    ],
    samples: [{ id: 'HS1', from: 20, to: 20.1, type: 'water', label: 'V1' }],
  });
}

const CODES = ['TOP', 'FILL', 'CL', 'SICL', 'SA', 'SAGR', 'GR', 'WR', 'SST', 'SH', 'LST', 'GRA'];
const WORDS = ('jíl písčitý hnědý šedý tuhý pevný vápnitý s úlomky břidlice pískovce valouny křemene '
  + 'do cm zvodnělý slabě středně silně zvětralý rozpukaný pukliny s povlaky limonitu').split(' ');

/** 500 layers over 200 m, each with a long description, plus records in every symbol column. */
export function fixtureStress(): Borehole {
  const layers: Layer[] = [];
  for (let i = 0; i < 500; i++) {
    const words: string[] = [];
    for (let k = 0; k < 30; k++) words.push(WORDS[(i * 7 + k * 3) % WORDS.length]);
    layers.push(layer(`X${i}`, Math.round((i + 1) * 0.4 * 100) / 100, CODES[i % CODES.length],
      words.join(' ') + '.', `F${i % 8}`, 'tuhá', `Souvrství ${Math.floor(i / 25)}`, `W${i % 5}`));
  }
  const b = borehole({
    id: 'X', name: 'X-500', elevation: 250, x: 1, y: 2, dateStart: '2026-01-05', layers,
    loggedBy: 'Jana Nováková',
  });
  for (let i = 0; i < 100; i++) {
    b.samples.push({ id: `XS${i}`, from: i * 2, to: i * 2 + 0.3, type: ['disturbed', 'undisturbed', 'core', 'water'][i % 4], label: `V${i}` });
    b.tests.push({ id: `XT${i}`, depth: i * 2 + 1, kind: 'SPT', value: (i * 13) % 60 });
    b.coreRuns.push({ id: `XC${i}`, from: i * 2, to: i * 2 + 2, recovery: 50 + (i % 50), rqd: i % 3 ? 30 + (i % 60) : null });
    b.remarks.push({ id: `XR${i}`, depth: i * 2 + 0.5, text: `Poznámka ${i}` });
  }
  b.water.push({ id: 'XW1', depth: 5, kind: 'struck', date: '' }, { id: 'XW2', depth: 4, kind: 'standing', date: '' });
  b.well.push({ id: 'XE1', from: 0, to: 100, kind: 'casing' }, { id: 'XE2', from: 100, to: 200, kind: 'screen' },
    { id: 'XE3', from: 0, to: 10, kind: 'cement' }, { id: 'XE4', from: 10, to: 200, kind: 'gravel' });
  return b;
}

/**
 * Samples at the foot of page 1 (it ends at 19.825 m under the default
 * options): four of every type at 19.675–19.725 m and ten at 19.525–19.625 m,
 * under two struck and two standing water levels.
 */
export function fixturePageFoot(): Borehole {
  const types = ['disturbed', 'undisturbed', 'core', 'water'];
  return borehole({
    id: 'PF', name: 'PF',
    layers: [layer('SA', 30, 'SA', 'Písek středně zrnitý, ulehlý.')],
    samples: [
      ...types.map((type, i) => ({ id: `F${i}`, from: 19.675, to: 19.725, type, label: `F${i + 1}` })),
      ...Array.from({ length: 10 }, (_, i) => ({ id: `B${i}`, from: 19.525 + i * 0.01, to: 19.625, type: types[i % 4], label: `B${i + 1}` })),
    ],
    water: ['struck', 'struck', 'standing', 'standing'].map((kind, i) => ({ id: `W${i}`, depth: 19.7 + i * 0.02, kind, date: '' })),
  });
}

/** Twenty layers of 1 mm above the end: CL to 1 m, then 1.001 … 1.020 m, then SA to 5 m. */
export function fixtureThinLayers(): Borehole {
  return borehole({
    id: 'TL', name: 'TL',
    layers: [
      layer('CL', 1, 'CL', 'Jíl písčitý, tuhý.'),
      ...Array.from({ length: 20 }, (_, i) => layer(`T${i + 1}`, Math.round((1.001 + i * 0.001) * 1000) / 1000, 'SA', `tenká vrstva ${i + 1}`)),
      layer('SA', 5, 'SA', 'Písek hlinitý, středně ulehlý, s valouny do 3 cm.'),
    ],
  });
}

/** Ten samples at 2.0–2.3 m, an eleventh (water) at 2.0 m, and four water levels at 0 m. */
export function fixtureCrowdedSamples(): Borehole {
  const types = ['disturbed', 'undisturbed', 'core', 'water'];
  return borehole({
    id: 'CS', name: 'CS',
    layers: [layer('CL', 6, 'CL', 'Jíl písčitý, tuhý.')],
    samples: [
      ...Array.from({ length: 10 }, (_, i) => ({ id: `V${i + 1}`, from: 2 + (i % 4) * 0.1, to: 2.3, type: types[i % 4], label: `V${i + 1}` })),
      { id: 'V11', from: 2, to: 2, type: 'water', label: 'V11' },
    ],
    water: ['struck', 'standing', 'struck', 'standing'].map((kind, i) => ({ id: `W${i}`, depth: 0, kind, date: '' })),
  });
}
