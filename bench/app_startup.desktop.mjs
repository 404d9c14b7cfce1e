// Start to editable: from the moment the program's process starts to the
// moment the geologist can type, under Xvfb. Two cases: the first start on an
// empty data file (seeding the demonstration sites, the overview with its
// filter field), and a restart that reopens a borehole (the workbench with its
// drawn sheet and the layer description field). Run by scripts/bench.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import { makeTempDir, startStralo } from '../e2e/desktop/driver.mjs';

const RUNS = 3;
const line = (name, value, unit, target) => console.log(['BENCH', name, value, unit, target].join('\t'));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Process start times from /proc, as milliseconds since the epoch.
const ticks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const bootMs = Number(/^btime (\d+)$/m.exec(readFileSync('/proc/stat', 'utf8'))[1]) * 1000;
function startedAt(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return bootMs + (Number(fields[19]) / ticks) * 1000;
}

/** The pid of the program the driver started: its child process named stralo. */
function programPid(app) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (comm === 'stralo' && ppid === app.driver.pid) return Number(entry);
  }
  throw new Error('no program under the driver');
}

/** Milliseconds from the process start until `editable` holds in the page. */
async function startToEditable(dir, editable) {
  const app = await startStralo({ db: join(dir, 'stralo.db'), dir });
  try {
    const pid = programPid(app);
    let elapsed;
    let inPage;
    for (;;) {
      // The page's clock counts from its navigation start.
      const ready = await app.execute(`${editable}\nreturn ready ? performance.now() : 0;`);
      if (ready) {
        elapsed = Date.now() - startedAt(pid);
        inPage = ready;
        break;
      }
      await sleep(5);
    }
    // Let the first save pass write the seeded sites before the program ends.
    await app.waitFor(() =>
      window.webkit.messageHandlers.stralo
        .postMessage(JSON.stringify({ cmd: 'db_info', args: {} }))
        .then((i) => i.boreholes === 3),
    );
    return { elapsed, inPage };
  } finally {
    await app.stop();
  }
}

const overviewReady = `const f = [...document.querySelectorAll('section[aria-label="Lokality"] input')][0];
  const ready = !!f && !f.disabled && document.body.textContent.includes('Bytový dům Libeň');`;
const workbenchReady = `const area = [...document.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith('Popis'))?.querySelector('textarea');
  const ready = !!area && !area.disabled && document.querySelector('svg.log-page text') !== null;`;

const first = [];
const again = [];
for (let i = 0; i < RUNS; i++) {
  const dir = makeTempDir('stralo-bench-');
  try {
    first.push(await startToEditable(dir, overviewReady));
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
          .postMessage(JSON.stringify({ cmd: 'db_get_setting', args: { key: 'session' } }))
          .then((s) => s !== null && JSON.parse(s).tabs.length === 1),
      );
    } finally {
      await app.stop();
    }
    again.push(await startToEditable(dir, workbenchReady));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
// Both figures are upper bounds: the program runs under WebKitWebDriver,
// which creates the web view only when its session asks for it, and the
// page is first looked at once the session stands. The page's own share,
// from its navigation start, is printed beside them.
line('app: start to editable, first start (seeding, overview)', median(first.map((r) => r.elapsed)), 'ms', '<= 1000');
line('app: start to editable, restart into a borehole', median(again.map((r) => r.elapsed)), 'ms', '<= 1000');
line('app: page navigation start to editable, first start', Math.round(median(first.map((r) => r.inPage))), 'ms', '');
line('app: page navigation start to editable, restart into a borehole', Math.round(median(again.map((r) => r.inPage))), 'ms', '');
