// The demonstration sites: two survey projects with three fully logged
// boreholes, built afresh (with new ids) on every call.
import {
  demoLayer,
  newBorehole,
  newId,
  newSite,
  type Borehole,
  type CoreRun,
  type InSituTest,
  type Remark,
  type Sample,
  type Site,
  type WaterLevel,
  type WellElement,
} from '../../records/records';

type HeaderValues = Partial<Omit<Borehole, 'id' | 'layers' | 'samples' | 'water' | 'tests' | 'coreRuns' | 'well' | 'remarks'>>;

function borehole(name: string, values: HeaderValues): Borehole {
  return Object.assign(newBorehole(name), values);
}

function site(name: string, values: Partial<Omit<Site, 'id' | 'boreholes'>>, boreholes: Borehole[]): Site {
  const s = Object.assign(newSite(name), values);
  s.boreholes = boreholes;
  return s;
}

const sample = (from: number, to: number, type: string, label: string): Sample => ({ id: newId(), from, to, type, label });
const water = (depth: number, kind: string, date: string): WaterLevel => ({ id: newId(), depth, kind, date });
const spt = (depth: number, value: number): InSituTest => ({ id: newId(), depth, kind: 'SPT', value });
const core = (from: number, to: number, recovery: number, rqd: number | null): CoreRun => ({
  id: newId(),
  from,
  to,
  recovery,
  rqd,
});
const wellPart = (from: number, to: number, kind: string): WellElement => ({ id: newId(), from, to, kind });
const remark = (depth: number, text: string): Remark => ({ id: newId(), depth, text });

function j1(): Borehole {
  const b = borehole('J-1', {
    purpose: 'Inženýrskogeologický průzkum',
    x: 1041278.6,
    y: 739512.3,
    elevation: 213.45,
    dateStart: '2026-10-12',
    dateEnd: '2026-10-13',
    method: 'Rotační jádrové, na sucho do 9,5 m',
    diameter: '156 / 133 mm',
    contractor: 'Korvel a.s.',
    driller: 'Pavel Kubíček',
    loggedBy: 'Mgr. Tereza Novotná',
    checkedBy: 'RNDr. Martin Sedláček',
  });
  b.layers = [
    demoLayer(0.3, 'TOP', 'Ornice hnědočerná, humózní, s kořínky.', '', '', 'Holocén'),
    demoLayer(
      1.6,
      'FILL',
      'Navážka hlinitopísčitá, tmavě hnědá, s úlomky cihel, betonu a škváry do 8 cm, středně ulehlá.',
      'Y',
      'středně ulehlá',
      'Antropogen',
    ),
    demoLayer(
      4.2,
      'SICL',
      'Hlína sprašová, světle hnědá až okrová, vápnitá, s drobnými konkrecemi CaCO₃, slabě písčitá.',
      'F6 CL',
      'tuhá',
      'Kvartér – pleistocén, eolický',
    ),
    demoLayer(
      7.8,
      'SAGR',
      'Štěrk písčitý, šedohnědý, valouny křemene a břidlic do 6 cm, dobře opracované, od 5,4 m zvodnělý.',
      'G3 G-F',
      'středně ulehlý',
      'Kvartér – fluviální terasa',
    ),
    demoLayer(
      9.5,
      'WR',
      'Eluvium břidlice: jíl písčitý s úlomky břidlice, rezavě hnědý, úlomky rozpadavé v prstech.',
      'F4 CS',
      'pevná',
      'Ordovik – eluvium',
      'W4',
    ),
    demoLayer(
      15,
      'SH',
      'Břidlice jílovitá, tmavě šedá, slabě zvětralá, deskovitě rozpadavá, pukliny s limonitickými povlaky, odklon puklin 30–40°.',
      'R4',
      'R4',
      'Ordovik – libeňské souvrství',
      'W2',
    ),
  ];
  b.samples = [
    sample(1, 1.2, 'disturbed', 'A1'),
    sample(2.5, 2.8, 'undisturbed', 'B1'),
    sample(5, 5.3, 'disturbed', 'A2'),
    sample(6, 6.1, 'water', 'V1'),
    sample(11, 11.4, 'core', 'J1'),
  ];
  b.water = [water(5.4, 'struck', '2026-10-12'), water(4.9, 'standing', '2026-10-14')];
  b.tests = [spt(2, 9), spt(3.5, 12), spt(5, 22), spt(6.5, 28), spt(8, 35), spt(9, 50)];
  b.coreRuns = [core(9.5, 11, 85, 40), core(11, 12.5, 92, 55), core(12.5, 14, 96, 70), core(14, 15, 100, 78)];
  b.remarks = [remark(5.4, 'Přítok vody, ustálení za 24 h'), remark(9.5, 'Od 9,5 m vrtáno s výplachem')];
  return b;
}

