// Typing into a layer description in the desktop window, with real X key
// events at 10 and at 25 keys a second (three runs of 36 keys each): J-1 of
// the demonstration data, the stress borehole (500 layers, 11 sheets), and,
// as the floor, a bare text area that replaces the page in the same window,
// all in one run. Per key: the
// wait before the page handled it and the time to the second animation frame
// (see keyTiming.mjs). Run by scripts/bench.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { openBorehole, startStralo } from '../e2e/desktop/driver.mjs';
import { storeSite, stressBorehole } from '../e2e/fixtures/print.mjs';
import { line } from './figures.mjs';
import { figuresOf, installKeyProbe, keySamples, sendKeys, showFloorTextArea } from './keyTiming.mjs';

const RATES = [10, 25];
// Each figure pools three runs of 36 keys: one run's p90 rests on four keys,
// and a single late frame moved it by tens of milliseconds.
const ROUNDS = 3;
const TEXT = 'pisek jemnozrnny sludnaty okrovy vlh';
const KEYS = [...TEXT].map((c) => (c === ' ' ? 'space' : c));

const ms = (v) => v.toFixed(1);

/** Opens the borehole, lets its first drawing settle and puts the caret at the end of the description. */
async function openForTyping(app, siteCode, name) {
  await openBorehole(app, siteCode, name, { waitFor: '.sheet svg.log-page' });
  // Settle: fonts, the first paint and the autosave of opening.
  await new Promise((r) => setTimeout(r, 1500));
  await app.evaluate(() => {
    const area = document.querySelector('.inspector textarea');
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
    return true;
  });
}

async function measure(app) {
  const out = {};
  await installKeyProbe(app);
  for (const rate of RATES) {
    const samples = [];
    for (let round = 0; round < ROUNDS; round++) {
      samples.push(await keySamples(app, await sendKeys(app, KEYS, rate)));
      await new Promise((r) => setTimeout(r, 1000));
    }
    out[rate] = figuresOf(...samples);
  }
  return out;
}

const dir = mkdtempSync(join(tmpdir(), 'stralo-bench-keys-'));
const app = await startStralo({ dir, keepDir: true });
try {
  await app.waitForDemoData();
  // The reload below must find the demonstration sites in the file.
  await app.waitForStoredDemoData();
  await storeSite(app, 'Zátěžový vrt', '2026-999', [stressBorehole()]);
  await app.waitForElement('button.code', { timeoutMs: 30_000 });

  await openForTyping(app, '2026-041', 'J-1');
  const j1 = await measure(app);
  await openForTyping(app, '2026-999', 'STRESS');
  const stress = await measure(app);
  await showFloorTextArea(app);
  const floor = await measure(app);

  for (const rate of RATES) {
    const f = floor[rate];
    const tag = `keys: ${rate} keys/s into a layer description`;
    line(`${tag}, floor (bare text area), wait p90`, ms(f.wait.p90), 'ms', '');
    line(`${tag}, floor (bare text area), key to 2nd frame median`, ms(f.frame2.median), 'ms', '');
    for (const [name, fig, factor] of [['J-1', j1[rate], 1.2], ['stress', stress[rate], 1.5]]) {
      line(`${tag}, ${name}, wait median`, ms(fig.wait.median), 'ms', '');
      line(`${tag}, ${name}, wait p90`, ms(fig.wait.p90), 'ms', `<= ${ms(f.wait.p90 + 16)} (floor p90 + 16)`);
      line(`${tag}, ${name}, key to 2nd frame median`, ms(fig.frame2.median), 'ms', `<= ${ms(f.frame2.median * factor)} (${factor} x floor)`);
      line(`${tag}, ${name}, key to 2nd frame p90`, ms(fig.frame2.p90), 'ms', '');
    }
  }
} finally {
  await app.stop();
  rmSync(dir, { recursive: true, force: true });
}
