// Quick search, export and import with 3,000 boreholes (300 sites of 10
// boreholes with 50 layers each, written through stralo-cmd) in the desktop
// window, under Xvfb, beside the demonstration data in the same run:
//   - quick search: ten real X keys (5 a second) typed into the field that
//     Ctrl+K opens, key to second frame (median of the runs' keys), and PSS
//     of the three processes 2 s after the last key against before Ctrl+K
//     (the search's kept texts included), and 2 s after Ctrl+K, before the
//     first key;
//   - "Exportovat vše do souboru…": the longest time without a frame from
//     the menu click until 2 s after the file is in place, PSS before, the
//     peak while it is written (sampled every 50 ms) and 2 s after;
//   - import of that file into a database that holds nothing: the longest
//     time without a frame, the time to the message, the boreholes in the
//     file when the message showed, and PSS 2 s after against the same data
//     loaded at start.
// Run by scripts/bench.
import { existsSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

import { bigSiteName, runCommands, writeBigDatabase, writeDemoDatabase } from '../e2e/desktop/bigDatabase.mjs';
import { makeTempDir, startStralo, xdotool } from '../e2e/desktop/driver.mjs';
import { programPss } from './desktopStart.mjs';
import { line, median } from './figures.mjs';
import { installKeyProbe, keySamples, figuresOf, sendKeys } from './keyTiming.mjs';

const SEARCH_RUNS = 3;
const KEYS = ['s', 't', 'e', 'r', 'k', 'space', 's', 'e', 'd', 'y'];
const SETTLE_MS = 2000;
// After the start, until its own garbage has been collected and handed back,
// so that "before" is the program at rest.
const START_SETTLE_MS = 5000;
const LOAD_MS = 120_000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Made from text, so that the name travels to the page with the function.
const overviewShowing = (name) =>
  new Function(`const f = [...document.querySelectorAll('section[aria-label="Lokality"] input')][0];
    return !!f && !f.disabled && document.body.textContent.includes(${JSON.stringify(name)});`);

async function started(dir, name) {
  const app = await startStralo({ db: join(dir, 'stralo.db'), dir });
  await app.waitFor(overviewShowing(name), { timeoutMs: LOAD_MS });
  await sleep(START_SETTLE_MS);
  return app;
}

/** Notes the longest gap between animation frames from `framesOn` to `framesOff`. */
async function installFrameProbe(app) {
  await app.evaluate(() => {
    window.__frames = { max: 0, last: 0, on: false };
    const tick = (t) => {
      const f = window.__frames;
      if (f.on) {
        if (f.last) f.max = Math.max(f.max, t - f.last);
        f.last = t;
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    // The desktop window's notices do not wait for their box; noted here instead.
    window.__alerts = [];
    window.alert = (text) => window.__alerts.push({ text: String(text), at: performance.timeOrigin + performance.now() });
    return true;
  });
}
const framesOn = (app) => app.evaluate(() => Object.assign(window.__frames, { on: true, max: 0, last: 0 }) && true);
const framesOff = (app) => app.evaluate(() => ((window.__frames.on = false), window.__frames.max));

async function dataMenuItem(app, item) {
  await app.clickText('button', 'Data ▾');
  await app.waitForElement('[role="menuitem"]');
  await framesOn(app);
  const clicked = Date.now();
  await app.clickText('[role="menuitem"]', item);
  return clicked;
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
    let peak = before;
    const clicked = await dataMenuItem(app, 'Exportovat vše do souboru…');
    // The file takes its name only once it is complete.
    while (!existsSync(file)) {
      peak = Math.max(peak, programPss(pid));
      if (Date.now() - clicked > LOAD_MS) throw new Error('the export did not end');
      await sleep(50);
    }
    const took = Date.now() - clicked;
    await sleep(SETTLE_MS);
    return { gap: await framesOff(app), before, peak, after: programPss(pid), took };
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
    const clicked = await dataMenuItem(app, 'Importovat lokality ze souboru…');
    let alert;
    while (!(alert = await app.evaluate(() => window.__alerts[0] ?? null))) {
      if (Date.now() - clicked > LOAD_MS) throw new Error('the import did not end');
      await sleep(20);
    }
    // Imported boreholes count as saved: no later pass writes them.
    const inFile = Number(execFileSync('sqlite3', [db, 'SELECT count(*) FROM boreholes'], { encoding: 'utf8' }).trim());
    await sleep(SETTLE_MS);
    return { gap: await framesOff(app), message: alert.at - clicked, text: alert.text, inFile, after: programPss(pid) };
  } finally {
    await app.stop();
  }
}

async function loadedPss(dir, name) {
  const app = await started(dir, name);
  try {
    return programPss(app.programPid());
  } finally {
    await app.stop();
  }
}

const demoDir = makeTempDir('stralo-bench-x-demo-');
const hugeDir = makeTempDir('stralo-bench-x-3000-');
const emptyDir = makeTempDir('stralo-bench-x-empty-');
try {
  await writeDemoDatabase(join(demoDir, 'stralo.db'));
  await writeBigDatabase(join(hugeDir, 'stralo.db'), { sites: 300 });
  const last = bigSiteName(299);

  const searchDemo = await search(demoDir, 'Bytový dům Libeň');
  const searchHuge = await search(hugeDir, last);
  line('quick search: key to second frame (5 keys/s, median), demonstration data', searchDemo.frame2.toFixed(1), 'ms', '');
  line('quick search: key to second frame (5 keys/s, median), 3,000 boreholes', searchHuge.frame2.toFixed(1), 'ms', `<= ${(1.2 * searchDemo.frame2).toFixed(1)} (1.2 x demo)`);
  line('quick search: 3,000 / demonstration', (searchHuge.frame2 / searchDemo.frame2).toFixed(2), 'x', '<= 1.20');
  for (const [label, r] of [['demonstration data', searchDemo], ['3,000 boreholes', searchHuge]]) {
    line(`quick search: PSS added by Ctrl+K (2 s later), ${label}`, r.byOpening.toFixed(1), 'MiB', '');
    line(`quick search: PSS added by ten keys after it, ${label}`, r.byKeys.toFixed(1), 'MiB', r === searchHuge ? '<= 20' : '');
    line(`quick search: PSS added by Ctrl+K and ten keys, ${label}`, r.all.toFixed(1), 'MiB', r === searchHuge ? '<= 20' : '');
  }

  const file = join(hugeDir, 'vse.stralo.json');
  const ex = await exportAll(hugeDir, last, file);
  line('export 3,000: menu to file in place', ex.took, 'ms', '');
  line('export 3,000: longest time without a frame', ex.gap.toFixed(0), 'ms', '<= 200');
  line('export 3,000: PSS before', ex.before.toFixed(0), 'MiB', '');
  line('export 3,000: PSS peak while writing', ex.peak.toFixed(0), 'MiB', `<= ${(1.3 * ex.before).toFixed(0)} (1.3 x before)`);
  line('export 3,000: PSS 2 s after', ex.after.toFixed(0), 'MiB', `<= ${(1.1 * ex.before).toFixed(0)} (within 10 % of before)`);

  const im = await importInto(emptyDir, file);
  const atStart = await loadedPss(emptyDir, last);
  line('import 3,000: longest time without a frame', im.gap.toFixed(0), 'ms', '<= 200');
  line('import 3,000: menu to message', im.message.toFixed(0), 'ms', '');
  line(`import 3,000: boreholes in the file when "${im.text}" showed`, im.inFile, '', '3000');
  line('import 3,000: PSS 2 s after', im.after.toFixed(0), 'MiB', '');
  line('import 3,000: PSS of the same data loaded at start', atStart.toFixed(0), 'MiB', '');
  line('import 3,000: PSS after import / loaded at start', (im.after / atStart).toFixed(2), 'x', 'close to 1');
} finally {
  for (const d of [demoDir, hugeDir, emptyDir]) rmSync(d, { recursive: true, force: true });
}
