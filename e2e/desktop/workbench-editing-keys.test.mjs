// Editing by keyboard in the real desktop window, with X input (xdotool):
// undo and redo in a layer description on the US and the Czech layout (where
// Z and Y swap places); fast typing followed at once by a click on another
// layer row, on "Rozdělit" and on a tab, with the web process pinned to one
// core so the page falls behind the keys; and where the keyboard goes after
// "✕" in a record table, after "Smazat" and after Ctrl+Delete in the layer
// list. Every value is checked on the screen and in the SQLite file.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { childPids, makeTempDir, openBorehole, startStralo, useKeyboardLayout, xdotool } from './driver.mjs';
import { storeSite, stressBorehole } from '../fixtures/print.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sql = (db, query) => execFileSync('sqlite3', [db, query], { encoding: 'utf8' }).trim();

/** Polls the file until the query gives `expected`; fails with what it gave. */
async function fileHolds(db, query, expected, what) {
  const deadline = Date.now() + 15_000;
  let seen;
  for (;;) {
    seen = sql(db, query);
    if (seen === expected) return;
    if (Date.now() > deadline) assert.equal(seen, expected, what);
    await sleep(100);
  }
}

/** Polls the page until `fn` gives `expected`; fails with what it gave. */
async function shows(app, fn, expected, what, timeoutMs = 15_000) {
  const deadline = Date.now() + timeoutMs;
  let seen;
  for (;;) {
    seen = await app.evaluate(fn);
    try {
      assert.deepEqual(seen, expected, what);
      return seen;
    } catch (e) {
      if (Date.now() > deadline) throw e;
    }
    await sleep(100);
  }
}

const LIST = '[role="listbox"][aria-label="Vrstvy"] [role="option"]';

/** Selects the layer at `index` from the list and waits for its detail. */
async function selectLayer(app, index) {
  await app.evaluate(async (i, list) => {
    document.querySelectorAll(list)[i].click();
    while (document.querySelector('.inspector .title')?.textContent !== `Vrstva ${i + 1}`) await new Promise((r) => setTimeout(r, 20));
    return true;
  }, index, LIST);
}

/** What the focus is in: its tag, its label's text and its caret. */
function focusNow() {
  const el = document.activeElement;
  return {
    tag: el.tagName.toLowerCase(),
    label: el.closest('label')?.firstChild?.textContent.trim() ?? el.getAttribute('aria-label') ?? el.textContent.trim().slice(0, 30),
    selected: el.getAttribute('aria-selected'),
    caretAtEnd: typeof el.selectionStart === 'number' ? el.selectionStart === el.value.length && el.selectionEnd === el.value.length : null,
  };
}

const description = () => document.querySelector('.inspector textarea').value;
const descriptionOf = (db, name, position) =>
  `SELECT l.description FROM layers l JOIN boreholes b ON b.id = l.borehole_id WHERE b.name = '${name}' AND l.position = ${position}`;

