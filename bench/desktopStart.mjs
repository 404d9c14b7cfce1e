// Timing the desktop program's start under Xvfb, shared by the start-up
// benchmarks: one clock for the processes and the page, the program's
// processes, and a start measured under the driver or without it.
//
// Clocks: process start times in /proc count from boot, so "now" is taken on
// the same clock (the monotonic clock, checked against /proc/uptime), never
// from the wall clock minus the boot time in whole seconds, which is off by up
// to a second. The page's own clock is mapped onto it through the wall clock.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import { makeTempDir, startStralo, STRALO_BIN } from '../e2e/desktop/driver.mjs';

export const STRALO = { binary: STRALO_BIN, comm: 'stralo' };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// ---- one clock: milliseconds since boot ----
const ticks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const monotonicMs = () => Number(process.hrtime.bigint()) / 1e6;
// The monotonic clock stops while the machine sleeps and /proc's does not;
// /proc/uptime (in hundredths) gives the difference, if any.
const uptimeMs = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000;
const suspendedMs = Math.max(0, uptimeMs - monotonicMs());
export const sinceBoot = () => monotonicMs() + (suspendedMs > 50 ? suspendedMs : 0);
/** A time of the page's clock (wall clock, ms since the epoch) on the boot clock. */
export const epochToBoot = (epochMs) => epochMs - (Date.now() - sinceBoot());

function procStat(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return {
    comm: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
    fields: stat.slice(stat.lastIndexOf(')') + 2).split(' '),
  };
}
/** When the process started, in ms since boot (to 1000 / CLK_TCK ms). */
export const startedAt = (pid) => (Number(procStat(pid).fields[19]) / ticks) * 1000;

/** The pid of the child of `ppid` named `comm` (as /proc shows it, cut to 15 characters), or null. */
export function childPid(ppid, comm) {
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
export const WEB_PROCESS = 'WebKitWebProces';
const NETWORK_PROCESS = 'WebKitNetworkPr';

/**
 * Under the driver: the program's and its web process's start, the first
 * moment the page answers that `editable` holds (the driver polls), and the
 * end of the next frame after it (the page shown and free to take keys).
 * `whileShown(app, program)` runs after that, before the program ends, and
 * its result is returned as `shown`.
 */
export async function underDriver(dir, editable, { program = STRALO, whileShown } = {}) {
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
    const shown = whileShown ? await whileShown(app, pid) : undefined;
    const start = startedAt(pid);
    return {
      elapsed: ready - start,
      inPage,
      webToPainted: painted - startedAt(web),
      shown,
    };
  } finally {
    await app.stop();
  }
}

/** PSS in MiB of the program and its web and network processes together. */
export function programPss(pid) {
  const pids = [pid, childPid(pid, WEB_PROCESS), childPid(pid, NETWORK_PROCESS)].filter((p) => p !== null);
  let kib = 0;
  for (const p of pids) {
    const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'));
    if (m) kib += Number(m[1]);
  }
  return kib / 1024;
}

/**
 * Without the driver: from the program's start to its web process's start,
 * on a data file of its own, then the program is ended.
 */
export async function hostStart(program = STRALO) {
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

