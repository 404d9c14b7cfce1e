// A career's worth of data, written into a database file through stralo-cmd
// (the storage commands as the window program runs them): by default 100
// sites of 10 boreholes with 50 layers each. Ids are fixed, in UUID form, so
// two files made alike hold the same rows. Beside it, the file that a first
// start fills with the demonstration data, which the measurements compare with.
import { spawn } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { startStralo } from './driver.mjs';

export const STRALO_CMD_BIN =
  process.env.STRALO_CMD_BIN ?? resolve(dirname(fileURLToPath(import.meta.url)), '../../build/stralo-cmd');

const LITHOLOGIES = ['TOPSOIL', 'CLAY', 'SILT', 'SAND', 'GRAVEL', 'SANDSTONE'];

/** A UUID-form id (version 4 layout) made from a kind and counters. */
export function fixedId(kind, ...n) {
  const hex = n.map((x) => x.toString(16).padStart(4, '0')).join('').padStart(12, '0').slice(-12);
  return `${kind.toString(16).padStart(8, '0')}-0000-4000-8000-${hex}`;
}

export function bigSiteName(s) {
  return `Průzkum obchvatu ${s + 1}`;
}

/**
 * Borehole b of site s, with its layers, as the interface keeps it. With
 * `uniqueTexts` no layer description repeats in another borehole: texts
 * that repeat share storage in places and flatter memory figures.
 */
export function bigBorehole(s, b, layers = 50, { uniqueTexts = false } = {}) {
  return {
    id: fixedId(2, s, b),
    name: `J-${b + 1}`,
    purpose: 'inženýrskogeologický vrt',
    x: -742000 - s * 13.37 - b,
    y: -1043000.25 + b * 7.1,
    elevation: 312.45 + b * 0.1,
    dateStart: '2026-03-01',
    dateEnd: '2026-03-02',
    method: 'jádrové vrtání',
    diameter: '146 mm',
    inclination: 'svislý',
    contractor: 'Vrty Morava s.r.o.',
    driller: 'Novák',
    loggedBy: 'Dvořák',
    checkedBy: 'Svobodová',
    notes: '',
    layers: Array.from({ length: layers }, (_, l) => ({
      id: fixedId(3, s, b, l),
      to: Math.round((0.3 + l * 0.45) * 100) / 100,
      lithology: LITHOLOGIES[l % LITHOLOGIES.length],
      description: uniqueTexts
        ? `jíl prachovitý, šedohnědý, tuhé konzistence, s úlomky pískovce do 2 cm (lokalita ${s + 1}, vrt ${b + 1}, vrstva ${l + 1})`
        : `jíl prachovitý, šedohnědý, tuhé konzistence, s úlomky pískovce do 2 cm (${l + 1})`,
      classification: 'F6 CI',
      consistency: 'tuhá',
      weathering: 'R4',
      stratigraphy: 'kvartér',
    })),
    samples: [],
    water: [],
    tests: [],
    coreRuns: [],
    well: [],
    remarks: [],
  };
}

export function bigSite(s) {
  return {
    id: fixedId(1, s),
    code: `Z-2026/${s + 1}`,
    name: bigSiteName(s),
    client: 'Ředitelství silnic a dálnic',
    locality: 'Česká Třebová',
    coordSystem: 'S-JTSK',
    heightSystem: 'Bpv',
    notes: '',
    origin: 'local',
  };
}

/** The request lines that fill a database: sites × boreholes × layers, and "seeded". */
export function* bigDatabaseLines({ sites = 100, boreholes = 10, layers = 50, uniqueTexts = false } = {}) {
  for (let s = 0; s < sites; s++) {
    const site = bigSite(s);
    yield JSON.stringify({ cmd: 'db_save_site', args: { site, position: s } });
    for (let b = 0; b < boreholes; b++) {
      yield JSON.stringify({ cmd: 'db_save_borehole', args: { siteId: site.id, borehole: bigBorehole(s, b, layers, { uniqueTexts }), position: b } });
    }
  }
  yield JSON.stringify({ cmd: 'db_set_setting', args: { key: 'seeded', value: '2026-01-05T08:00:00.000Z' } });
}

/** Runs request lines against the file through stralo-cmd; resolves with their answers, rejects on the first error. */
export function runCommands(dbPath, lines) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(STRALO_CMD_BIN, [], { env: { ...process.env, STRALO_DB: dbPath }, stdio: ['pipe', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.setEncoding('utf8').on('data', (d) => (out += d));
    child.stderr.setEncoding('utf8').on('data', (d) => (err += d));
    child.on('error', reject);
    child.on('close', (code) => {
      if (code !== 0) return reject(new Error(`stralo-cmd ended with ${code}: ${err}`));
      const answers = out.split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));
      const failed = answers.find((a) => 'err' in a);
      if (failed) return reject(new Error(`stralo-cmd: ${failed.err}`));
      resolvePromise(answers.map((a) => a.ok));
    });
    for (const line of lines) child.stdin.write(`${line}\n`);
    child.stdin.end();
  });
}

/** Fills the file at dbPath (new or empty) with the big data set. */
export function writeBigDatabase(dbPath, shape = {}) {
  return runCommands(dbPath, bigDatabaseLines(shape));
}

/**
 * Fills the file at dbPath (new) with the demonstration data as a first
 * start of the program stores it: starts the window on it, waits for the
 * first save pass to have put the data into the file, and ends the program.
 * Its folder is the program's folder for that start.
 */
export async function writeDemoDatabase(dbPath) {
  const app = await startStralo({ db: dbPath, dir: dirname(dbPath) });
  try {
    await app.waitForDemoData();
    await app.waitForStoredDemoData();
  } finally {
    await app.stop();
  }
}