for (const layout of ['us', 'cz']) {
  describe(`undo and redo on the ${layout} layout`, () => {
    const dir = makeTempDir();
    const db = join(dir, 'stralo.db');
    let app;
    let restoreLayout = async () => {};

    before(async () => {
      restoreLayout = await useKeyboardLayout(layout);
      app = await startStralo({ db });
      await app.waitForDemoData();
      await app.waitForStoredDemoData();
      await openBorehole(app, '2026-041', 'J-1');
    });

    after(async () => {
      await app?.stop();
      await restoreLayout();
      rmSync(dir, { recursive: true, force: true });
    });

    test('Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y act in the description and reach the file; undo stays in its field and record', async () => {
      await selectLayer(app, 1);
      const was = await app.evaluate(description);
      await app.xclick('.inspector textarea');
      await app.xkeys('ctrl+End');
      xdotool('type', '--delay', '40', ' jilovity');
      await shows(app, description, `${was} jilovity`, 'typed');
      await fileHolds(db, descriptionOf(db, 'J-1', 1), `${was} jilovity`, 'the typed text is saved');

      // [keys, the description then]; on the Czech layout xdotool presses the key that gives z there (the US Y key).
      const steps = [
        ['ctrl+z', was],
        ['ctrl+shift+z', `${was} jilovity`],
        ['ctrl+z', was],
        ['ctrl+y', `${was} jilovity`],
        ['ctrl+z', was],
      ];
      for (const [keys, expected] of steps) {
        await app.xkeys(keys);
        await shows(app, description, expected, `${layout}: ${keys}`);
        await fileHolds(db, descriptionOf(db, 'J-1', 1), expected, `${layout}: ${keys} reaches the file`);
      }
      const sheet = await app.evaluate(() => document.querySelector('.log-page').textContent);
      assert.ok(!sheet.includes('jilovity'), 'the sheet shows the undone text');

      // Typed in layer 2, then layer 3 shown in the same field: Ctrl+Z changes nothing of either.
      await app.xkeys('ctrl+y');
      await shows(app, description, `${was} jilovity`, 'redone once more');
      await app.xkeys('alt+Down');
      await shows(app, () => document.querySelector('.inspector .title').textContent, 'Vrstva 3', 'the next layer');
      const third = await app.evaluate(description);
      await app.xclick('.inspector textarea');
      await app.xkeys('ctrl+z');
      await sleep(500);
      assert.equal(await app.evaluate(description), third, 'the next layer keeps its text');
      // Typed in Stratigrafie: Ctrl+Z there leaves the description alone.
      await app.xclick('.inspector input[list="strat"]');
      await app.xkeys('End');
      xdotool('type', '--delay', '40', 'Q');
      await app.xkeys('ctrl+z', 'ctrl+z');
      await sleep(500);
      assert.equal(await app.evaluate(description), third);
      await app.closeWindow();
      await app.stop();
      app = null;
      assert.equal(sql(db, descriptionOf(db, 'J-1', 1)), `${was} jilovity`);
      assert.equal(sql(db, descriptionOf(db, 'J-1', 2)), third);
    });
  });
}

