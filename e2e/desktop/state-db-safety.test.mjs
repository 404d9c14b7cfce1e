// The database file keeps the user's work in the real program, started as a
// user starts it (no driver: the file dialogs and the print dialog are the
// real ones), driven with X input under a window manager:
// - a dialog that listed the database's folder, then an outside reader,
//   cost no later save;
// - a second window on the same file is refused and writes nothing;
// - closing the window right after the last key (Alt+F4, the title-bar
//   button) saves every typed character first;
// - a file that cannot be written stops the start;
// - print to file onto the database is refused, and the file goes on saving;
// - after a close and after SIGTERM the file alone (no -wal) holds the last
//   edit; the private print-font folders go.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { STRALO_BIN, holdWriteLock, makeTempDir, pressKeys, xdotool } from './driver.mjs';

const CMD = process.env.STRALO_CMD_BIN ?? fileURLToPath(new URL('../../build/stralo-cmd', import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Places in the 1500 × 950 window, relative to its top-left corner.
const DATA_MENU = [1407, 22];
const MENU_EXPORT_SITE = [1265, 62];
const MENU_EXPORT_ALL = [1255, 94];
const MENU_IMPORT = [1266, 125];
const LAYER_DESCRIPTION = [1300, 530];
// The print dialog's "File" button (output file of "Print to File").
const PRINT_FILE_BUTTON = [146, 296];

/** The storage commands through the command-line driver, one fresh process per call. */
function cmd(db, requests) {
  const input = requests.map((r) => JSON.stringify(r)).join('\n') + '\n';
  const out = execFileSync(CMD, { input, env: { ...process.env, STRALO_DB: db }, encoding: 'utf8' });
  return out
    .trim()
    .split('\n')
    .map((line) => {
      const answer = JSON.parse(line);
      if ('err' in answer) throw new Error(answer.err);
      return answer.ok;
    });
}

const j1 = (db) =>
  cmd(db, [{ cmd: 'db_load_all', args: {} }])[0]
    .flatMap((s) => s.boreholes)
    .find((b) => b.name === 'J-1');

async function waitFor(what, check, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    let last;
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > deadline) throw new Error(`timed out: ${what} (${last})`);
    await sleep(100);
  }
}

function programEnv(dir, db) {
  return {
    ...process.env,
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
    HOME: dir,
    XDG_CONFIG_HOME: join(dir, 'config'),
    XDG_DATA_HOME: join(dir, 'data'),
    XDG_CACHE_HOME: join(dir, 'cache'),
    XDG_STATE_HOME: join(dir, 'state'),
    STRALO_DB: db,
  };
}

/** Starts the program in `dir` (the dialogs open there), optionally through a prefix such as setpriv. */
function launch(dir, db, { prefix = [], env = {} } = {}) {
  const [file, ...args] = [...prefix, STRALO_BIN];
  const child = spawn(file, args, { cwd: dir, env: { ...programEnv(dir, db), ...env } });
  const run = { child, stderr: '', code: undefined };
  child.stderr.on('data', (d) => (run.stderr += d));
  child.stdout.resume();
  run.ended = new Promise((resolve) =>
    child.on('exit', (code, signal) => {
      run.code = code ?? signal;
      resolve(run.code);
    }),
  );
  return run;
}

/** The program's exit code, once it has ended (within 15 s). */
const exitCode = (run) =>
  Promise.race([run.ended, sleep(15_000).then(() => Promise.reject(new Error('the program did not end')))]);

const visibleWindows = (pid) => {
  try {
    return xdotool('search', '--onlyvisible', '--pid', String(pid)).split('\n').filter(Boolean);
  } catch {
    return [];
  }
};

/** The program's window of at least 1000 pixels width (the main window). */
async function mainWindow(run) {
  return waitFor('the main window', () =>
    visibleWindows(run.child.pid).find((id) => {
      const g = /Geometry: (\d+)x/.exec(xdotool('getwindowgeometry', id));
      return g && Number(g[1]) >= 1000;
    }),
  );
}

/** The top-left corner of a window's contents on the screen. */
function origin(id) {
  const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  return [Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)[1]), Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)[1])];
}

function keys(win, ...combos) {
  xdotool('windowfocus', '--sync', win);
  pressKeys(combos);
}

