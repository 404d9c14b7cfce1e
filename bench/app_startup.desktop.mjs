// Start to editable: from the moment the program's process starts to the
// moment the geologist can type, under Xvfb. Two cases: the first start on an
// empty data file (seeding the demonstration sites, the overview with its
// filter field), and a restart that reopens a borehole (the workbench with its
// drawn sheet and the layer description field). Run by scripts/bench.
//
// The floor: build/bench/startup_floor, a window with the same engine setup
// and start order showing a static page with one text field from the same
// scheme, measured the same way and interleaved with the program's runs, so
// both see the same machine load. The program's figures are compared with
// 1.3 times the floor.
//
// Clocks: process start times in /proc count from boot, so "now" is taken on
// the same clock (the monotonic clock, checked against /proc/uptime), never
// from the wall clock minus the boot time in whole seconds, which is off by up
// to a second. The page's own clock is mapped onto it through the wall clock.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { makeTempDir, startStralo, STRALO_BIN } from '../e2e/desktop/driver.mjs';

const RUNS = 5;
const FLOOR_BIN = resolve(dirname(fileURLToPath(import.meta.url)), '../build/bench/startup_floor');
const STRALO = { binary: STRALO_BIN, comm: 'stralo' };
const FLOOR = { binary: FLOOR_BIN, comm: 'startup_floor' };
const line = (name, value, unit, target) => console.log(['BENCH', name, value, unit, target].join('\t'));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- one clock: milliseconds since boot ----
const ticks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const monotonicMs = () => Number(process.hrtime.bigint()) / 1e6;
// The monotonic clock stops while the machine sleeps and /proc's does not;
// /proc/uptime (in hundredths) gives the difference, if any.
const uptimeMs = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000;
const suspendedMs = Math.max(0, uptimeMs - monotonicMs());
const sinceBoot = () => monotonicMs() + (suspendedMs > 50 ? suspendedMs : 0);
/** A time of the page's clock (wall clock, ms since the epoch) on the boot clock. */
const epochToBoot = (epochMs) => epochMs - (Date.now() - sinceBoot());

function procStat(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return {
    comm: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
    fields: stat.slice(stat.lastIndexOf(')') + 2).split(' '),
  };
}
/** When the process started, in ms since boot (to 1000 / CLK_TCK ms). */
const startedAt = (pid) => (Number(procStat(pid).fields[19]) / ticks) * 1000;

/** The pid of the child of `ppid` named `comm` (as /proc shows it, cut to 15 characters), or null. */
function childPid(ppid, comm) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const { comm: c, fields } = procStat(entry);
      if (c === comm && Number(fields[1]) === ppid) return Number(entry);
    } catch {
      // ended meanwhile
    }
  }
  return null;
}
const WEB_PROCESS = 'WebKitWebProces';

/**
 * Under the driver: the program's and its web process's start, the first
 * moment the page answers that `editable` holds (the driver polls), and the
 * end of the next frame after it (the page shown and free to take keys).
 */
async function underDriver(dir, editable, program = STRALO) {
  const app = await startStralo({ db: join(dir, 'stralo.db'), dir, binary: program.binary });
  try {
    const pid = childPid(app.driver.pid, program.comm);
    if (pid === null) throw new Error('no program under the driver');
    const web = childPid(pid, WEB_PROCESS);
    if (web === null) throw new Error('no web process under the program');
    let ready;
    let inPage;
    for (;;) {
      // The page's clock counts from its navigation start.
      const seen = await app.execute(`${editable}\nreturn ready ? performance.now() : 0;`);
      if (seen) {
        ready = sinceBoot();
        inPage = seen;
        break;
      }
      await sleep(5);
    }
    const paintedEpoch = await app.executeAsync(`const done = arguments[arguments.length - 1];
      requestAnimationFrame(() => setTimeout(() => done(performance.timeOrigin + performance.now()), 0));`);
    const painted = epochToBoot(paintedEpoch);
    // Let the first save pass write the seeded sites before the program ends.
    if (program === STRALO)
      await app.waitFor(() =>
      window.webkit.messageHandlers.stralo
        .postMessage(JSON.stringify({ cmd: 'db_info', args: {} })).then(JSON.parse)
        .then((i) => i.boreholes === 3),
    );
    const start = startedAt(pid);
    return {
      elapsed: ready - start,
      inPage,
      webToPainted: painted - startedAt(web),
    };
  } finally {
    await app.stop();
  }
}

/**
 * Without the driver: from the program's start to its web process's start,
 * on a data file of its own, then the program is ended.
 */
