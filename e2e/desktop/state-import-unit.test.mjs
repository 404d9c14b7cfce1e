// An import is one unit in the database file. The program is stopped by
// SIGTERM or SIGKILL at three moments of an import of 3,600 boreholes
// (early, half-way, once its last batch is in), and an import runs onto a
// full small disk: each time the file, read after the program has ended,
// passes the integrity check and holds every site of the import or none of
// them, beside the user's own sites. Importing the same file again then
// completes it, and the notice says what the file holds.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { bigBorehole, bigSite, fixedId, runCommands } from './bigDatabase.mjs';
import { childPids, exitCodeRecorder, makeTempDir, startStralo } from './driver.mjs';

const SITES = 300;
const BOREHOLES = 12;
const LAYERS = 10;
const TOTAL = SITES * BOREHOLES;
const OWN = 2;
// The ids of the imported records begin so; the user's own do not.
const IMPORTED = '000000a1-';
const LOAD_MS = 180_000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The exchange file: sites with boreholes whose layer texts never repeat. */
function writeExchange(path) {
  const sites = Array.from({ length: SITES }, (_, s) => ({
    ...bigSite(s),
    id: fixedId(0xa1, s),
    boreholes: Array.from({ length: BOREHOLES }, (_, b) => {
      const borehole = bigBorehole(s, b, LAYERS);
      borehole.id = fixedId(0xa2, s, b);
      borehole.layers.forEach((layer, l) => {
        layer.id = fixedId(0xa3, s, b, l);
        layer.description = `jíl prachovitý ${s}/${b}/${l}, šedohnědý, s úlomky pískovce do ${(s * 7 + b * 3 + l) % 97} mm`;
      });
      return borehole;
    }),
  }));
  writeFileSync(path, JSON.stringify({ app: 'Stralo', version: 2, sites }, null, 2));
}

/** The user's own data before the import: two sites of two boreholes, seeded. */
async function writeOwn(db) {
  const lines = [];
  for (let s = 0; s < OWN; s++) {
    const site = { ...bigSite(1000 + s), name: `Vlastní lokalita ${s + 1}` };
    lines.push(JSON.stringify({ cmd: 'db_save_site', args: { site, position: s } }));
    for (let b = 0; b < 2; b++) {
      lines.push(JSON.stringify({ cmd: 'db_save_borehole', args: { siteId: site.id, borehole: bigBorehole(1000 + s, b, 3), position: b } }));
    }
  }
  lines.push(JSON.stringify({ cmd: 'db_set_setting', args: { key: 'seeded', value: '2026-01-05T08:00:00.000Z' } }));
  await runCommands(db, lines);
}

/** What the file holds, read with sqlite3 after the program has ended. */
function fileState(db) {
  const q = (sql) => execFileSync('sqlite3', [db, sql], { encoding: 'utf8' }).trim();
  return {
    integrity: q('PRAGMA integrity_check'),
    own: Number(q(`SELECT count(*) FROM sites WHERE id NOT LIKE '${IMPORTED}%'`)),
    sites: Number(q(`SELECT count(*) FROM sites WHERE id LIKE '${IMPORTED}%'`)),
    boreholes: Number(q(`SELECT count(*) FROM boreholes WHERE site_id LIKE '${IMPORTED}%'`)),
    layers: Number(q(`SELECT count(*) FROM layers WHERE borehole_id IN (SELECT id FROM boreholes WHERE site_id LIKE '${IMPORTED}%')`)),
  };
}

const NONE = { integrity: 'ok', own: OWN, sites: 0, boreholes: 0, layers: 0 };
const ALL = { integrity: 'ok', own: OWN, sites: SITES, boreholes: TOTAL, layers: TOTAL * LAYERS };

function assertAllOrNone(state, what) {
  assert.ok(
    JSON.stringify(state) === JSON.stringify(NONE) || JSON.stringify(state) === JSON.stringify(ALL),
    `${what}: the file holds part of the import: ${JSON.stringify(state)}`,
  );
}

/** The program itself, started by the recorder's script under the driver. */
function programPid(app) {
  for (const wrapper of childPids(app.driver.pid, 'stralo-wrapper')) {
    const [pid] = childPids(wrapper, 'stralo');
    if (pid !== undefined) return pid;
  }
  throw new Error('the program is not running');
}

async function startImport(app, file) {
  // The site count, not a row: the overview draws only the rows in view, and
  // after a whole import the user's own sites stand below 300 imported ones.
  await app.waitFor(() => / z ([2-9]|\d\d+) lokalit/.test(document.querySelector('.count')?.textContent ?? ''), { timeoutMs: LOAD_MS });
  await app.setNextFileDialogAnswer(file);
  await app.clickText('button', 'Data ▾');
  await app.waitForElement('[role="menuitem"]');
  await app.clickText('[role="menuitem"]', 'Importovat lokality ze souboru…');
}