function clickAt(win, [x, y]) {
  xdotool('mousemove', '--window', win, '--sync', String(x), String(y));
  xdotool('click', '1');
}

/** A window of the program other than `known`, once it shows. */
const newWindow = (run, known) => waitFor('a dialog window', () => visibleWindows(run.child.pid).find((id) => !known.includes(id)));

async function untilGone(id) {
  await waitFor('the dialog to close', () => {
    try {
      return !/IsViewable/.test(execFileSync('xwininfo', ['-id', id], { encoding: 'utf8', stdio: 'pipe' }));
    } catch {
      return true; // destroyed
    }
  });
}

/** The program's error box: a visible window narrower than the main window. */
const errorBox = (run) =>
  waitFor(
    'the error box',
    () =>
      visibleWindows(run.child.pid).find((id) => {
        const g = /Geometry: (\d+)x/.exec(xdotool('getwindowgeometry', id));
        return g && Number(g[1]) < 1000;
      }),
    30_000,
  );

let openbox;
const dirs = [];
const runs = [];

before(async () => {
  // Alt+F4 and the title-bar buttons are the window manager's.
  openbox = spawn('openbox', [], { stdio: 'ignore' });
  await sleep(500);
});

after(async () => {
  for (const run of runs) if (run.code === undefined) run.child.kill('SIGKILL');
  openbox?.kill();
  for (const dir of dirs) rmSync(dir, { recursive: true, force: true });
});

function freshDir() {
  const dir = makeTempDir('stralo-dbsafety-');
  dirs.push(dir);
  return dir;
}

function start(dir, db, options) {
  const run = launch(dir, db, options);
  runs.push(run);
  return run;
}

/** First start on a new file: the demonstration data saved, J-1 opened through the quick search. */
async function startWithJ1(dir, db) {
  const run = start(dir, db);
  const win = await mainWindow(run);
  await waitFor('the demonstration data in the file', () => existsSync(db) && j1(db), 30_000);
  await sleep(500); // the page's keys are live once the first pass has run
  keys(win, 'ctrl+k');
  await sleep(400);
  xdotool('type', '--delay', '60', 'J-1');
  await sleep(400);
  keys(win, 'Return');
  const id = j1(db).id;
  await waitFor('J-1 open in a tab', () => cmd(db, [{ cmd: 'db_get_setting', args: { key: 'session' } }])[0]?.includes(`"active":"${id}"`));
  return { run, win };
}

/**
 * Types `text` (letters and spaces) at the end of the selected layer's
 * description and closes the window with `closeLines`, all in one xdotool
 * script: the close follows the last key after 40 ms, well inside the
 * autosave delay.
 */
function typeThenClose(win, dir, text, closeLines) {
  clickAt(win, LAYER_DESCRIPTION);
  keys(win, 'ctrl+End');
  const syms = [...text].map((c) => (c === ' ' ? 'space' : c)).join(' ');
  const script = join(dir, 'type-then-close.xdo');
  writeFileSync(script, [`key --delay 40 ${syms}`, 'sleep 0.04', ...closeLines, ''].join('\n'));
  xdotool(script);
}

