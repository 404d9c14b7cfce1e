// Whole-project operations on a career's data in the desktop window, under
// Xvfb: 300 and 1,000 sites of 10 boreholes with 50 layers each (written
// through stralo-cmd; no layer description repeats in another borehole),
// and the quick search beside the demonstration data:
//   - quick search (3,000 boreholes): ten real X keys (5 a second) typed
//     into the field that Ctrl+K opens, key to second frame (median of the
//     runs' keys), and PSS of the three processes 2 s after the last key
//     against before Ctrl+K, and 2 s after Ctrl+K, before the first key;
//   - "Exportovat vše do souboru…": the longest time without a frame from
//     the menu click until 2 s after the file is in place, PSS before, the
//     peak while it is written (sampled every 50 ms), 2 s and 10 s after;
//   - import of that file into a database that holds nothing: the longest
//     time without a frame while it is stored (from the menu click until the
//     first imported site is drawn) and while it is shown (from then until
//     the message), the time to the message, the boreholes in the file when
//     the message showed, the peak PSS from the click until 2 s after the
//     message, and PSS 2 s after, against the same data loaded at start;
//   - "Smazat lokalitu" of the first site (10 boreholes): from OK in the
//     question to the next frame, from the click until the save pass that
//     follows has the deletion in the file (sqlite3 asked every 50 ms), and
//     the longest time without a frame from OK until 2 s after that.
// Run by scripts/bench. BIG_EXCHANGE_PARTS (e.g. "export,import,delete")
// runs a part of it, BIG_EXCHANGE_SITES (e.g. "1000") some of the sizes,
// BIG_EXCHANGE_IMPORT_RUNS how many times the import runs (3).
import { existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

import { runCommands, writeBigDatabase, writeDemoDatabase } from '../e2e/desktop/bigDatabase.mjs';
import { makeTempDir, startStralo, xdotool } from '../e2e/desktop/driver.mjs';
import { childPid, programPss, WEB_PROCESS } from './desktopStart.mjs';
import { line, median } from './figures.mjs';
import { installKeyProbe, keySamples, figuresOf, sendKeys } from './keyTiming.mjs';

const PARTS = new Set((process.env.BIG_EXCHANGE_PARTS ?? 'search,export,import,delete').split(','));
const SIZES = (process.env.BIG_EXCHANGE_SITES ?? '300,1000').split(',').map(Number);
const SEARCH_RUNS = 3;
const IMPORT_RUNS = Number(process.env.BIG_EXCHANGE_IMPORT_RUNS ?? 3);
const KEYS = ['s', 't', 'e', 'r', 'k', 'space', 's', 'e', 'd', 'y'];
const SETTLE_MS = 2000;
// Memory handed back after an export is judged this long after it.
const EXPORT_SETTLE_MS = 10_000;
// After the start, until its own garbage has been collected and handed back,
// so that "before" is the program at rest.
const START_SETTLE_MS = 5000;
const LOAD_MS = 600_000;
const REST_MIB = 3;
const REST_SAMPLES = 3;
const PSS_EVERY_MS = 50;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const thousands = (n) => n.toLocaleString('en-US');

// Made from text, so that the name travels to the page with the function.
const overviewShowing = (name) =>
  new Function(`const f = [...document.querySelectorAll('section[aria-label="Lokality"] input')][0];
    return !!f && !f.disabled && document.body.textContent.includes(${JSON.stringify(name)});`);

async function started(dir, name) {
  const app = await startStralo({ db: join(dir, 'stralo.db'), dir });
  await app.waitFor(overviewShowing(name), { timeoutMs: LOAD_MS });
  await sleep(START_SETTLE_MS);
  await atRest(app.programPid());
  return app;
}

/**
 * Waits until the program's PSS has stayed within REST_MIB for REST_SAMPLES
 * seconds: a large start goes on reading the boreholes' lists while the
 * window is idle, and memory measured before that has ended is no "before".
 */
async function atRest(pid) {
  const until = Date.now() + LOAD_MS;
  let last = programPss(pid);
  for (let steady = 0; steady < REST_SAMPLES && Date.now() < until; ) {
    await sleep(1000);
    const now = programPss(pid);
    steady = Math.abs(now - last) < REST_MIB ? steady + 1 : 0;
    last = now;
  }
}

/**
 * Notes every gap between animation frames from `framesOn` to `framesOff`
 * (page clock), the first frame at which the overview counts a site, and
 * the page's notices, which the desktop window shows without waiting for
 * their box.
 */
async function installFrameProbe(app) {
  await app.evaluate(() => {
    window.__frames = { gaps: [], last: 0, on: false, sitesShownAt: 0 };
    const tick = (t) => {
      const f = window.__frames;
      if (f.on) {
        if (f.last) f.gaps.push([f.last, t]);
        f.last = t;
        if (!f.sitesShownAt && /^\s*[1-9]/.test(document.querySelector('.count')?.textContent ?? '')) f.sitesShownAt = t;
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    window.__alerts = [];
    window.alert = (text) => window.__alerts.push({ text: String(text), at: performance.now() });
    return true;
  });
}
const framesOn = (app) =>
  app.evaluate(() => Object.assign(window.__frames, { on: true, gaps: [], last: 0, sitesShownAt: 0 }) && performance.now());
/** The gaps noted since `framesOn`, as [start, end] on the page's clock, and the first frame with a site. */
const framesOff = (app) =>
  app.evaluate(() => {
    const f = window.__frames;
    f.on = false;
    return { gaps: f.gaps, sitesShownAt: f.sitesShownAt };
  });
/** The longest gap that ends within [from, to). */
const longestGap = (gaps, from = -Infinity, to = Infinity) =>
  gaps.filter(([, end]) => end >= from && end < to).reduce((m, [start, end]) => Math.max(m, end - start), 0);
/** The longest gaps, for the log: where the time went. */
const logGaps = (label, gaps, origin) =>
  console.error(
    `${label}: longest gaps (start after origin, length, ms):`,
    [...gaps]
      .sort((a, b) => b[1] - b[0] - (a[1] - a[0]))
      .slice(0, 8)
      .map(([s, e]) => `${(s - origin).toFixed(0)}+${(e - s).toFixed(0)}`)
      .join(' '),
  );

/** PSS in MiB of one process (0 for none). */
const pssOf = (p) => (p === null ? 0 : Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'))?.[1] ?? 0) / 1024);

/** PSS in MiB of the program and of its web process, for the log. */
function pssApart(pid) {
  return `host ${pssOf(pid).toFixed(0)}, web ${pssOf(childPid(pid, WEB_PROCESS)).toFixed(0)} MiB`;
}

/** The highest PSS of the program and of its web process, each on its own, for the log. */
class PeaksApart {
  constructor(pid) {
    this.pid = pid;
    this.host = 0;
    this.web = 0;
  }
  sample() {
    this.host = Math.max(this.host, pssOf(this.pid));
    this.web = Math.max(this.web, pssOf(childPid(this.pid, WEB_PROCESS)));
  }
  toString() {
    return `host ${this.host.toFixed(0)}, web ${this.web.toFixed(0)} MiB`;
  }
}

async function dataMenuItem(app, item) {
  await app.clickText('button', 'Data ▾');
  await app.waitForElement('[role="menuitem"]');
  const on = await framesOn(app);
  await app.clickText('[role="menuitem"]', item);
  return on;
}

async function search(dir, name) {
  const samples = [];
  const grown = [];
  for (let i = 0; i < SEARCH_RUNS; i++) {
    const app = await started(dir, name);
    try {
      const pid = app.programPid();
      await installKeyProbe(app);
      const closed = programPss(pid);
      const win = await app.windowId();
      xdotool('windowfocus', '--sync', win);
      xdotool('key', '--window', win, 'ctrl+k');
      await app.waitFor(() => document.activeElement?.id === 'palette-input');
      await sleep(SETTLE_MS);
      const open = programPss(pid);
      samples.push(await keySamples(app, await sendKeys(app, KEYS, 5)));
      await sleep(SETTLE_MS);
      const after = programPss(pid);
      grown.push({ byOpening: open - closed, byKeys: after - open, all: after - closed });
    } finally {
      await app.stop();
    }
  }
  const m = (key) => median(grown.map((g) => g[key]));
  return { frame2: figuresOf(...samples).frame2.median, byOpening: m('byOpening'), byKeys: m('byKeys'), all: m('all') };
}

async function exportAll(dir, name, file) {
  const app = await started(dir, name);
  try {
    const pid = app.programPid();
    await installFrameProbe(app);
    await app.setNextFileDialogAnswer(file);
    const before = programPss(pid);
    console.error(`export: before: ${pssApart(pid)}`);
    let peak = before;
    const clicked = Date.now();
    await dataMenuItem(app, 'Exportovat vše do souboru…');
    // The file takes its name only once it is complete.
    while (!existsSync(file)) {
      peak = Math.max(peak, programPss(pid));
      if (Date.now() - clicked > LOAD_MS) throw new Error('the export did not end');
      await sleep(PSS_EVERY_MS);
    }
    const took = Date.now() - clicked;
    await sleep(SETTLE_MS);
    const { gaps } = await framesOff(app);
    const after2 = programPss(pid);
    await sleep(EXPORT_SETTLE_MS - SETTLE_MS);
    console.error(`export: 10 s after: ${pssApart(pid)}`);
    return { gap: longestGap(gaps), before, peak, after2, after10: programPss(pid), took };
  } finally {
    await app.stop();
  }
}

async function importInto(dir, file) {
  const db = join(dir, 'stralo.db');
  await runCommands(db, [JSON.stringify({ cmd: 'db_set_setting', args: { key: 'seeded', value: '2026-01-05T08:00:00.000Z' } })]);
  const app = await started(dir, '0 z 0 lokalit');
  try {
    const pid = app.programPid();
    await installFrameProbe(app);
    await app.setNextFileDialogAnswer(file);
    let peak = programPss(pid);
    const peaks = new PeaksApart(pid);
    const clicked = Date.now();
    const on = await dataMenuItem(app, 'Importovat lokality ze souboru…');
    let alert;
    while (!(alert = await app.evaluate(() => window.__alerts[0] ?? null))) {
      peak = Math.max(peak, programPss(pid));
      peaks.sample();
      if (Date.now() - clicked > LOAD_MS) throw new Error('the import did not end');
      await sleep(PSS_EVERY_MS);
    }
    // Imported boreholes count as saved: no later pass writes them.
    const inFile = Number(execFileSync('sqlite3', [db, 'SELECT count(*) FROM boreholes'], { encoding: 'utf8' }).trim());
    for (const until = Date.now() + SETTLE_MS; Date.now() < until; await sleep(PSS_EVERY_MS)) {
      peak = Math.max(peak, programPss(pid));
      peaks.sample();
    }
    console.error(`import: peaks: ${peaks}; 2 s after: ${pssApart(pid)}`);
    const { gaps, sitesShownAt } = await framesOff(app);
    logGaps('import', gaps, on);
    const shownFrom = sitesShownAt || alert.at;
    return {
      storeGap: longestGap(gaps, -Infinity, shownFrom),
      showGap: longestGap(gaps, shownFrom, alert.at),
      stored: shownFrom - on,
      message: alert.at - on,
      text: alert.text,
      inFile,
      peak,
      after: programPss(pid),
    };
  } finally {
    await app.stop();
  }
}

async function loadedPss(dir, name) {
  const app = await started(dir, name);
  try {
    console.error(`loaded at start: ${pssApart(app.programPid())}`);
    return programPss(app.programPid());
  } finally {
    await app.stop();
  }
}

const sitesInFile = (db) => Number(execFileSync('sqlite3', [db, 'SELECT count(*) FROM sites'], { encoding: 'utf8' }).trim());

/**
 * Deletes the first site of the list (the one selected at start), answering
 * OK at once, and waits for the save pass that follows: it writes the later
 * sites' new positions and then the deletion, so the file holds one site
 * less once the pass is through.
 */
async function deleteFirstSite(dir, name, sites) {
  const db = join(dir, 'stralo.db');
  const app = await started(dir, name);
  try {
    await installFrameProbe(app);
    await app.evaluate(() => {
      window.confirm = () => {
        window.__okAt = performance.now();
        return Promise.resolve(true);
      };
      return true;
    });
    const on = await framesOn(app);
    const clicked = Date.now();
    await app.clickText('button', 'Smazat lokalitu');
    await app.waitFor(() => window.__okAt !== undefined);
    while (sitesInFile(db) !== sites - 1) {
      if (Date.now() - clicked > LOAD_MS) throw new Error('the deletion did not reach the file');
      await sleep(PSS_EVERY_MS);
    }
    const inFile = Date.now() - clicked;
    await sleep(SETTLE_MS);
    const { gaps } = await framesOff(app);
    const ok = await app.evaluate(() => window.__okAt);
    logGaps('delete', gaps, on);
    const next = gaps.find(([, end]) => end >= ok);
    return { toFrame: next ? next[1] - ok : NaN, gap: longestGap(gaps, ok), inFile };
  } finally {
    await app.stop();
  }
}

async function searchPart() {
  const demoDir = makeTempDir('stralo-bench-x-demo-');
  const hugeDir = makeTempDir('stralo-bench-x-3000-');
  try {
    await writeDemoDatabase(join(demoDir, 'stralo.db'));
    await writeBigDatabase(join(hugeDir, 'stralo.db'), { sites: 300, uniqueTexts: true });
    const searchDemo = await search(demoDir, 'Bytový dům Libeň');
    const searchHuge = await search(hugeDir, '300 z 300 lokalit');
    line('quick search: key to second frame (5 keys/s, median), demonstration data', searchDemo.frame2.toFixed(1), 'ms', '');
    line('quick search: key to second frame (5 keys/s, median), 3,000 boreholes', searchHuge.frame2.toFixed(1), 'ms', `<= ${(1.2 * searchDemo.frame2).toFixed(1)} (1.2 x demo)`);
    line('quick search: 3,000 / demonstration', (searchHuge.frame2 / searchDemo.frame2).toFixed(2), 'x', '<= 1.20');
    for (const [label, r] of [['demonstration data', searchDemo], ['3,000 boreholes', searchHuge]]) {
      line(`quick search: PSS added by Ctrl+K (2 s later), ${label}`, r.byOpening.toFixed(1), 'MiB', '');
      line(`quick search: PSS added by ten keys after it, ${label}`, r.byKeys.toFixed(1), 'MiB', r === searchHuge ? '<= 20' : '');
      line(`quick search: PSS added by Ctrl+K and ten keys, ${label}`, r.all.toFixed(1), 'MiB', r === searchHuge ? '<= 20' : '');
    }
  } finally {
    for (const d of [demoDir, hugeDir]) rmSync(d, { recursive: true, force: true });
  }
}

async function sizePart(sites) {
  const n = thousands(sites * 10);
  const hugeDir = makeTempDir(`stralo-bench-x-${sites}-`);
  const emptyDir = makeTempDir('stralo-bench-x-empty-');
  try {
    await writeBigDatabase(join(hugeDir, 'stralo.db'), { sites, uniqueTexts: true });
    // The whole list shown; only the rows in view are in the page.
    const last = `${sites} z ${sites} lokalit`;
    const file = join(hugeDir, 'vse.stralo.json');
    if (PARTS.has('export') || PARTS.has('import')) {
      const ex = await exportAll(hugeDir, last, file);
      line(`export ${n}: menu to file in place`, ex.took, 'ms', '');
      line(`export ${n}: longest time without a frame`, ex.gap.toFixed(0), 'ms', '<= 200');
      line(`export ${n}: PSS before`, ex.before.toFixed(0), 'MiB', '');
      line(`export ${n}: PSS peak while writing`, ex.peak.toFixed(0), 'MiB', `<= ${(1.3 * ex.before).toFixed(0)} (1.3 x before)`);
      line(`export ${n}: PSS 2 s after`, ex.after2.toFixed(0), 'MiB', '');
      line(`export ${n}: PSS 10 s after, against before`, (ex.after10 - ex.before).toFixed(1), 'MiB', '<= 10');
    }
    if (PARTS.has('import')) {
      // An import's peak memory and its longest gaps depend on when the
      // web view collects its garbage: the median of a few runs is told,
      // and the worst of them beside it.
      const runs = [];
      for (let r = 0; r < IMPORT_RUNS; r++) {
        rmSync(emptyDir, { recursive: true, force: true });
        mkdirSync(emptyDir);
        runs.push(await importInto(emptyDir, file));
      }
      const starts = [];
      for (let r = 0; r < IMPORT_RUNS; r++) starts.push(await loadedPss(emptyDir, last));
      const atStart = median(starts);
      const of = (key) => runs.map((run) => run[key]);
      const told = (name, values, digits, unit, target) =>
        line(`${name} (median of ${runs.length}; worst ${Math.max(...values).toFixed(digits)})`, median(values).toFixed(digits), unit, target);
      told(`import ${n}: longest time without a frame while storing`, of('storeGap'), 0, 'ms', '<= 200');
      told(`import ${n}: longest time without a frame while showing`, of('showGap'), 0, 'ms', '<= 200');
      line(`import ${n}: menu to the first site shown (median)`, median(of('stored')).toFixed(0), 'ms', '');
      line(`import ${n}: menu to message (median)`, median(of('message')).toFixed(0), 'ms', '');
      for (const run of runs) line(`import ${n}: boreholes in the file when "${run.text}" showed`, run.inFile, '', String(sites * 10));
      line(`import ${n}: PSS of the same data loaded at start (median of ${starts.length})`, atStart.toFixed(0), 'MiB', '');
      told(`import ${n}: PSS peak / loaded at start`, of('peak').map((p) => p / atStart), 2, 'x', '<= 1.50');
      line(`import ${n}: PSS 2 s after / loaded at start (median)`, (median(of('after')) / atStart).toFixed(2), 'x', 'close to 1');
    }
    if (PARTS.has('delete')) {
      const del = await deleteFirstSite(hugeDir, last, sites);
      line(`delete a site of 10 boreholes among ${n}: OK to the next frame`, del.toFrame.toFixed(0), 'ms', '');
      line(`delete a site of 10 boreholes among ${n}: click to the deletion in the file (save pass included)`, del.inFile, 'ms', '');
      line(`delete a site of 10 boreholes among ${n}: longest time without a frame`, del.gap.toFixed(0), 'ms', '<= 100');
    }
  } finally {
    for (const d of [hugeDir, emptyDir]) rmSync(d, { recursive: true, force: true });
  }
}

if (PARTS.has('search')) await searchPart();
for (const sites of SIZES) await sizePart(sites);