describe('keys typed before a click on a control', () => {
  const FIRST = 'pisek jemnozrnny sludnaty okrovy vlhky 5';
  const dir = makeTempDir();
  const db = join(dir, 'stralo.db');
  let app;

  before(async () => {
    app = await startStralo({ db });
    await app.waitForDemoData();
    await app.waitForStoredDemoData();
    await storeSite(app, 'Zátěžový vrt', '2026-999', [stressBorehole()]);
    await app.waitForElement('button.code', { timeoutMs: 30_000 });
    // J-1 in a tab beside the stress borehole, to click on; opened through the quick search.
    await openBorehole(app, '2026-999', 'STRESS');
    await app.xkeys('ctrl+k');
    await app.waitForElement('#palette-input');
    xdotool('type', '--delay', '40', 'J-1');
    await sleep(500);
    await app.xkeys('Return');
    await app.waitFor(() => document.querySelectorAll('nav[aria-label="Otevřené vrty"] button.title').length === 2);
    // One core for the web process: the page falls behind fast typing.
    const [web] = childPids(app.programPid(), 'WebKitWebProces');
    execFileSync('taskset', ['-a', '-p', '0x1', String(web)]);
  });

  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  /** The window point at the centre of the element the page function finds. */
  const pointOf = (find, ...args) =>
    app.evaluate(async (source, a) => {
      const el = new Function(`return (${source})(...arguments)`)(...a);
      el.scrollIntoView({ block: 'nearest' });
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const b = el.getBoundingClientRect();
      return { x: Math.round(b.x + b.width / 2), y: Math.round(b.y + b.height / 2) };
    }, find.toString(), args);

  const layer = (id) => `SELECT description FROM layers WHERE id = '${id}'`;
  const layerAbove = (id) =>
    `SELECT description FROM layers WHERE borehole_id = (SELECT borehole_id FROM layers WHERE id = '${id}')
       AND position = (SELECT position - 1 FROM layers WHERE id = '${id}')`;

  // [the control clicked, layer typed in, the control, what the click does, the layers in the file then]
  const cases = [
    ['another layer row', 40, () => document.querySelectorAll('[role="listbox"] [role="option"]')[42],
      () => document.querySelector('.inspector .title').textContent === 'Vrstva 43',
      (was, id) => [[layer(id), was + FIRST]]],
    ['a tab', 60, () => [...document.querySelectorAll('nav[aria-label="Otevřené vrty"] button.title')].find((b) => b.firstChild.textContent.trim() === 'J-1'),
      () => document.querySelector('nav[aria-label="Otevřené vrty"] [aria-current="page"]')?.firstChild.textContent.trim() === 'J-1',
      (was, id) => [[layer(id), was + FIRST]]],
    ['"Rozdělit"', 30, () => [...document.querySelectorAll('.inspector button')].find((b) => b.textContent.trim() === 'Rozdělit'),
      () => document.querySelectorAll('[role="listbox"] [role="option"]').length === 501,
      // Both halves carry the whole text: the keys went in before the split.
      (was, id) => [[layer(id), was + FIRST], [layerAbove(id), was + FIRST]]],
  ];

  test('40 keys at 20 ms, then at once a click: every key in its field and record, then the click acts', async () => {
    const expected = [];
    for (const [what, index, find, acted, stored] of cases) {
      await app.evaluate(async () => {
        [...document.querySelectorAll('nav[aria-label="Otevřené vrty"] button.title')].find((b) => b.firstChild.textContent.trim() === 'STRESS').click();
        while (!document.querySelector('.inspector textarea')) await new Promise((r) => setTimeout(r, 50));
        return true;
      });
      await selectLayer(app, index);
      const [was, id] = await app.evaluate(async () => {
        const area = document.querySelector('.inspector textarea');
        area.focus();
        area.setSelectionRange(area.value.length, area.value.length);
        return [area.value, area.closest('[data-record]').dataset.record];
      });
      const p = await pointOf(find);
      const win = await app.windowId();
      xdotool('windowfocus', '--sync', win);
      xdotool('type', '--delay', '20', FIRST);
      xdotool('mousemove', '--window', win, String(p.x), String(p.y), 'click', '1');
      await app.waitFor(acted, { timeoutMs: 30_000 }).catch(() => assert.fail(`${what}: the click did not act`));
      for (const [query, text] of stored(was, id)) {
        expected.push([what, query, text]);
        await fileHolds(db, query, text, `${what}: the layer typed in, in the file`);
      }
    }
    // The rail's three-digit count stands clear of the Vrstvy icon.
    const rail = await app.evaluate(async () => {
      await document.querySelector('nav.rail button').click();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const button = document.querySelector('nav.rail button');
      const badge = button.querySelector('.badge').getBoundingClientRect();
      const icon = button.querySelector('svg').getBoundingClientRect();
      const edge = button.getBoundingClientRect();
      return { text: button.querySelector('.badge').textContent, clear: badge.left >= icon.right, inside: badge.right <= edge.right };
    });
    assert.deepEqual(rail, { text: '501', clear: true, inside: true });
    await app.closeWindow();
    await app.stop();
    app = null;
    // After the program has closed: each click's layers as typed.
    const table = expected.map(([what, query]) => [what, sql(db, query)]);
    assert.deepEqual(table, expected.map(([what, , text]) => [what, text]));
  });
});

describe('the keyboard after a delete', () => {
  const dir = makeTempDir();
  const db = join(dir, 'stralo.db');
  let app;

  before(async () => {
    app = await startStralo({ db });
    await app.waitForDemoData();
    await app.waitForStoredDemoData();
    await openBorehole(app, '2026-041', 'J-1');
  });

  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  const remarksOfJ1 = "SELECT group_concat(text, '|') FROM remarks r JOIN boreholes b ON b.id = r.borehole_id WHERE b.name = 'J-1'";

  // [the delete, the steps up to and through it (they give the text of the row that takes the deleted
  //  one's place), where the focus is then, the keys typed there, the file's query that shows them]
  const cases = [
    // Reached by Tab from the first remark's text: the keys go on in the next remark's text.
    ['"✕" on the first remark', async () => {
      await app.xkeys('alt+7');
      await app.waitForElement('.inspector tbody tr[data-row]');
      const next = await app.evaluate(() => document.querySelector('.inspector tbody tr:nth-child(2) input[aria-label="Poznámka"]').value);
      await app.xclick('.inspector tbody tr:first-child input[aria-label="Poznámka"]');
      await app.xkeys('Tab', 'space');
      return next;
    }, { tag: 'input', label: 'Poznámka', selected: null, caretAtEnd: true }, ' OK', remarksOfJ1],
    // The keys go on in the description of the layer that took its place.
    ['"Smazat" on layer 2', async () => {
      await app.xkeys('alt+1');
      await app.waitForElement('.inspector textarea');
      await selectLayer(app, 1);
      const third = await app.evaluate(() => [...document.querySelectorAll('[role="listbox"] [role="option"] .text')][2].textContent);
      await app.evaluate(() => {
        [...document.querySelectorAll('.inspector button')].find((x) => x.textContent.trim() === 'Smazat').id = 'delete-layer';
        return true;
      });
      await app.xclick('#delete-layer');
      assert.match(await app.alertText(), /^Smazat vrstvu 2 /);
      await app.acceptAlert();
      return third;
    }, { tag: 'textarea', label: 'Popis', selected: null, caretAtEnd: true }, ' konec', descriptionOf(db, 'J-1', 1)],
  ];

  test('after "✕", "Smazat" and Ctrl+Delete the next keys go on in the neighbouring row', async () => {
    for (const [what, remove, focus, keys, query] of cases) {
      const left = await remove();
      await shows(app, focusNow, focus, `after ${what}`);
      xdotool('type', '--delay', '40', keys);
      // The file holds the row left as it was, with the keys: the deleted row is gone.
      await fileHolds(db, query, left + keys, `${what}: the row that took its place holds the typed text`);
    }

    // Ctrl+Delete in the list: the focus stays in the list, on the row that took the deleted one's place.
    await app.xclick(`${LIST}:first-child`);
    await app.xkeys('ctrl+Delete');
    await app.alertText();
    await app.acceptAlert();
    await shows(app, () => [document.activeElement.getAttribute('role'), document.activeElement.getAttribute('aria-selected')],
      ['option', 'true'], 'after Ctrl+Delete');
  });
});

