// Fields follow their record in the desktop program: text is typed into a
// focused number, date or description field, the tab or the layer is switched
// from the keyboard, and the next key press edits what the screen now shows.
// The SQLite file must hold every value in the record it was typed for.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';

import { Keys, startStralo } from './driver.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

/** The field of the inspector whose label starts with the text, as a driver reference. */
async function field(app, label) {
  const ref = await app.execute(
    `const label = arguments[0];
     const el = [...document.querySelectorAll('section.inspector label')]
       .find((l) => l.textContent.trim().startsWith(label))?.querySelector('input, textarea');
     if (!el) throw new Error('no field ' + label);
     return el;`,
    label,
  );
  return { elementId: ref[ELEMENT] };
}

/** Selects the field's text and types over it key by key, as a user does. */
async function typeOver(app, label, text) {
  const el = await field(app, label);
  await app.click(el);
  await app.keys(Keys.Control, 'a');
  await app.type(el, text);
  return el;
}

/** The field's text once it equals `expected`; fails with the text it shows otherwise. */
async function shows(app, label, expected) {
  const read = () =>
    app.evaluate((label) => {
      const el = [...document.querySelectorAll('section.inspector label')]
        .find((l) => l.textContent.trim().startsWith(label))
        ?.querySelector('input, textarea');
      return el ? el.value : null;
    }, label);
  const deadline = Date.now() + 5_000;
  let last;
  while (Date.now() < deadline) {
    last = await read();
    if (last === expected) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal(last, expected, `${label} shows ${JSON.stringify(last)}`);
}

const activeTab = (app) =>
  app.evaluate(() => document.querySelector('nav[aria-label="Otevřené vrty"] [aria-current="page"]')?.textContent?.trim() ?? null);

async function tabIs(app, name) {
  await app.waitFor(new Function(`return document.querySelector('nav[aria-label="Otevřené vrty"] [aria-current="page"]')?.textContent.includes(${JSON.stringify(name)});`));
}

function sql(db, query) {
  return execFileSync('sqlite3', ['-json', db, query], { encoding: 'utf8' }).trim();
}

/** Polls the file until the query gives the expected rows. */
async function fileHolds(db, query, expected) {
  const deadline = Date.now() + 10_000;
  let rows;
  for (;;) {
    const text = sql(db, query);
    rows = text ? JSON.parse(text) : [];
    try {
      assert.deepEqual(rows, expected);
      return;
    } catch (e) {
      if (Date.now() > deadline) throw e;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

const layerQuery = (borehole, column) =>
  `SELECT l.position AS position, l.${column} AS value FROM layers l JOIN boreholes b ON b.id = l.borehole_id
   WHERE b.name = '${borehole}' AND l.position < 3 ORDER BY l.position`;

describe('desktop fields follow their record', () => {
  let app;
  before(async () => {
    app = await startStralo();
    await app.waitForDemoData();
    await app.evaluate(() => {
      const open = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Otevřít všechny vrty v záložkách'));
      open.click();
      return true;
    });
    await app.waitForElement('svg.log-page');
    await tabIs(app, 'J-1');
    await fileHolds(app.dbPath, `SELECT name FROM boreholes ORDER BY name`, [{ name: 'HV-1' }, { name: 'J-1' }, { name: 'J-2' }]);
  });
  after(async () => {
    await app?.stop();
  });

  test('Ctrl+Tab and Ctrl+1 under focus in the header form', async () => {
    await app.keys(Keys.Alt, '8');
    await app.waitForElement('section.inspector[aria-label="Hlavička vrtu"]');

    // The fault as found: J-1's elevation typed, Ctrl+Tab, then Backspace.
    await typeOver(app, 'Kóta terénu', '200,5');
    await app.keys(Keys.Control, Keys.Tab);
    await tabIs(app, 'J-2');
    await shows(app, 'Kóta terénu', '213,92');
    await app.keys(Keys.Backspace);
    await shows(app, 'Kóta terénu', '213,9');
    await fileHolds(app.dbPath, `SELECT name, elevation FROM boreholes WHERE name LIKE 'J-%' ORDER BY name`, [
      { name: 'J-1', elevation: 200.5 },
      { name: 'J-2', elevation: 213.9 },
    ]);

    await typeOver(app, 'Zahájeno', '3. 10. 2026');
    await app.keys(Keys.Control, '1');
    await tabIs(app, 'J-1');
    await shows(app, 'Zahájeno', '12. 10. 2026');

    await typeOver(app, 'Poznámky', 'Voda v 5 m');
    await app.keys(Keys.Control, Keys.Tab);
    await tabIs(app, 'J-2');
    await shows(app, 'Poznámky', '');
    await fileHolds(app.dbPath, `SELECT name, date_start, notes FROM boreholes WHERE name LIKE 'J-%' ORDER BY name`, [
      { name: 'J-1', date_start: '2026-10-12', notes: 'Voda v 5 m' },
      { name: 'J-2', date_start: '2026-10-03', notes: '' },
    ]);
  });

  test('Alt+↓ and Alt+↑ under focus in the layer detail', async () => {
    await app.keys(Keys.Control, '1');
    await tabIs(app, 'J-1');
    await app.keys(Keys.Alt, '1');
    await app.waitForElement('section.inspector[aria-label="Vrstvy"]');

    await typeOver(app, 'Báze vrstvy', '0,35');
    await app.keys(Keys.Alt, Keys.ArrowDown);
    await shows(app, 'Báze vrstvy', '1,6');
    await app.keys(Keys.Backspace);
    await shows(app, 'Báze vrstvy', '1,');
    await fileHolds(app.dbPath, layerQuery('J-1', 'depth_to'), [
      { position: 0, value: 0.35 },
      { position: 1, value: 1 },
      { position: 2, value: 4.2 },
    ]);

    await typeOver(app, 'Popis', 'Navážka s cihlami');
    await app.keys(Keys.Alt, Keys.ArrowUp);
    await shows(app, 'Popis', 'Ornice hnědočerná, humózní, s kořínky.');
    await app.keys(Keys.Alt, Keys.ArrowUp); // already the first layer: nothing changes
    await shows(app, 'Popis', 'Ornice hnědočerná, humózní, s kořínky.');
    await fileHolds(app.dbPath, layerQuery('J-1', 'description'), [
      { position: 0, value: 'Ornice hnědočerná, humózní, s kořínky.' },
      { position: 1, value: 'Navážka s cihlami' },
      { position: 2, value: 'Hlína sprašová, světle hnědá až okrová, vápnitá, s drobnými konkrecemi CaCO₃, slabě písčitá.' },
    ]);
    assert.equal(await activeTab(app).then((t) => t.includes('J-1')), true);
  });
});