test('a dialog that listed the database folder, then an outside reader, cost no later save', { timeout: 150_000 }, async () => {
  const dir = freshDir();
  const db = join(dir, 'stralo.db');
  const { run, win } = await startWithJ1(dir, db);
  const layers0 = j1(db).layers.length;

  const printFileChooser = async () => {
    keys(win, 'ctrl+p');
    const print = await waitFor('the print dialog', () => xdotool('search', '--onlyvisible', '--name', '^Print$').split('\n')[0]);
    await sleep(500);
    keys(print, 'Down');
    await sleep(300);
    clickAt(print, PRINT_FILE_BUTTON);
    return print;
  };
  const dialogs = [
    ['SVG export', async () => keys(win, 'ctrl+e')],
    ['export all', async () => { clickAt(win, DATA_MENU); await sleep(400); clickAt(win, MENU_EXPORT_ALL); }],
    ['export site', async () => { clickAt(win, DATA_MENU); await sleep(400); clickAt(win, MENU_EXPORT_SITE); }],
    ['import', async () => { clickAt(win, DATA_MENU); await sleep(400); clickAt(win, MENU_IMPORT); }],
    ['print to file folder', printFileChooser],
  ];
  for (const [i, [name, open]] of dialogs.entries()) {
    const known = visibleWindows(run.child.pid);
    const extra = await open();
    const dialog = await newWindow(run, [...known, ...(extra ? [extra] : [])]);
    await sleep(1200); // the folder is listed and its files' types guessed
    keys(dialog, 'Escape');
    await untilGone(dialog);
    if (extra) {
      keys(extra, 'Escape');
      await untilGone(extra);
    }
    cmd(db, [{ cmd: 'db_load_all', args: {} }]);
    await sleep(300);
    keys(win, 'ctrl+Return');
    await waitFor(`the layer added after the ${name} dialog in the file`, () => j1(db).layers.length === layers0 + i + 1);
    assert.ok(existsSync(`${db}-wal`), `the log is still there after the ${name} dialog`);
  }

  // A second window on the same file: refused with a box, exit code 1, nothing written.
  const before = statSync(db).mtimeMs;
  const second = start(dir, db);
  const box = await errorBox(second);
  keys(box, 'Return');
  assert.equal(await exitCode(second), 1);
  assert.match(second.stderr, new RegExp(`Databáze ${db.replace(/[.]/g, '\\.')} je už otevřená v jiném okně programu Stralo\\.`));
  assert.equal(statSync(db).mtimeMs, before);
  // The first window goes on saving.
  keys(win, 'ctrl+Return');
  await waitFor('the first window saving after the second start', () => j1(db).layers.length === layers0 + dialogs.length + 1);

  // Closing with Alt+F4 right after the last key saves every character.
  const text = ' konec zkousky Alt';
  typeThenClose(win, dir, text, ['key alt+F4']);
  assert.equal(await exitCode(run), 0);
  const after = j1(db);
  assert.equal(after.layers.length, layers0 + dialogs.length + 1);
  assert.ok(after.layers.some((l) => l.description.endsWith(text)), 'the typed text is in the file');
});

test('a close whose save fails asks first; "Zpět" keeps the window, and the title-bar button right after the last key saves all', { timeout: 120_000 }, async () => {
  const dir = freshDir();
  const db = join(dir, 'stralo.db');
  const { run, win } = await startWithJ1(dir, db);

  // Another program holds the write lock: the save waits out the busy
  // timeout and fails, and the window asks before it closes.
  const release = await holdWriteLock(db);
  typeThenClose(win, dir, ' po zamku', ['key alt+F4']);
  const box = await errorBox(run);
  keys(box, 'Escape'); // "Zpět"
  await untilGone(box);
  await sleep(1000);
  assert.equal(run.code, undefined, 'the window stays after "Zpět"');
  await release();

  const [x, y] = origin(win);
  const text = ' konec zkousky krizek';
  // The close button sits at the right end of the title bar above the contents.
  typeThenClose(win, dir, text, [`mousemove ${x + 1500 - 11} ${y - 11}`, 'click 1']);
  assert.equal(await exitCode(run), 0);
  const saved = j1(db).layers.map((l) => l.description);
  assert.ok(saved.some((d) => d.endsWith(' po zamku' + text)), `both edits are in the file: ${saved.join(' | ')}`);
});

/** The file alone, as a user copies it after the program ended: no log beside it, and what the copy holds. */
function copyAlone(dir, db) {
  assert.ok(!existsSync(`${db}-wal`) && !existsSync(`${db}-shm`), 'no -wal or -shm is left beside the file');
  const copy = join(dir, 'copy', 'stralo.db');
  mkdirSync(join(dir, 'copy'), { recursive: true });
  copyFileSync(db, copy);
  assert.equal(cmd(copy, [{ cmd: 'db_info', args: {} }])[0].schemaVersion, 1);
  return j1(copy);
}

