// A career's data in the desktop window, under Xvfb: 100 and 300 sites of
// 10 boreholes with 50 layers each (written through stralo-cmd), beside the
// demonstration data in the same run.
//   - start to the overview and PSS of the three processes with the overview
//     shown: each large database against the demonstration data;
//   - a save pass after one edit and key to second frame (real X keys, 10 a
//     second) in one 50-layer borehole: the large database against a
//     database that holds only that borehole.
// Run by scripts/bench.
import { rmSync } from 'node:fs';
import { join } from 'node:path';

import { writeBigDatabase, writeDemoDatabase } from '../e2e/desktop/bigDatabase.mjs';
import { makeTempDir, startStralo } from '../e2e/desktop/driver.mjs';
import { hostStart, programPss, underDriver } from './desktopStart.mjs';
import { line, median, trimmedMean } from './figures.mjs';
import { installKeyProbe, keyFigures, sendKeys } from './keyTiming.mjs';

// Starts per data set: the start's median moved by a tenth between runs of
// three on this machine, the figure being a ratio of two noisy times.
const RUNS = 7;
// Starts per data set with 3,000 boreholes, whose start takes twice as long.
const HUGE_RUNS = 5;
// Runs per database of the edit loop, and the edits of each: a pass after
// the debounce takes some 8 ms and the page's clock counts whole
// milliseconds. A run's mean moves by up to a millisecond from one run to
// the next, the same database both times, so the figure pools ten runs.
const EDIT_RUNS = 10;
const PASSES = 12;
const SETTLE_MS = 2000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const overviewShowing = (name) => `const f = [...document.querySelectorAll('section[aria-label="Lokality"] input')][0];
  const ready = !!f && !f.disabled && document.body.textContent.includes(${JSON.stringify(name)});`;

/** The overview's PSS once the first save pass and the page have settled. */
async function settledPss(_app, pid) {
  await sleep(SETTLE_MS);
  return programPss(pid);
}

