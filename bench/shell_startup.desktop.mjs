// Figures of the desktop host: start-up under the driver, a bridge round
// trip, and how fast a database that cannot be opened ends the program.
// Run under Xvfb (scripts/bench does).
import { runStralo, startStralo } from '../e2e/desktop/driver.mjs';
import { line, median } from './figures.mjs';


const t0 = performance.now();
const app = await startStralo();
try {
  const info = await app.invoke('db_info');
  if (!info.ok) throw new Error(info.error);
  line('shell: driver start to first storage answer', Math.round(performance.now() - t0), 'ms', '');

  // The page's clock is coarse (1 ms), so each figure is a batch's mean; the
  // median of five batches evens out a slow one.
  const perCall = await app.evaluate(async () => {
    const post = (cmd, args) => window.webkit.messageHandlers.stralo.postMessage(JSON.stringify({ cmd, args })).then(JSON.parse);
    const batches = [];
    for (let b = 0; b < 5; b++) {
      const s = performance.now();
      for (let i = 0; i < 200; i++) await post('db_get_setting', { key: 'options' });
      batches.push((performance.now() - s) / 200);
    }
    return batches;
  });
  line('shell: bridge round trip db_get_setting', median(perCall).toFixed(3), 'ms', '');

  const perFetch = await app.evaluate(async () => {
    const batches = [];
    for (let b = 0; b < 5; b++) {
      const s = performance.now();
      for (let i = 0; i < 40; i++) await (await fetch('index.html', { cache: 'no-store' })).text();
      batches.push((performance.now() - s) / 40);
    }
    return batches;
  });
  line('shell: embedded file fetch index.html', median(perFetch).toFixed(3), 'ms', '');
} finally {
  await app.stop();
}

const t1 = performance.now();
// Under automation: without it the failure waits in an error box for the user.
const failed = await runStralo({ db: '/nonexistent/x/stralo.db', args: ['--automation'], timeoutMs: 30_000 });
if (failed.code === 0 || failed.timedOut) throw new Error(`start-up failure did not end the program: ${failed.stderr}`);
line('shell: exit after a database that cannot be opened', Math.round(performance.now() - t1), 'ms', '< 5000');