test('print to file onto the open database is refused with a box; the file stays whole, and after a close the file alone holds the next edit', { timeout: 120_000 }, async () => {
  const dir = freshDir();
  const db = join(dir, 'stralo.db');
  const { run, win } = await startWithJ1(dir, db);
  const layers0 = j1(db).layers.length;

  // "Print to File", the file named stralo.db in the program's folder (the
  // database), Replace, Print: the sheets of J-1, then the site overview,
  // which the web view prints itself (its dialog stays open for another file).
  for (const route of ['sheets', 'overview']) {
    if (route === 'overview') {
      keys(win, 'ctrl+w');
      await sleep(500);
    }
    keys(win, 'ctrl+p');
    const print = await waitFor('the print dialog', () => xdotool('search', '--onlyvisible', '--name', '^Print$').split('\n')[0]);
    await sleep(500);
    keys(print, 'Down');
    await sleep(300);
    const known = visibleWindows(run.child.pid);
    clickAt(print, PRINT_FILE_BUTTON);
    const chooser = await newWindow(run, known);
    await sleep(1000);
    keys(chooser, 'ctrl+a');
    xdotool('type', '--delay', '40', 'stralo.db');
    await sleep(300);
    keys(chooser, 'Return');
    await untilGone(chooser);
    keys(print, 'alt+p');
    const replace = await newWindow(run, [...known, print]);
    await sleep(500);
    keys(replace, 'Return'); // "Replace" is the default
    await untilGone(replace);
    const box = await newWindow(run, [...known, print]);
    await sleep(300);
    assert.equal(readFileSync(db).subarray(0, 15).toString(), 'SQLite format 3', `${route}: the database is not a PDF`);
    keys(box, 'Return');
    await untilGone(box);
    if (route === 'overview') {
      keys(print, 'Escape');
      await untilGone(print);
    }
  }
  keys(win, 'ctrl+k');
  await sleep(400);
  xdotool('type', '--delay', '60', 'J-1');
  await sleep(400);
  keys(win, 'Return');
  await sleep(800);
  // The window goes on saving into the same file, and a close leaves it whole and alone.
  keys(win, 'ctrl+Return');
  await waitFor('the layer added after the refused print in the file', () => j1(db).layers.length === layers0 + 1);
  keys(win, 'alt+F4');
  assert.equal(await exitCode(run), 0);
  assert.equal(copyAlone(dir, db).layers.length, layers0 + 1);
});

test('SIGTERM right after the last key saves it into the file alone; the private print-font folders go', { timeout: 120_000 }, async () => {
  const dir = freshDir();
  const db = join(dir, 'stralo.db');
  // The cache cannot hold the print fonts, so a print puts them into a private folder.
  const tmp = join(dir, 'tmp');
  mkdirSync(tmp);
  const dead = spawnSync('true').pid;
  const stale = join(tmp, `stralo-print-fonts-${dead}-a1b2c3`);
  const alive = join(tmp, `stralo-print-fonts-${process.pid}-d4e5f6`);
  for (const folder of [stale, alive]) mkdirSync(folder);
  const run = start(dir, db, { env: { TMPDIR: tmp, XDG_CACHE_HOME: '/dev/null/cache' } });
  const win = await mainWindow(run);
  await waitFor('the demonstration data in the file', () => existsSync(db) && j1(db), 30_000);
  assert.deepEqual([existsSync(stale), existsSync(alive)], [false, true], 'only the folder of a run that is gone is removed');
  await sleep(500);
  keys(win, 'ctrl+k');
  await sleep(400);
  xdotool('type', '--delay', '60', 'J-1');
  await sleep(400);
  keys(win, 'Return');
  await waitFor('J-1 open in a tab', () => cmd(db, [{ cmd: 'db_get_setting', args: { key: 'session' } }])[0]?.includes(`"active":"${j1(db).id}"`));

  // A print dialog opened and cancelled has put the fonts into this run's folder.
  keys(win, 'ctrl+p');
  const print = await waitFor('the print dialog', () => xdotool('search', '--onlyvisible', '--name', '^Print$').split('\n')[0]);
  await sleep(500);
  keys(print, 'Escape');
  await untilGone(print);
  const own = () => readdirSync(tmp).filter((n) => n.startsWith(`stralo-print-fonts-${run.child.pid}-`));
  assert.equal(own().length, 1);

  const text = ' konec pred signalem';
  typeThenClose(win, dir, text, []);
  run.child.kill('SIGTERM');
  assert.equal(await exitCode(run), 0);
  assert.ok(copyAlone(dir, db).layers.some((l) => l.description.endsWith(text)), 'the last key is in the file alone');
  assert.deepEqual(own(), [], "this run's font folder is gone");
});