/** Opens J-1 of the first site, edits its first layer's description and types into it. */
async function editAndType(dbDir) {
  const app = await startStralo({ db: join(dbDir, 'stralo.db'), dir: dbDir });
  try {
    // A later start reopens the tab of the one before.
    await app.waitFor(() => document.querySelector('button[title="Otevřít v záložce"], svg.log-page') !== null, { timeoutMs: 60_000 });
    await app.evaluate(() => {
      [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1'))?.click();
      return true;
    });
    await app.waitForElement('svg.log-page');
    await sleep(1000);
    // Edits left to the autosave; the borehole write is timed where the page sends it.
    const passes = await app.evaluate(async (passes) => {
      const handler = window.webkit.messageHandlers.stralo;
      const post = handler.postMessage.bind(handler);
      const saves = [];
      handler.postMessage = (text) => {
        const reply = post(text);
        if (JSON.parse(text).cmd === 'db_save_borehole') reply.then(() => saves.push(performance.now()));
        return reply;
      };
      const area = [...document.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith('Popis')).querySelector('textarea');
      const out = [];
      for (let i = 0; i < passes; i++) {
        const count = saves.length;
        const edited = performance.now();
        area.value = `jíl prachovitý, tuhý (${i})`;
        area.dispatchEvent(new Event('input', { bubbles: true }));
        while (saves.length === count) await new Promise((r) => setTimeout(r, 1));
        out.push(saves[saves.length - 1] - edited);
        await new Promise((r) => setTimeout(r, 50));
      }
      handler.postMessage = post;
      area.focus();
      area.setSelectionRange(area.value.length, area.value.length);
      return out;
    }, PASSES);
    await installKeyProbe(app);
    const keys = Array.from({ length: 30 }, (_, i) => 'asdfghjkl'[i % 9]);
    const typed = await keyFigures(app, await sendKeys(app, keys, 10));
    return { passes, frame2: typed.frame2.median };
  } finally {
    await app.stop();
  }
}

const demoDir = makeTempDir('stralo-bench-demo-');
const bigDir = makeTempDir('stralo-bench-big-');
const hugeDir = makeTempDir('stralo-bench-3000-');
const oneDir = makeTempDir('stralo-bench-one-');
try {
  await writeDemoDatabase(join(demoDir, 'stralo.db'));
  await writeBigDatabase(join(bigDir, 'stralo.db'));
  await writeBigDatabase(join(hugeDir, 'stralo.db'), { sites: 300 });
  await writeBigDatabase(join(oneDir, 'stralo.db'), { sites: 1, boreholes: 1 });

  const host = [];
  const demo = [];
  const big = [];
  for (let i = 0; i < RUNS; i++) {
    host.push(await hostStart());
    demo.push(await underDriver(demoDir, overviewShowing('Bytový dům Libeň'), { whileShown: settledPss }));
    big.push(await underDriver(bigDir, overviewShowing('100 z 100 lokalit'), { whileShown: settledPss }));
  }
  const hostMs = median(host);
  const startDemo = Math.round(hostMs + median(demo.map((r) => r.webToPainted)));
  const startBig = Math.round(hostMs + median(big.map((r) => r.webToPainted)));
  const pssDemo = median(demo.map((r) => r.shown));
  const pssBig = median(big.map((r) => r.shown));
  line('big db: start to overview, demonstration data', startDemo, 'ms', '');
  line('big db: start to overview, 100 sites x 10 boreholes x 50 layers', startBig, 'ms', `<= ${Math.round(1.5 * startDemo)} (1.5 x demo)`);
  line('big db: start to overview, large / demonstration', (startBig / startDemo).toFixed(2), 'x', '<= 1.50');
  line('big db: PSS with the overview, demonstration data', pssDemo.toFixed(0), 'MiB', '');
  line('big db: PSS with the overview, 100 x 10 x 50', pssBig.toFixed(0), 'MiB', `<= ${Math.round(1.5 * pssDemo)} (1.5 x demo)`);
  line('big db: PSS, large / demonstration', (pssBig / pssDemo).toFixed(2), 'x', '<= 1.50');

  // 3,000 boreholes, each beside the demonstration data started in turn.
  const demo3 = [];
  const huge = [];
  for (let i = 0; i < HUGE_RUNS; i++) {
    demo3.push(await underDriver(demoDir, overviewShowing('Bytový dům Libeň'), { whileShown: settledPss }));
    huge.push(await underDriver(hugeDir, overviewShowing('300 z 300 lokalit'), { whileShown: settledPss }));
  }
  const [sd, sh] = [demo3, huge].map((rs) => Math.round(hostMs + median(rs.map((r) => r.webToPainted))));
  const [pd, ph] = [demo3, huge].map((rs) => median(rs.map((r) => r.shown)));
  line('big db: start to overview, demonstration data (beside 3,000)', sd, 'ms', '');
  line('big db: start to overview, 300 sites x 10 boreholes x 50 layers', sh, 'ms', `<= ${Math.round(1.8 * sd)} (1.8 x demo)`);
  line('big db: start to overview, 3,000 / demonstration', (sh / sd).toFixed(2), 'x', `<= 1.80 (1,000: ${(startBig / startDemo).toFixed(2)})`);
  line('big db: PSS with the overview, demonstration data (beside 3,000)', pd.toFixed(0), 'MiB', '');
  line('big db: PSS with the overview, 300 x 10 x 50', ph.toFixed(0), 'MiB', `<= ${Math.round(2 * pd)} (2.0 x demo)`);
  line('big db: PSS, 3,000 / demonstration', (ph / pd).toFixed(2), 'x', `<= 2.00 (1,000: ${(pssBig / pssDemo).toFixed(2)})`);

  const alone = [];
  const among = [];
  for (let i = 0; i < EDIT_RUNS; i++) {
    alone.push(await editAndType(oneDir));
    among.push(await editAndType(bigDir));
  }
  // The passes of all runs pooled, as a mean without the fastest and the
  // slowest fifth: with whole milliseconds a median moves by a tenth of the
  // figure with one millisecond, and a late timer must not count.
  const runMeans = (runs) => runs.map((r) => trimmedMean(r.passes).toFixed(1)).join(' ');
  console.log(`save pass per run (ms), alone: ${runMeans(alone)}; among: ${runMeans(among)}`);
  const saveAlone = trimmedMean(alone.flatMap((r) => r.passes));
  const saveAmong = trimmedMean(among.flatMap((r) => r.passes));
  const keyAlone = median(alone.map((r) => r.frame2));
  const keyAmong = median(among.map((r) => r.frame2));
  line('big db: edit to answered borehole save, 250 ms debounce included, borehole alone', saveAlone.toFixed(1), 'ms', '');
  line('big db: edit to answered borehole save, 250 ms debounce included, among 1,000', saveAmong.toFixed(1), 'ms', `<= ${(1.1 * saveAlone).toFixed(1)} (1.1 x alone)`);
  line('big db: save pass after the debounce, among 1,000 / alone', ((saveAmong - 250) / (saveAlone - 250)).toFixed(2), 'x', '<= 1.10');
  line('big db: key to second frame (10 keys/s, median), borehole alone', keyAlone.toFixed(1), 'ms', '');
  line('big db: key to second frame (10 keys/s, median), among 1,000', keyAmong.toFixed(1), 'ms', `<= ${(1.1 * keyAlone).toFixed(1)} (1.1 x alone)`);
} finally {
  for (const d of [demoDir, bigDir, hugeDir, oneDir]) rmSync(d, { recursive: true, force: true });
}
