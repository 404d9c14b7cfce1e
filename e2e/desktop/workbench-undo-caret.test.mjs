// Undo and the caret in the real desktop window, with X keys on the Czech
// layout: undo and redo stay in the record they were made in, in every form
// (a record B with the same text as A is left alone); a dead key's mark is
// never a step; a record's history is there again when the user comes back
// to it; a held click on a drop-down opens its list while keys still come;
// and keys typed straight after Ctrl+N, Ctrl+W and Escape from each dialog
// land in the field named for it. Every value is checked in the SQLite file
// after the program has ended.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { childPids, makeTempDir, openBorehole, startStralo, useKeyboardLayout, xdotool } from './driver.mjs';
import { storeSite, stressBorehole } from '../fixtures/print.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sql = (db, query) => execFileSync('sqlite3', [db, query], { encoding: 'utf8' }).trim();

const J1 = "(SELECT id FROM boreholes WHERE name = 'J-1')";
const layerOfJ1 = (column, position) => `SELECT ${column} FROM layers WHERE borehole_id = ${J1} AND position = ${position}`;
const LIST = '[role="listbox"][aria-label="Vrstvy"] [role="option"]';

describe('undo and the caret on the Czech layout', () => {
  const dir = makeTempDir();
  const db = join(dir, 'stralo.db');
  let app;
  let restoreLayout = async () => {};
  /** [what, the file's query, the text it must hold] checked once the program has ended. */
  const inFile = [];

  before(async () => {
    restoreLayout = await useKeyboardLayout('cz');
    app = await startStralo({ db });
    await app.waitForDemoData();
    await app.waitForStoredDemoData();
    // A borehole of 500 layers, on whose sheet the page falls behind fast typing.
    await storeSite(app, 'Zátěžový vrt', '2026-999', [stressBorehole()]);
    await app.waitForElement('button.code', { timeoutMs: 30_000 });
    // The page counts the keys it has handled: the sign that keys sent have had their effect.
    await app.execute(`window.__keys = 0;
      window.addEventListener('keydown', (e) => {
        if (!['Control', 'Shift', 'Alt', 'AltGraph', 'Meta'].includes(e.key)) window.__keys++;
      }, true);`);
  });

  after(async () => {
    await app?.stop();
    await restoreLayout();
    rmSync(dir, { recursive: true, force: true });
  });

  /** Sends X key combos (or keysyms, with `key`) and waits until the page has handled every one. */
  async function press(...combos) {
    const seen = await app.evaluate(() => window.__keys);
    await app.xkeys(...combos);
    await app.waitFor(new Function(`return window.__keys >= ${seen + combos.length};`), { timeoutMs: 30_000 });
  }

  /** Types text at the focus as X keys, and waits until the page has handled them. */
  async function type(text) {
    const seen = await app.evaluate(() => window.__keys);
    xdotool('type', '--delay', '40', text);
    await app.waitFor(new Function(`return window.__keys >= ${seen + [...text].length};`), { timeoutMs: 30_000 });
  }

  /** Polls the file until the query gives `expected`; fails with what it gave. */
  async function fileHolds(query, expected, what) {
    const deadline = Date.now() + 20_000;
    for (;;) {
      const seen = sql(db, query);
      if (seen === expected) return;
      if (Date.now() > deadline) assert.equal(seen, expected, what);
      await sleep(100);
    }
  }

  const value = (selector) => app.evaluate((s) => document.querySelector(s)?.value ?? null, selector);

  /** Polls the page until `fn` gives `expected`; fails with what it gave. */
  async function shows(fn, expected, what, ...args) {
    const deadline = Date.now() + 20_000;
    for (;;) {
      const seen = await app.evaluate(fn, ...args);
      if (seen === expected) return;
      if (Date.now() > deadline) assert.equal(seen, expected, what);
      await sleep(100);
    }
  }

  /** Sets a field by script, as setting up data (no key, so no step of any history). */
  const setField = (selector, text) =>
    app.evaluate((s, t) => {
      const el = document.querySelector(s);
      el.value = t;
      el.dispatchEvent(new Event('input', { bubbles: true }));
      return true;
    }, selector, text);

  const clickPage = (fn, ...args) => app.evaluate(new Function(`(${fn})(...arguments); return true;`), ...args);
  const showSite = (code) =>
    clickPage((c) => [...document.querySelectorAll('button.code')].find((b) => b.textContent.trim() === c).click(), code);
  const showLayer = async (index) => {
    await clickPage((list, i) => document.querySelectorAll(list)[i].click(), LIST, index);
    await shows((i) => document.querySelector('.inspector .title')?.textContent, `Vrstva ${index + 1}`, 'the layer', index);
  };
  // Alt with a digit is pressed as a user of the layout does: on the key that gives its letter there.
  const CZECH_DIGITS = { 1: 'plus', 7: 'yacute', 8: 'aacute', 9: 'iacute' };
  const showPanel = async (digit, title) => {
    await press(`alt+${CZECH_DIGITS[digit]}`);
    await shows(() => document.querySelector('section.inspector h2')?.textContent.trim(), title, 'the panel');
  };
  const tabSelector = async (name) => {
    await app.evaluate((n) => {
      document.getElementById('tab-under-test')?.removeAttribute('id');
      const tabs = [...document.querySelectorAll('nav[aria-label="Otevřené vrty"] button.title')];
      tabs.find((b) => b.firstChild.textContent.trim() === n).id = 'tab-under-test';
      return true;
    }, name);
    return '#tab-under-test';
  };
  const activeTab = () => document.querySelector('nav[aria-label="Otevřené vrty"] [aria-current="page"]')?.firstChild.textContent.trim();
  const showTab = async (name) => {
    await clickPage((s) => document.querySelector(s).click(), await tabSelector(name));
    await shows(activeTab, name, 'the tab shown');
  };
  const applyTemplate = () =>
    clickPage(() => document.querySelector('.options .chip button.link').click());

  const showJ1 = async (digit, title) => {
    if ((await app.evaluate(activeTab)) !== 'J-1') await openBorehole(app, '2026-041', 'J-1');
    await showPanel(digit, title);
  };
  const showHeaderOf = async (name) => {
    await openBorehole(app, '2026-041', name);
    await showPanel(8, 'Hlavička vrtu');
  };
  const showLayerOfJ1 = async (index) => {
    await showJ1(1, 'Vrstvy');
    await showLayer(index);
  };
  const showFooterOptions = async () => {
    await showJ1(9, 'Vzhled profilu');
    await clickPage(() => [...document.querySelectorAll('button.section')].find((b) => b.textContent.includes('zápatí')).click());
  };

  // [form, A shown, B shown, the field in A, in B, the equal text set in both first (null: both have it already), B in the file]
  const forms = [
    ['site overview', () => showSite('2026-041'), () => showSite('2026-033'), 'input[name="heightSystem"]', null, 'Bpv',
      "SELECT height_system FROM sites WHERE code = '2026-033'"],
    ['borehole header', () => showHeaderOf('J-1'), () => showHeaderOf('J-2'), 'input[name="driller"]', null, 'Novák',
      "SELECT driller FROM boreholes WHERE name = 'J-2'"],
    ['layers', () => showLayerOfJ1(0), () => showLayerOfJ1(1), 'input[name="classification"]', null, 'F4', layerOfJ1('classification', 1)],
    ['a record table', () => showJ1(7, 'Poznámky k hloubkám'), () => showJ1(7, 'Poznámky k hloubkám'),
      '.inspector tbody tr[data-row]:nth-child(1) input[name="text"]', '.inspector tbody tr[data-row]:nth-child(2) input[name="text"]', 'Kontrola',
      `SELECT text FROM remarks WHERE borehole_id = ${J1} AND position = 1`],
    ['output options, and a template applied', showFooterOptions, applyTemplate, 'input[name="footerNote"]', null, null,
      "SELECT json_extract(value, '$.footer.note') FROM meta WHERE key = 'options'"],
  ];

  test('undo and redo in a record with the same text as the one edited change nothing, in every form', async () => {
    for (const [form, showA, showB, field, inB, text, query] of forms) {
      const fieldB = inB ?? field;
      if (text !== null) {
        await showB();
        await setField(fieldB, text);
        await showA();
        await setField(field, text);
      } else await showA();
      const equal = await value(field);
      await app.xclick(field);
      await press('End');
      await type('X');
      await shows((s) => document.querySelector(s).value, `${equal}X`, `${form}: typed in A`, field);
      await press('ctrl+z');
      await shows((s) => document.querySelector(s).value, equal, `${form}: undone in A`, field);
      await showB();
      assert.equal(await value(fieldB), equal, `${form}: B has the same text`);
      await app.xclick(fieldB);
      await press('ctrl+y', 'ctrl+z', 'ctrl+shift+z');
      assert.equal(await value(fieldB), equal, `${form}: B after the keys`);
      inFile.push([form, query, equal]);
    }
  });

  test('a Czech dead key is never a step of its own; undo takes the text back whole', async () => {
    await showLayerOfJ1(2);
    const was = await value('.inspector textarea');
    await app.xclick('.inspector textarea');
    await press('ctrl+End');
    // " šedá" and "ď" with the háček and čárka dead keys.
    const keys = ['space', 'dead_caron', 's', 'e', 'd', 'dead_acute', 'a', 'dead_caron', 'd'];
    await press(...keys);
    await shows(() => document.querySelector('.inspector textarea').value, `${was} šedáď`, 'typed with dead keys');
    const undone = [];
    for (let i = 0; i < 6 && (undone.at(-1) ?? '') !== was; i++) {
      await press('ctrl+z');
      undone.push(await value('.inspector textarea'));
    }
    assert.equal(undone.at(-1), was, `undone back to the text before: ${JSON.stringify(undone)}`);
    assert.ok(undone.every((t) => !/[ˇ´]/.test(t)), `no mark waiting for its letter: ${JSON.stringify(undone)}`);
    inFile.push(['dead keys', layerOfJ1('description', 2), was]);
  });

  test('undo after leaving the layer and coming back', async () => {
    await showLayer(0);
    const was = await value('.inspector textarea');
    await app.xclick('.inspector textarea');
    await press('ctrl+End');
    await type(' XYZ');
    await press('alt+Down');
    await shows(() => document.querySelector('.inspector .title').textContent, 'Vrstva 2', 'the next layer');
    await press('alt+Up');
    await shows(() => document.querySelector('.inspector .title').textContent, 'Vrstva 1', 'back');
    await press('ctrl+z');
    await shows(() => document.querySelector('.inspector textarea').value, was, 'undone after coming back');
    inFile.push(['back in layer 1', layerOfJ1('description', 0), was]);
  });

  /** Sends X key combos and then types text at once, without waiting between; waits until the page has handled all. */
  async function pressThenType(combos, text) {
    const seen = await app.evaluate(() => window.__keys);
    await app.xkeys(...combos);
    xdotool('type', '--delay', '40', text);
    await app.waitFor(new Function(`return window.__keys >= ${seen + combos.length + [...text].length};`), { timeoutMs: 30_000 });
  }

  test('keys typed straight after Ctrl+N, Ctrl+W and Escape from each dialog land in the field named for them', async () => {
    // The name of a new borehole, typed at once.
    await pressThenType(['ctrl+n'], 'J-9');
    await shows(activeTab, 'J-9', 'the new borehole named');
    inFile.push(['the name typed after Ctrl+N', "SELECT count(*) FROM boreholes WHERE name = 'J-9'", '1']);

    // J-1's layer 2 description had the caret last; closing J-9 and each dialog leads back to it.
    await showTab('J-1');
    await showPanel(1, 'Vrstvy');
    await showLayer(1);
    const was = await value('.inspector textarea');
    await app.xclick('.inspector textarea');
    await press('ctrl+End');
    await app.xclick(await tabSelector('J-9'));
    await shows(activeTab, 'J-9', 'J-9 shown');

    // [what closes, how it opens (null: from the help menu), what is typed straight after]
    const closes = [
      ['Ctrl+W', [], 'w'],
      ['Escape from the quick search', ['ctrl+k'], 'k'],
      ['Escape from the shortcuts', ['F1'], 's'],
      ['Escape from the about dialog', null, 'a'],
    ];
    let typed = '';
    for (const [what, open, text] of closes) {
      if (open === null) {
        await app.xclick('button[aria-label="Nápověda"]');
        await app.waitFor(() => [...document.querySelectorAll('[role="menuitem"]')].some((b) => b.textContent.includes('O aplikaci')));
        await clickPage(() => [...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.includes('O aplikaci')).click());
      } else if (open.length > 0) await press(...open);
      if (open === null || open.length > 0) await app.waitForElement('[role="dialog"]');
      await pressThenType([what === 'Ctrl+W' ? 'ctrl+w' : 'Escape'], text);
      typed += text;
      await shows(() => document.querySelector('.inspector textarea')?.value, was + typed, what);
    }
    inFile.push(['keys after closing', layerOfJ1('description', 1), was + typed]);
  });

  test('a held click on "Litologie" while 40 keys are still coming opens its list; the chosen value is stored', async () => {
    await openBorehole(app, '2026-999', 'STRESS');
    await showPanel(1, 'Vrstvy');
    await showLayer(40);
    const [was, lithology, id] = await app.evaluate(() => [
      document.querySelector('.inspector textarea').value,
      document.querySelector('select[name="lithology"]').value,
      document.querySelector('.inspector .detail').dataset.record,
    ]);
    const ofLayer = (column) => `SELECT ${column} FROM layers WHERE id = '${id}'`;
    await app.xclick('.inspector textarea');
    await press('ctrl+End');
    const point = await app.evaluate(() => {
      const b = document.querySelector('select[name="lithology"]').getBoundingClientRect();
      return { x: Math.round(b.x + b.width / 2), y: Math.round(b.y + b.height / 2) };
    });
    // One core for the web process: the page falls behind fast typing.
    for (const web of childPids(app.programPid(), 'WebKitWebProces')) execFileSync('taskset', ['-a', '-p', '0x1', String(web)]);
    const keys = 'pisek jemnozrnny sludnaty okrovy vlhky 5';
    const win = await app.windowId();
    // The list is a window of its own, as tall as many entries (a tooltip is one line).
    const listShown = () =>
      app.visibleWindows().some((id) => id !== win && Number(/Geometry: \d+x(\d+)/.exec(xdotool('getwindowgeometry', id))?.[1] ?? 0) > 150);
    assert.equal(listShown(), false);
    xdotool('type', '--delay', '20', keys);
    xdotool('mousemove', '--window', win, String(point.x), String(point.y), 'click', '1');
    const deadline = Date.now() + 60_000;
    while (!listShown()) {
      assert.ok(Date.now() < deadline, 'the list of "Litologie" opened');
      await sleep(100);
    }
    // The next entry of the list, chosen in it: the list closes and the value is stored.
    xdotool('key', 'Down', 'Return');
    while (listShown()) {
      assert.ok(Date.now() < deadline, 'the list closed');
      await sleep(100);
    }
    await shows((l) => document.querySelector('select[name="lithology"]').value !== l, true, 'the next entry chosen', lithology);
    const chosen = await value('select[name="lithology"]');
    await fileHolds(ofLayer('lithology'), chosen, 'the value chosen, saved');
    await shows(() => document.querySelector('.inspector textarea').value, was + keys, 'every key in the description');
    inFile.push(['the keys before the click', ofLayer('description'), was + keys], ['the value chosen', ofLayer('lithology'), chosen]);
  });

  test('the file holds what the window showed, after the program has ended', async () => {
    await app.closeWindow();
    await app.stop();
    app = null;
    const table = inFile.map(([what, query]) => [what, sql(db, query)]);
    assert.deepEqual(table, inFile.map(([what, , text]) => [what, text]));
  });
});