/** Waits until the progress note shows at least `n` boreholes stored; answers the count shown. */
function progressReaches(app, n) {
  // Made from text, so that the count travels to the page with the function.
  const shown = new Function(`const m = /Importuji… (\\d+) z (\\d+) vrtů/.exec(document.querySelector('.progress-note')?.textContent ?? '');
    return m && Number(m[1]) >= ${n} ? Number(m[1]) : null;`);
  return app.waitFor(shown, { timeoutMs: LOAD_MS, intervalMs: 10 });
}

/** Waits until the process has ended. */
async function ended(pid) {
  while (existsSync(`/proc/${pid}`)) await sleep(100);
}

/** Imports the file in a program started on `db`, closes it and answers the notice. */
async function importAgain(dir, db, file) {
  const app = await startStralo({ db, dir, keepDir: true });
  try {
    await startImport(app, file);
    const notice = await app.alertText({ timeoutMs: LOAD_MS });
    await app.acceptAlert();
    const pid = app.programPid();
    await app.closeWindow();
    await ended(pid);
    return notice;
  } finally {
    await app.stop();
  }
}

describe('an import stopped or refused half-way leaves all of it or none in the file', () => {
  const dir = makeTempDir('stralo-e2e-import-unit-');
  const file = join(dir, 'vrty.stralo.json');
  const base = join(dir, 'base.db');
  before(async () => {
    writeExchange(file);
    await writeOwn(base);
  });
  after(() => rmSync(dir, { recursive: true, force: true }));

  // The moments: boreholes stored as the progress note shows them.
  const moments = [
    ['early', 1],
    ['half-way', TOTAL / 2],
    ['at the last batch', TOTAL],
  ];
  for (const signal of ['SIGTERM', 'SIGKILL']) {
    for (const [moment, boreholes] of moments) {
      test(`${signal} ${moment}`, { timeout: 2 * LOAD_MS }, async (t) => {
        const runDir = join(dir, `${signal}-${boreholes}`);
        mkdirSync(runDir);
        const db = join(runDir, 'stralo.db');
        copyFileSync(base, db);
        const recorder = exitCodeRecorder(runDir);
        const app = await startStralo({ db, dir: runDir, binary: recorder.binary });
        try {
          await startImport(app, file);
          const seen = await progressReaches(app, boreholes);
          t.diagnostic(`signal sent at "Importuji… ${seen} z ${TOTAL} vrtů"`);
          const pid = programPid(app);
          process.kill(pid, signal);
          await ended(pid);
          const code = await recorder.exitCode();
          // SIGTERM ends the program in order: the log is folded into the file.
          // Its code is 1 when the save before the end did not finish in time
          // (a publish still running), never a death by the signal.
          if (signal === 'SIGTERM') {
            assert.match(code, /^[01]$/);
            assert.ok(!existsSync(`${db}-wal`), 'no write-ahead log is left');
          } else assert.equal(code, '137');
        } finally {
          await app.stop();
        }
        const stopped = fileState(db);
        assertAllOrNone(stopped, `${signal} ${moment}`);
        t.diagnostic(`the file holds ${stopped.sites === 0 ? 'none' : 'all'} of the import`);

        const notice = await importAgain(runDir, db, file);
        assert.equal(notice, stopped.sites === 0 ? `Importováno lokalit: ${SITES}.` : `Importováno lokalit: 0, přeskočeno (už existují): ${SITES}.`);
        assert.deepEqual(fileState(db), ALL);
      });
    }
  }

  test('onto a full small disk: the failure notice, and none of it in the file', { timeout: 3 * LOAD_MS }, async () => {
    const mount = join(dir, 'small');
    mkdirSync(mount);
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=3m', 'tmpfs', mount]);
    try {
      const db = join(mount, 'stralo.db');
      copyFileSync(base, db);
      const runDir = join(dir, 'full-disk');
      mkdirSync(runDir);
      const app = await startStralo({ db, dir: runDir, keepDir: true });
      try {
        await startImport(app, file);
        assert.match(await app.alertText({ timeoutMs: LOAD_MS }), /^Soubor se nepodařilo načíst: na disku není místo pro soubor databáze .*\(database or disk is full\)$/);
        await app.acceptAlert();
        // The list shows the user's sites alone, as the file holds them.
        await app.waitFor(new Function(`return document.body.textContent.includes('${OWN} z ${OWN} lokalit');`), { timeoutMs: LOAD_MS });
        const pid = app.programPid();
        await app.closeWindow();
        await ended(pid);
      } finally {
        await app.stop();
      }
      assert.deepEqual(fileState(db), NONE);

      // With room on the disk the same file goes in whole.
      execFileSync('mount', ['-o', 'remount,size=128m', mount]);
      assert.equal(await importAgain(runDir, db, file), `Importováno lokalit: ${SITES}.`);
      assert.deepEqual(fileState(db), ALL);
    } finally {
      await sleep(200);
      execFileSync('umount', ['-l', mount]);
    }
  });
});