function j2(): Borehole {
  const b = borehole('J-2', {
    purpose: 'Inženýrskogeologický průzkum',
    x: 1041301.2,
    y: 739488.9,
    elevation: 213.92,
    dateStart: '2026-10-14',
    dateEnd: '2026-10-14',
    method: 'Rotační jádrové',
    diameter: '133 mm',
    contractor: '',
    driller: 'Pavel Kubíček',
    loggedBy: 'Mgr. Tereza Novotná',
  });
  b.layers = [
    demoLayer(1.1, 'FILL', 'Navážka štěrkovitá, šedá, s úlomky asfaltu.', 'Y', 'ulehlá', 'Antropogen'),
    demoLayer(3.6, 'SICL', 'Hlína sprašová, hnědá, vápnitá.', 'F6 CL', 'tuhá až pevná', 'Kvartér – pleistocén'),
    demoLayer(6.9, 'SAGR', 'Štěrk písčitý, šedý, valouny do 5 cm.', 'G3 G-F', 'ulehlý', 'Kvartér – fluviální'),
    demoLayer(10, 'SH', 'Břidlice jílovitá, tmavě šedá, navětralá.', 'R4', 'R4', 'Ordovik', 'W3'),
  ];
  b.water = [water(5.9, 'struck', '2026-10-14')];
  return b;
}

function hv1(): Borehole {
  const b = borehole('HV-1', {
    purpose: 'Monitorovací hydrogeologický vrt',
    x: 1030544,
    y: 765120.5,
    elevation: 372.1,
    dateStart: '2026-09-02',
    dateEnd: '2026-09-04',
    method: 'Rotační s výplachem',
    diameter: '216 mm, výstroj PVC 125 mm',
    contractor: 'Duvnal s.r.o.',
    driller: 'Jiří Vondrášek',
    loggedBy: 'Ing. Kateřina Holubová',
  });
  const carboniferous = 'Karbon – kladenské souvrství';
  b.layers = [
    demoLayer(0.8, 'FILL', 'Navážka hlinitá s úlomky hlušiny.', 'Y', '', 'Antropogen'),
    demoLayer(3, 'SICL', 'Hlína deluviální, hnědá, s úlomky pískovce.', 'F3 MS', 'tuhá', 'Kvartér – deluvium'),
    demoLayer(5.5, 'CL', 'Jíl šedozelený, vysoce plastický, s úlomky pískovce.', 'F8 CH', 'pevná', 'Karbon – eluvium', 'W5'),
    demoLayer(18, 'SST', 'Pískovec arkózový, šedobílý, středně zrnitý, rozpukaný, pukliny zvodnělé.', 'R3', 'R3', carboniferous, 'W2'),
    demoLayer(22, 'CLST', 'Jílovec šedý, prachovitý, s otisky flóry.', 'R5', 'R5', carboniferous, 'W1'),
    demoLayer(22.6, 'COAL', 'Uhlí černé, lesklé, rozpadavé.', '', '', carboniferous),
    demoLayer(30, 'SST', 'Pískovec hrubozrnný až slepencovitý, šedý.', 'R3', 'R3', carboniferous, 'W1'),
  ];
  b.water = [water(13.2, 'struck', '2026-09-03'), water(9.6, 'standing', '2026-09-07')];
  b.well = [
    wellPart(0, 12, 'casing'),
    wellPart(12, 28, 'screen'),
    wellPart(28, 30, 'casing'),
    wellPart(0, 1, 'cement'),
    wellPart(1, 10, 'bentonite'),
    wellPart(10, 30, 'gravel'),
  ];
  b.samples = [sample(20, 20.1, 'water', 'V1')];
  return b;
}

/** The demonstration sites, built afresh with new ids on every call. */
export function demoSites(): Site[] {
  return [
    site(
      'Bytový dům Libeň',
      {
        code: '2026-041',
        client: 'Brandel s.r.o.',
        locality: 'Praha 9 – Libeň',
        notes: 'Průzkum pro založení 6podlažního objektu.',
      },
      [j1(), j2()],
    ),
    site('Monitoring skládky Kladno', { code: '2026-033', client: 'Město Kladno', locality: 'Kladno – Dubí' }, [hv1()]),
  ];
}