async function hostStart(program = STRALO) {
  const dir = makeTempDir('stralo-bench-host-');
  const env = { ...process.env, STRALO_DB: join(dir, 'stralo.db') };
  for (const d of ['config', 'data', 'cache', 'state']) {
    mkdirSync(join(dir, d));
    env[`XDG_${d.toUpperCase()}_HOME`] = join(dir, d);
  }
  const child = spawn(program.binary, [], { env, stdio: 'ignore' });
  try {
    const until = Date.now() + 10_000;
    let web = null;
    while ((web = childPid(child.pid, WEB_PROCESS)) === null) {
      if (Date.now() > until || child.exitCode !== null) throw new Error('the program started no web process');
      await sleep(2);
    }
    return startedAt(web) - startedAt(child.pid);
  } finally {
    const ended = new Promise((r) => child.once('exit', r));
    if (child.exitCode === null) child.kill('SIGTERM');
    await ended;
    rmSync(dir, { recursive: true, force: true });
  }
}

const overviewReady = `const f = [...document.querySelectorAll('section[aria-label="Lokality"] input')][0];
  const ready = !!f && !f.disabled && document.body.textContent.includes('Bytový dům Libeň');`;
const floorReady = `const f = document.querySelector('input');
  const ready = !!f && !f.disabled;`;
const workbenchReady = `const area = [...document.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith('Popis'))?.querySelector('textarea');
  const ready = !!area && !area.disabled && document.querySelector('svg.log-page text') !== null;`;

const first = [];
const again = [];
const host = [];
const floorHost = [];
const floor = [];
for (let i = 0; i < RUNS; i++) {
  floorHost.push(await hostStart(FLOOR));
  const floorDir = makeTempDir('stralo-bench-floor-');
  try {
    floor.push(await underDriver(floorDir, floorReady, FLOOR));
  } finally {
    rmSync(floorDir, { recursive: true, force: true });
  }
  host.push(await hostStart());
  const dir = makeTempDir('stralo-bench-');
  try {
    first.push(await underDriver(dir, overviewReady));
    // Open J-1 and let the session be saved, so the next start reopens it.
    const app = await startStralo({ db: join(dir, 'stralo.db'), dir });
    try {
      await app.waitFor(() => document.body.textContent.includes('Bytový dům Libeň'), { timeoutMs: 20_000 });
      await app.evaluate(() => {
        [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1')).click();
        return true;
      });
      await app.waitFor(() =>
        window.webkit.messageHandlers.stralo
          .postMessage(JSON.stringify({ cmd: 'db_get_setting', args: { key: 'session' } })).then(JSON.parse)
          .then((s) => s !== null && JSON.parse(s).tabs.length === 1),
      );
    } finally {
      await app.stop();
    }
    again.push(await underDriver(dir, workbenchReady));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
const ms = (xs) => Math.round(median(xs));
const hostMs = median(host);
const floorHostMs = median(floorHost);
// The figure that counts: the program's own start up to its web process
// (measured without the driver, which makes the program wait for its
// session), then the web process's start up to the first frame after the
// page became editable (measured under the driver, from the web process's
// own start, so the session's wait is not in it). The floor is measured the
// same way.
const floorMs = ms(floor.map((r) => floorHostMs + r.webToPainted));
const firstMs = ms(first.map((r) => hostMs + r.webToPainted));
const againMs = ms(again.map((r) => hostMs + r.webToPainted));
const target = `<= ${Math.round(1.3 * floorMs)} (1.3 x floor)`;
line('floor: start to editable, static page in the same window setup', floorMs, 'ms', '');
line('app: start to editable, first start (seeding, overview)', firstMs, 'ms', target);
line('app: start to editable, restart into a borehole', againMs, 'ms', target);
line('app: first start / floor', (firstMs / floorMs).toFixed(2), 'x', '<= 1.30');
line('app: restart into a borehole / floor', (againMs / floorMs).toFixed(2), 'x', '<= 1.30');
line('floor: program start to web process start, without the driver', ms(floorHost), 'ms', '');
line('app: program start to web process start, without the driver', ms(host), 'ms', '');
line('floor: web process start to editable and painted', ms(floor.map((r) => r.webToPainted)), 'ms', '');
line('app: web process start to editable and painted, first start', ms(first.map((r) => r.webToPainted)), 'ms', '');
line('app: web process start to editable and painted, restart into a borehole', ms(again.map((r) => r.webToPainted)), 'ms', '');
line('floor: page navigation start to editable', ms(floor.map((r) => r.inPage)), 'ms', '');
line('app: page navigation start to editable, first start', ms(first.map((r) => r.inPage)), 'ms', '');
line('app: page navigation start to editable, restart into a borehole', ms(again.map((r) => r.inPage)), 'ms', '');
// Upper bounds: the whole start under WebKitWebDriver, up to the first poll
// that found the page editable.
line('app: start to editable under the driver, first start', ms(first.map((r) => r.elapsed)), 'ms', '');
line('app: start to editable under the driver, restart into a borehole', ms(again.map((r) => r.elapsed)), 'ms', '');
