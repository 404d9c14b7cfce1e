// Data files the program cannot use: it says so at start-up and leaves the
// file exactly as it was, byte for byte.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { makeTempDir, runStralo, startStralo } from './driver.mjs';

const CMD = process.env.STRALO_CMD_BIN ?? resolve(fileURLToPath(new URL('../../build/stralo-cmd', import.meta.url)));
const dir = makeTempDir();
after(() => rmSync(dir, { recursive: true, force: true }));

/** A sound data file with one site and one borehole of forty layers. */
function soundFile(name) {
  const db = join(dir, name);
  const layers = Array.from({ length: 40 }, (_, i) => ({ id: `l${i}`, to: i + 1, lithology: 'CL', description: `Jíl ${i + 1}` }));
  const requests = [
    { cmd: 'db_save_site', args: { site: { id: 's1', name: 'Lokalita' }, position: 0 } },
    { cmd: 'db_save_borehole', args: { siteId: 's1', borehole: { id: 'b1', name: 'J-1', layers }, position: 0 } },
  ];
  const out = execFileSync(CMD, {
    input: requests.map((r) => JSON.stringify(r)).join('\n') + '\n',
    env: { ...process.env, STRALO_DB: db },
    encoding: 'utf8',
  });
  assert.ok(!out.includes('"err"'), out);
  // Fold the write-ahead log into the file, so the file alone holds the data.
  execFileSync('sqlite3', [db, 'PRAGMA wal_checkpoint(TRUNCATE);']);
  return db;
}

/** Overwrites the page of a table's root with noise. */
function damageTable(db, table) {
  const root = Number(execFileSync('sqlite3', [db, `SELECT rootpage FROM sqlite_master WHERE name = '${table}'`], { encoding: 'utf8' }));
  const size = Number(execFileSync('sqlite3', [db, 'PRAGMA page_size'], { encoding: 'utf8' }));
  const bytes = readFileSync(db);
  bytes.fill(0x55, (root - 1) * size, root * size);
  writeFileSync(db, bytes);
}

const exitCases = [
  {
    name: 'a plain text file named like the data file',
    make: () => {
      const db = join(dir, 'text-stralo.db');
      writeFileSync(db, 'Vrt J-1: 0,0–0,3 m ornice, 0,3–2,0 m hlína.\n');
      return db;
    },
    error: 'file is not a database',
  },
  {
    name: 'a data file whose first page is damaged',
    make: () => {
      const db = soundFile('first-page.db');
      const bytes = readFileSync(db);
      bytes.fill(0xde, 100, 4096);
      writeFileSync(db, bytes);
      return db;
    },
    error: 'database disk image is malformed',
  },
];

for (const c of exitCases) {
  test(`${c.name}: the start-up error, and the file untouched`, async () => {
    const db = c.make();
    const before = readFileSync(db);
    const r = await runStralo({ db, args: ['--automation'], timeoutMs: 20_000 });
    assert.equal(r.timedOut, false, 'the program ends by itself');
    assert.notEqual(r.code, 0);
    assert.ok(r.stderr.includes(`Databázi ${db} nelze otevřít: ${c.error}`), r.stderr);
    assert.ok(readFileSync(db).equals(before), 'the file is unchanged');
  });
}

test('a data file with a damaged table: the error screen, no save, the file untouched', async () => {
  const db = soundFile('table.db');
  damageTable(db, 'boreholes');
  const before = readFileSync(db);
  const app = await startStralo({ db });
  try {
    await app.waitFor(() => document.body.textContent.includes('Databázi se nepodařilo otevřít.'), { timeoutMs: 20_000 });
    const shown = await app.evaluate(() => document.querySelector('[role="alert"] pre')?.textContent ?? '');
    assert.match(shown, /malformed/);
    // No save pass follows a failed load, not even one asked for by Ctrl+P.
    await app.keys('\uE009', 'p');
    await new Promise((r) => setTimeout(r, 800));
    assert.equal(await app.evaluate(() => document.body.textContent.includes('Načítám') || document.querySelector('svg.log-page') !== null), false);
  } finally {
    await app.stop();
  }
  assert.ok(readFileSync(db).equals(before), 'the file is unchanged');
});