// The table's cases differ in the file that cannot be written and in how
// the box goes: OK, or a signal (a session that ends, a service manager)
// while it is shown. Either way the start ends with the box's exit code and
// leaves the folder as it found it.
for (const [what, unwritable, ending] of [
  ['a database file', '', 'Return'],
  ['a write-ahead log beside a writable database file', '-wal', 'Return'],
  ['a shared-memory file beside a writable database file', '-shm', 'SIGTERM'],
]) {
  test(`${what} that cannot be written stops the start with a box; ${ending} ends it with exit code 1 and no file left`, { timeout: 60_000 }, async () => {
    // Root may write any file: the program runs as an unprivileged user.
    const dir = freshDir();
    chmodSync(dir, 0o777);
    const db = join(dir, 'stralo.db');
    cmd(db, [{ cmd: 'db_info', args: {} }]);
    chmodSync(db, 0o666);
    if (unwritable) writeFileSync(db + unwritable, '');
    chmodSync(db + unwritable, 0o444);
    for (const sub of ['config', 'data', 'cache', 'state']) {
      mkdirSync(join(dir, sub), { recursive: true });
      chmodSync(join(dir, sub), 0o777);
    }
    const env = {};
    if (process.env.XAUTHORITY) {
      env.XAUTHORITY = join(dir, 'Xauthority');
      copyFileSync(process.env.XAUTHORITY, env.XAUTHORITY);
      chmodSync(env.XAUTHORITY, 0o644);
    }
    const before = statSync(db).mtimeMs;
    const listing = () => readdirSync(dir).sort();
    const listed = listing();
    const run = start(dir, db, { prefix: ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'], env });
    const box = await errorBox(run);
    if (ending === 'Return') keys(box, 'Return');
    else run.child.kill(ending);
    assert.equal(await exitCode(run), 1);
    const named = (db + unwritable).replace(/[.]/g, '\\.');
    assert.match(run.stderr, new RegExp(`Databázi ${db.replace(/[.]/g, '\\.')} nelze otevřít: program nemá oprávnění k souboru databáze ${named} \\(Permission denied\\)`));
    assert.equal(statSync(db).mtimeMs, before);
    assert.deepEqual(listing(), listed, 'the refused start left no file behind');
  });
}

// An end with an edit that could not be saved says so by its exit code;
// the cases differ only in how the program is asked to end while another
// program holds the write lock.
for (const [how, end] of [
  ['"Zavřít bez uložení" in the box of a failed save', async (run, win, dir) => {
    typeThenClose(win, dir, ' bez ulozeni', ['key alt+F4']);
    const box = await errorBox(run);
    await sleep(500);
    // Two buttons share the bottom row: "Zavřít bez uložení" on the left.
    const size = /Width:\s+(\d+)[^]*Height:\s+(\d+)/.exec(execFileSync('xwininfo', ['-id', box], { encoding: 'utf8' }));
    clickAt(box, [Math.round(Number(size[1]) / 4), Number(size[2]) - 18]);
  }],
  ['SIGTERM', async (run, win, dir) => {
    typeThenClose(win, dir, ' bez ulozeni', []);
    run.child.kill('SIGTERM');
  }],
]) {
  test(`${how} while the file is locked ends the program without the edit and with exit code 1`, { timeout: 90_000 }, async () => {
    const dir = freshDir();
    const db = join(dir, 'stralo.db');
    const { run, win } = await startWithJ1(dir, db);
    const release = await holdWriteLock(db);
    try {
      await end(run, win, dir);
      assert.equal(await exitCode(run), 1);
    } finally {
      await release();
    }
    // The reason is the lock, or on a busy machine the wait's limit that ran out first.
    assert.match(run.stderr, /Poslední změny se nepodařilo uložit: (soubor databáze \S+ právě zamyká jiný program \(database is locked\)|ukládání neskončilo)/);
    assert.ok(!j1(db).layers.some((l) => l.description.endsWith(' bez ulozeni')), 'nothing was saved');
  });
}