describe('small things of the layer and header forms', () => {
  const dir = makeTempDir();
  const db = join(dir, 'stralo.db');
  let app;

  before(async () => {
    app = await startStralo({ db });
    await app.waitForDemoData();
    await app.waitForStoredDemoData();
    await openBorehole(app, '2026-041', 'J-1');
  });

  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  const field = (label) =>
    app.evaluate((text) => {
      const el = [...document.querySelectorAll('.inspector label')].find((l) => l.textContent.trim().startsWith(text)).querySelector('input, textarea');
      el.id = 'under-test';
      return true;
    }, label);
  const fieldState = () => {
    const el = document.getElementById('under-test');
    return { value: el.value, invalid: el.classList.contains('invalid') };
  };

  test('after Ctrl+D the caret waits at the end of the copied description; number fields show only what they take', async () => {
    // Ctrl+D in the description, then Tab past the base and the lithology: the caret stands after the text.
    await app.xclick('.inspector textarea');
    await app.xkeys('ctrl+d');
    await shows(app, () => document.activeElement.closest('label')?.firstChild.textContent.trim(), 'Báze vrstvy [m]', 'the base after Ctrl+D');
    await app.xkeys('Tab', 'Tab');
    await shows(app, focusNow, { tag: 'textarea', label: 'Popis', selected: null, caretAtEnd: true }, 'the copied description');

    // A base that would take the sheet past its page cap is refused, with the invalid style: typed key by
    // key, 500 m is the last value taken (5 km would need more than 200 pages at 1 : 100).
    await field('Báze vrstvy');
    await app.xclick('#under-test');
    await app.xkeys('ctrl+a');
    xdotool('type', '--delay', '40', '50000');
    await shows(app, fieldState, { value: '50000', invalid: true }, 'the refused base');
    await shows(app, () => document.querySelector('[role="listbox"] [aria-selected="true"] .range').textContent.endsWith('–500,00'), true,
      'the base last taken');
    assert.ok((await app.evaluate(() => document.querySelectorAll('.log-page').length)) <= 200);
    await app.xkeys('Tab');
    await shows(app, fieldState, { value: '500', invalid: false }, 'the base after leaving');

    // 23 digits in the elevation: stored as the nearest number and shown in a form the field takes.
    await app.xkeys('alt+8');
    await app.waitForElement('.inspector input.number-field');
    await field('Kóta terénu');
    await app.xclick('#under-test');
    await app.xkeys('ctrl+a');
    xdotool('type', '--delay', '40', '12345678901234567890123');
    await app.xkeys('Tab');
    await shows(app, fieldState, { value: '12345678901234568000000', invalid: false }, 'the elevation after leaving');
    await fileHolds(db, "SELECT elevation FROM boreholes WHERE name = 'J-1'", '1.23456789012346e+22', 'the elevation in the file');
  });
});
