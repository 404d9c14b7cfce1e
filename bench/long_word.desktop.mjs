// A long word in a layer description in the desktop window: the longest gap
// between two animation frames while a text of 20,000 characters is put into
// the description (one word without a blank, and, beside it, the same length
// of ordinary words) and of 100,000 characters (words around one word of
// 30,000), and while 20 keys are typed at 10 a second into the long word.
// Beside them the floor: the same in a bare text area that replaces the page
// in the same window (the engine's own cost of such a text). Run by
// scripts/bench.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { openBorehole, startStralo } from '../e2e/desktop/driver.mjs';
import { printBorehole, storeSite } from '../e2e/fixtures/print.mjs';
import { line } from './figures.mjs';
import { installKeyProbe, keyFigures, sendKeys, showFloorTextArea } from './keyTiming.mjs';

const TEXTS = {
  'words of 20,000 characters': 'slovo '.repeat(3_334).slice(0, 20_000),
  'one word of 20,000 characters': 'Zkouška'.repeat(2_858).slice(0, 20_000),
  '100,000 characters, one word of 30,000': ('jíl písčitý tuhý s úlomky '.repeat(20).slice(0, 500) + 'Kdd'.repeat(10_000) + ' ' +
    'jíl písčitý tuhý s úlomky '.repeat(3_000)).slice(0, 100_000),
};

/** Runs in the program: puts the text into the first layer's description and returns the longest frame gap until the sheet has settled. */
async function pasteGap(text) {
  const area = document.querySelector('#key-floor') ??
    [...document.querySelectorAll('.inspector label')].find((l) => l.textContent.trim().startsWith('Popis')).querySelector('textarea');
  area.focus();
  const gaps = [];
  let last = performance.now();
  let on = true;
  const tick = (t) => {
    gaps.push(t - last);
    last = t;
    if (on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  await new Promise((r) => setTimeout(r, 300));
  gaps.length = 0;
  area.value = text;
  area.dispatchEvent(new Event('input', { bubbles: true }));
  await new Promise((r) => setTimeout(r, 1500));
  on = false;
  area.setSelectionRange(600, 600);
  return Math.max(...gaps);
}

const dir = mkdtempSync(join(tmpdir(), 'stralo-bench-long-word-'));
const app = await startStralo({ dir, keepDir: true });
try {
  await app.waitForElement('button.code', { timeoutMs: 30_000 });
  await storeSite(app, 'Dlouhá slova', '2026-998', [printBorehole('DLOUHY', 6)]);
  await openBorehole(app, '2026-998', 'DLOUHY', { waitFor: '.sheet svg.log-page' });
  await new Promise((r) => setTimeout(r, 1500));
  const run = async (where, target) => {
    await installKeyProbe(app);
    for (const [name, text] of Object.entries(TEXTS)) {
      const gap = await app.evaluate(pasteGap, text);
      line(`long word, ${where}: set to ${name}, longest frame gap`, gap.toFixed(0), 'ms', target);
      const typed = await keyFigures(app, await sendKeys(app, [...'abcdefghijklmnopqrst'], 10, { timeoutMs: 120_000 }));
      line(`long word, ${where}: 10 keys/s into ${name}, key to 2nd frame p90`, typed.frame2.p90.toFixed(1), 'ms', target);
    }
  };
  await run('layer description', '<= 200');
  await showFloorTextArea(app);
  await run('floor (bare text area)', '');
} finally {
  await app.stop();
  rmSync(dir, { recursive: true, force: true });
}
