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
// The clocks and the two ways of measuring a start are in desktopStart.mjs.
import { rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { makeTempDir, startStralo } from '../e2e/desktop/driver.mjs';
import { hostStart, STRALO, underDriver } from './desktopStart.mjs';
import { line, median } from './figures.mjs';

const RUNS = 5;
const FLOOR_BIN = resolve(dirname(fileURLToPath(import.meta.url)), '../build/bench/startup_floor');
const FLOOR = { binary: FLOOR_BIN, comm: 'startup_floor' };
// Let the first save pass write the seeded sites before the program ends.
const seedingSaved = (app) =>
  app.waitFor(() =>
    window.webkit.messageHandlers.stralo
      .postMessage(JSON.stringify({ cmd: 'db_info', args: {} }))
      .then(JSON.parse)
      .then((i) => i.boreholes === 3),
  );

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
    floor.push(await underDriver(floorDir, floorReady, { program: FLOOR }));
  } finally {
    rmSync(floorDir, { recursive: true, force: true });
  }
  host.push(await hostStart());
  const dir = makeTempDir('stralo-bench-');
  try {
    first.push(await underDriver(dir, overviewReady, { whileShown: seedingSaved }));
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
    again.push(await underDriver(dir, workbenchReady, { whileShown: seedingSaved }));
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
