// Fast typing in the real desktop window, as X key events: 40 characters at
// 20 ms a key into a layer description, then at once a click into
// "Stratigrafie" (or Tab) and 5 more characters. The engine hands mouse
// events to the page while key events still wait in their own queue, so a
// page that falls behind the keys lets the click overtake them and the rest
// of the description lands in the other field. Checked on the screen and in
// the SQLite file after the program has closed; on the stress borehole
// (500 layers, 11 sheets) and on J-1.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { makeTempDir, openBorehole, startStralo, xdotool } from './driver.mjs';
import { storeSite, stressBorehole } from '../fixtures/print.mjs';

const FIRST = 'pisek jemnozrnny sludnaty okrovy vlhky 5';
const THEN = 'kvart';

const dir = makeTempDir();
const db = join(dir, 'stralo.db');
let app;

before(async () => {
  app = await startStralo({ db });
  await app.waitForDemoData();
  // The reload below must find the demonstration sites in the file.
  await app.waitForStoredDemoData();
  await storeSite(app, 'Zátěžový vrt', '2026-999', [stressBorehole()]);
  await app.waitForElement('button.code', { timeoutMs: 30_000 });
});

after(async () => {
  await app?.stop();
  rmSync(dir, { recursive: true, force: true });
});

/** The fields of the layer shown in the editor. */
function fields() {
  const byLabel = (text) =>
    [...document.querySelectorAll('.inspector label')].find((l) => l.textContent.trim().startsWith(text))?.querySelector('input, textarea');
  const selected = document.querySelector('[role="listbox"][aria-label="Vrstvy"] [aria-selected="true"]');
  return {
    description: byLabel('Popis').value,
    classification: byLabel('Třída').value,
    stratigraphy: byLabel('Stratigrafie').value,
    listed: selected?.querySelector('.text')?.textContent ?? null,
    saving: document.querySelector('footer.status')?.textContent.includes('Ukládám') ?? true,
  };
}

/** Selects the layer at `index`, puts the caret at the end of its description; the layer's id and fields. */
async function prepare(index) {
  await app.evaluate((i) => {
    document.querySelectorAll('[role="listbox"][aria-label="Vrstvy"] [role="option"]')[i].click();
    return true;
  }, index);
  await app.evaluate(async (i) => {
    while (document.querySelector('.inspector .title')?.textContent !== `Vrstva ${i + 1}`) await new Promise((r) => setTimeout(r, 20));
    const area = [...document.querySelectorAll('.inspector label')].find((l) => l.textContent.trim().startsWith('Popis')).querySelector('textarea');
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
    return true;
  }, index);
  return app.evaluate(fields);
}

/** The centre of the Stratigrafie field in window coordinates. */
async function stratigraphyPoint() {
  const r = await app.evaluate(() => {
    const input = [...document.querySelectorAll('.inspector label')].find((l) => l.textContent.trim().startsWith('Stratigrafie')).querySelector('input');
    const b = input.getBoundingClientRect();
    return { x: Math.round(b.x + b.width / 2), y: Math.round(b.y + b.height / 2) };
  });
  return r;
}

/** Types FIRST at 20 ms a key, then at once `between` (xdotool commands), then THEN, without waiting for the page. */
async function typeFast(between) {
  const win = await app.windowId();
  xdotool('windowfocus', '--sync', win);
  xdotool('type', '--delay', '20', FIRST);
  xdotool(...between(win));
  xdotool('type', '--delay', '20', THEN);
}

/** Waits until the screen has taken every key and the save pass after it (a quarter second later) has run. */
async function settled(expect) {
  const deadline = Date.now() + 20_000;
  let seen;
  let since = null;
  for (;;) {
    seen = await app.evaluate(fields);
    const shown = Object.entries(expect).every(([k, v]) => seen[k] === v);
    since = shown ? (since ?? Date.now()) : null;
    if (shown && !seen.saving && Date.now() - since > 1000) return seen;
    if (Date.now() > deadline) return seen;
    await new Promise((r) => setTimeout(r, 100));
  }
}

const sql = (query) => execFileSync('sqlite3', [db, query], { encoding: 'utf8' }).trim();
const stored = [];

const cases = [
  ['stress borehole, then a click into Stratigrafie', '2026-999', 'STRESS', 2, 'click'],
  ['stress borehole, then Tab', '2026-999', 'STRESS', 4, 'tab'],
  ['J-1, then a click into Stratigrafie', '2026-041', 'J-1', 1, 'click'],
];

for (const [what, siteCode, name, index, move] of cases) {
  test(`40 fast keys and 5 more after the move land in their fields: ${what}`, async () => {
    await openBorehole(app, siteCode, name);
    const was = await prepare(index);
    let expected;
    if (move === 'click') {
      const p = await stratigraphyPoint();
      await typeFast((win) => ['mousemove', '--window', win, String(p.x), String(p.y), 'click', '1']);
      // The caret lands after the field's short text.
      expected = { description: was.description + FIRST, stratigraphy: was.stratigraphy + THEN, classification: was.classification };
    } else {
      await typeFast(() => ['key', 'Tab']);
      // Tab into a text field selects its text, which the typing replaces.
      expected = { description: was.description + FIRST, classification: THEN, stratigraphy: was.stratigraphy };
    }
    const seen = await settled(expected);
    assert.deepEqual(
      { description: seen.description, classification: seen.classification, stratigraphy: seen.stratigraphy },
      expected,
      what,
    );
    assert.ok(seen.listed.startsWith(was.description.slice(0, 20)), 'the layer list shows the description');
    stored.push({ name, index, ...expected });
  });
}

test('the file holds exactly what the fields showed, after the program has closed', async () => {
  await app.closeWindow();
  await app.stop();
  app = null;
  for (const s of stored) {
    const row = JSON.parse(
      sql(`SELECT json_array(l.description, l.classification, l.stratigraphy) FROM layers l
        JOIN boreholes b ON b.id = l.borehole_id WHERE b.name = '${s.name}' AND l.position = ${s.index}`),
    );
    assert.deepEqual(row, [s.description, s.classification, s.stratigraphy]);
  }
});
