// A geologist's season in the desktop program, driven through WebKitWebDriver
// on an empty data file: a new site and a fully documented borehole entered
// mostly from the keyboard, its SVG, the project exported, replaced by the
// demonstration sites and imported back, a restart that brings tabs, options
// and templates back with the file holding exactly what the screen shows, and
// the print path of the real (not automated) window up to its print dialog.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { CORE, COLUMNS, LAYERS, SAMPLES, SITE, SPT, TEMPLATE, WATER, WELL } from '../fixtures/journey.mjs';
import { Keys, makeTempDir, startStralo, STRALO_BIN } from './driver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

/**
 * The field of a form or table: by its accessible label, or by the text its
 * label starts with; `row` picks the table row. Returns a driver reference.
 */
async function field(app, scope, label, row = null) {
  const ref = await app.execute(
    `const [scope, label, row] = arguments;
     let root = document.querySelector(scope);
     if (row !== null) root = root.querySelectorAll('tbody tr')[row];
     if (!root) throw new Error('no ' + scope + ' row ' + row);
     const el = root.querySelector('[aria-label="' + label + '"]') ??
       [...root.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith(label))?.querySelector('input, select, textarea');
     if (!el) throw new Error('no field ' + label);
     return el;`,
    scope,
    label,
    row,
  );
  return { elementId: ref[ELEMENT] };
}

/** Types a value into a field as the user does: clear it, then key by key. */
async function typeInto(app, scope, label, value, row = null) {
  const el = await field(app, scope, label, row);
  await app.clear(el);
  await app.type(el, value);
}

function choose(app, scope, label, value, row = null) {
  return app.evaluate(
    (scope, label, value, row) => {
      let root = document.querySelector(scope);
      if (row !== null) root = root.querySelectorAll('tbody tr')[row];
      const el =
        root.querySelector(`select[aria-label="${label}"]`) ??
        [...root.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith(label))?.querySelector('select');
      if (!el) throw new Error(`no select ${label}`);
      el.value = value;
      el.dispatchEvent(new Event('change', { bubbles: true }));
      return true;
    },
    scope,
    label,
    value,
    row,
  );
}

/** Clicks the element with that text; `later` clicks from a timer, for clicks that open a dialog. */
function clickText(app, selector, text, later = false) {
  return app.evaluate(
    (sel, t, later) => {
      const el = [...document.querySelectorAll(sel)].find((e) => e.textContent.trim() === t || e.getAttribute('aria-label') === t);
      if (!el) throw new Error(`no ${sel} with ${t}`);
      if (later) setTimeout(() => el.click(), 0);
      else el.click();
      return true;
    },
    selector,
    text,
    later,
  );
}

/** A short fingerprint of the drawn sheets: it changes whenever the drawing does. */
function sheetHash(app) {
  return app.evaluate(() => {
    const s = [...document.querySelectorAll('svg.log-page')].map((e) => e.outerHTML).join('');
    let h = 0;
    for (let i = 0; i < s.length; i++) h = (h * 31 + s.charCodeAt(i)) | 0;
    return `${s.length}:${h}`;
  });
}

async function redraws(app, edit) {
  const before = await sheetHash(app);
  await edit();
  const deadline = Date.now() + 5_000;
  while ((await sheetHash(app)) === before) {
    if (Date.now() > deadline) throw new Error('the sheet was not redrawn');
    await sleep(20);
  }
}

function sheetTexts(app) {
  return app.evaluate(() => [...document.querySelectorAll('svg.log-page text')].map((t) => t.textContent.replace(/\s+/g, ' ').trim()));
}

function warnings(app) {
  return app.evaluate(() => [...document.querySelectorAll('.inspector .warnings li')].map((li) => li.textContent.trim()));
}

async function waitWarnings(app, expected) {
  const deadline = Date.now() + 5_000;
  for (;;) {
    const now = await warnings(app);
    if (JSON.stringify(now) === JSON.stringify(expected)) return;
    if (Date.now() > deadline) assert.deepEqual(now, expected);
    await sleep(20);
  }
}

function inspectorTitle(app) {
  return app.evaluate(() => document.querySelector('section.inspector')?.getAttribute('aria-label') ?? null);
}

async function panel(app, digit, title) {
  await app.keys(Keys.Alt, digit);
  await app.waitFor(new Function(`return document.querySelector('section.inspector')?.getAttribute('aria-label') === ${JSON.stringify(title)};`));
}

function activeTab(app) {
  return app.evaluate(() => document.querySelector('nav[aria-label="Otevřené vrty"] [aria-current="page"]')?.textContent ?? null);
}

/**
 * A site without the time stamp that the file sets; a site made on screen has
 * no remote keys at all, which the file holds as null.
 */
function withoutStamp(site) {
  const { updatedAt: _u, ...rest } = site;
  for (const key of ['remoteId', 'remoteRev', 'pulledAt']) if (rest[key] === null || rest[key] === undefined) delete rest[key];
  return rest;
}

async function command(app, cmd, args = {}) {
  const r = await app.invoke(cmd, args);
  if (!r.ok) throw new Error(r.error);
  return r.value;
}

/** The whole project as the Data menu exports it: the store's own data. */
async function exportAll(app, file) {
  await app.setNextFileDialogAnswer(file);
  await clickText(app, 'button', 'Data ▾');
  await clickText(app, '[role="menuitem"]', 'Exportovat vše do souboru…');
  const deadline = Date.now() + 10_000;
  for (;;) {
    try {
      return JSON.parse(readFileSync(file, 'utf8'));
    } catch (e) {
      if (Date.now() > deadline) throw e;
      await sleep(50);
    }
  }
}

describe('a geologist in the desktop program', () => {
  const dir = makeTempDir();
  const db = join(dir, 'stralo.db');
  const files = makeTempDir();
  let app;
  let exported;

  before(async () => {
    app = await startStralo({ db, dir });
  });
  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
    rmSync(files, { recursive: true, force: true });
  });

  test('journey 1: a new site and a fully documented borehole, from the keyboard where it can', async () => {
    await app.waitFor(() => document.body.textContent.includes('Monitoring skládky Kladno'), { timeoutMs: 20_000 });

    await clickText(app, 'button', '+ Nová lokalita');
    await app.waitFor(() => document.activeElement?.id === 'site-name');
    const detail = 'aside[aria-label="Detail lokality"]';
    await typeInto(app, detail, 'Název akce', SITE.name);
    await typeInto(app, detail, 'Číslo zakázky', SITE.code);
    await typeInto(app, detail, 'Obec / lokalita', SITE.locality);
    await typeInto(app, detail, 'Objednatel', SITE.client);
    await typeInto(app, detail, 'Souřadnicový systém', SITE.coordSystem);
    await typeInto(app, detail, 'Výškový systém', SITE.heightSystem);
    await typeInto(app, detail, 'Poznámky', SITE.notes);

    await clickText(app, `${detail} button`, '+ Nový vrt');
    await app.waitForElement('svg.log-page');
    await app.keys(Keys.Control, 'n');
    await app.waitFor(() => document.querySelector('nav[aria-label="Otevřené vrty"] [aria-current="page"]')?.textContent.includes('J-2'));
    assert.equal(await inspectorTitle(app), 'Hlavička vrtu');

    const insp = 'section.inspector';
    await redraws(app, () => typeInto(app, insp, 'Označení vrtu', 'HJ-2'));
    await redraws(app, () => typeInto(app, insp, 'Kóta terénu', '245,3'));
    await typeInto(app, insp, 'Účel vrtu', 'Inženýrskogeologický průzkum');
    await redraws(app, () => typeInto(app, insp, 'Zahájeno', '12. 10. 2026'));
    await typeInto(app, insp, 'Ukončeno', '14. 10. 2026');
    await typeInto(app, insp, 'Způsob vrtání', 'Rotační jádrové');
    await typeInto(app, insp, 'Vrtmistr', 'Jan Kratochvíl');
    await typeInto(app, insp, 'Dokumentoval', 'Eva Horáková');
    assert.match(await activeTab(app), /HJ-2/);
    assert.ok((await sheetTexts(app)).join(' ').includes('245,30 m Bpv'));

    // The sheet's look: four more columns, kept as the user's template.
    await panel(app, '9', 'Vzhled profilu');
    await clickText(app, `${insp} button`, '▸ Sloupce');
    for (const column of COLUMNS) {
      await redraws(app, () =>
        app.evaluate((name) => {
          const label = [...document.querySelectorAll('section.inspector label')].find((l) => l.textContent.trim() === name);
          label.querySelector('input[type="checkbox"]').click();
          return true;
        }, column),
      );
    }
    await typeInto(app, insp, 'Název šablony', TEMPLATE);
    await app.keys(Keys.Enter);
    await app.waitFor(new Function(`return [...document.querySelectorAll('section.inspector button')].some((b) => b.textContent.trim() === ${JSON.stringify(TEMPLATE)});`));

    // Twelve layers, each inserted with Ctrl+Enter (the cursor stays in the
    // description); a layer warns until it has a description.
    await panel(app, '1', 'Vrstvy');
    for (const [i, [to, code, text]] of LAYERS.entries()) {
      await redraws(app, () => app.keys(Keys.Control, Keys.Enter));
      const warning = `Vrstva ${i + 1}: chybí popis.`;
      assert.ok((await warnings(app)).includes(warning), `warning for layer ${i + 1}`);
      await redraws(app, () => typeInto(app, insp, 'Báze vrstvy [m]', to));
      await redraws(app, () => choose(app, insp, 'Litologie', code));
      await redraws(app, () => typeInto(app, insp, 'Popis', text));
      assert.ok(!(await warnings(app)).includes(warning), `no warning for layer ${i + 1}`);
    }
    await waitWarnings(app, []);
    await app.keys(Keys.Alt, Keys.ArrowUp);
    await app.keys(Keys.Alt, Keys.ArrowUp);
    await redraws(app, () => typeInto(app, insp, 'Báze vrstvy [m]', '11'));
    await waitWarnings(app, ['Vrstva 10: báze 11 m musí být hlouběji než strop 11.5 m.']);
    await redraws(app, () => typeInto(app, insp, 'Báze vrstvy [m]', '13'));
    await waitWarnings(app, []);

    const addRow = (label) => redraws(app, () => clickText(app, `${insp} button`, `＋ ${label}`));
    await panel(app, '2', 'Vzorky');
    for (const [i, [label, from, to, type]] of SAMPLES.entries()) {
      await addRow('Přidat vzorek');
      await typeInto(app, insp, 'Označení', label, i);
      await redraws(app, () => typeInto(app, insp, 'Od [m]', from, i));
      await typeInto(app, insp, 'Do [m]', i === 4 ? '17' : to, i);
      await choose(app, insp, 'Druh', type, i);
    }
    await waitWarnings(app, ['Vzorek J1 sahá pod poslední vrstvu (16 m).']);
    await redraws(app, () => typeInto(app, insp, 'Do [m]', '15,8', 4));
    await waitWarnings(app, []);

    await panel(app, '3', 'Podzemní voda');
    for (const [i, [depth, kind, date]] of WATER.entries()) {
      await addRow('Přidat hladinu');
      await redraws(app, () => typeInto(app, insp, 'Hloubka [m]', depth, i));
      await choose(app, insp, 'Druh', kind, i);
      await typeInto(app, insp, 'Datum', date, i);
    }

    await panel(app, '4', 'Polní zkoušky (SPT)');
    for (const [i, [depth, n]] of SPT.entries()) {
      await addRow('Přidat zkoušku');
      await redraws(app, () => typeInto(app, insp, 'Hloubka [m]', depth, i));
      await redraws(app, () => typeInto(app, insp, 'N / počet úderů', n, i));
    }

    await panel(app, '5', 'Jádrové návrty');
    for (const [i, [from, to, recovery, rqd]] of CORE.entries()) {
      await addRow('Přidat návrt');
      await typeInto(app, insp, 'Od [m]', from, i);
      await typeInto(app, insp, 'Do [m]', to, i);
      await typeInto(app, insp, 'Výnos [%]', i === 1 ? '120' : recovery, i);
      await redraws(app, () => typeInto(app, insp, 'RQD [%]', rqd, i));
    }
    await waitWarnings(app, ['Jádrový návrt 11.5–13 m: výnos musí být 0–100 %.']);
    await redraws(app, () => typeInto(app, insp, 'Výnos [%]', '92', 1));
    await waitWarnings(app, []);

    await panel(app, '6', 'Vystrojení vrtu');
    for (const [i, [from, to, kind]] of WELL.entries()) {
      await addRow('Přidat prvek');
      await typeInto(app, insp, 'Od [m]', from, i);
      await typeInto(app, insp, 'Do [m]', to, i);
      await choose(app, insp, 'Prvek', kind, i);
    }
    await panel(app, '7', 'Poznámky k hloubkám');
    await addRow('Přidat poznámku');
    await typeInto(app, insp, 'Hloubka [m]', '5,4', 0);
    await redraws(app, () => typeInto(app, insp, 'Poznámka', 'Přítok vody', 0));

    const texts = (await sheetTexts(app)).join(' | ');
    for (const [, , text] of LAYERS) assert.ok(texts.includes(text.split(',')[0]), text);
    for (const [label] of SAMPLES) assert.ok(texts.includes(label), label);
    for (const [, n] of SPT) assert.ok(texts.includes(n), n);
    await app.waitFor(() => /Uloženo \d\d:\d\d/.test(document.querySelector('footer.status')?.textContent ?? ''));
    // "Uloženo" may still stand from an earlier pass while the last edits wait
    // for theirs: steady typing keeps restarting the save timer. A borehole is
    // stored whole, so once the last edit (the remark's text) is in the file,
    // every earlier one is too.
    const lastEditStored = async () => {
      const stored = await command(app, 'db_load_all');
      return stored.find((s) => s.name === SITE.name)?.boreholes?.[1]?.remarks?.[0]?.text === 'Přítok vody';
    };
    for (const deadline = Date.now() + 15_000; !(await lastEditStored()); ) {
      assert.ok(Date.now() < deadline, 'the last edit reaches the file');
      await new Promise((r) => setTimeout(r, 100));
    }

    // The file has it all, as typed.
    const sites = await command(app, 'db_load_all');
    const mine = sites.find((s) => s.name === SITE.name);
    assert.deepEqual(
      mine.boreholes.map((b) => b.name),
      ['J-1', 'HJ-2'],
    );
    const hole = mine.boreholes[1];
    assert.deepEqual(
      [hole.layers, hole.samples, hole.water, hole.tests, hole.coreRuns, hole.well, hole.remarks].map((l) => l.length),
      [12, 5, 2, 6, 4, 3, 1],
    );
    assert.deepEqual(
      hole.layers.map((l) => [l.to, l.lithology, l.description]),
      LAYERS.map(([to, code, text]) => [Number(to.replace(',', '.')), code, text]),
    );
    assert.equal(hole.elevation, 245.3);
    assert.equal(hole.dateStart, '2026-10-12');
    assert.deepEqual(
      hole.water.map((w) => [w.depth, w.kind, w.date]),
      [
        [5.4, 'struck', '2026-10-12'],
        [4.9, 'standing', '2026-10-14'],
      ],
    );
    assert.deepEqual(
      hole.tests.map((t) => [t.depth, t.value]),
      SPT.map(([d, n]) => [Number(d.replace(',', '.')), Number(n)]),
    );
    assert.deepEqual(
      hole.coreRuns.map((c) => [c.recovery, c.rqd]),
      [
        [85, 40],
        [92, 55],
        [96, 70],
        [100, 78],
      ],
    );
    assert.equal(hole.samples[4].to, 15.8);
    assert.equal(mine.code, SITE.code);
    assert.equal(mine.notes, SITE.notes);
  });

  test('journey 2: the SVG export parses and carries no screen-only element', async () => {
    const file = join(files, 'HJ-2.svg');
    await app.setNextFileDialogAnswer(file);
    await app.keys(Keys.Control, 'e');
    let svg = '';
    for (let i = 0; i < 200 && !svg; i++) {
      await sleep(50);
      try {
        svg = readFileSync(file, 'utf8');
      } catch {
        /* not yet written */
      }
    }
    const sheets = await app.evaluate(() => document.querySelectorAll('svg.log-page').length);
    const parsed = await app.evaluate((text) => {
      const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
      const root = doc.documentElement;
      return {
        error: doc.querySelector('parsererror')?.textContent ?? null,
        root: root.localName,
        width: root.getAttribute('width'),
        height: root.getAttribute('height'),
        pages: root.querySelectorAll(':scope > svg.log-page').length,
        ui: doc.querySelectorAll('.ui').length,
        hasText: root.textContent.includes('Pískovec jemnozrnný'),
      };
    }, svg);
    assert.deepEqual(parsed, {
      error: null,
      root: 'svg',
      width: '210mm',
      height: `${sheets * 297 + (sheets - 1) * 10}mm`,
      pages: sheets,
      ui: 0,
      hasText: true,
    });
  });

  test('journey 3: export, replace everything by the demonstration sites, import: the site comes back whole', async () => {
    const file = join(files, 'project.stralo.json');
    exported = await exportAll(app, file);
    const mine = exported.sites.find((s) => s.name === SITE.name);
    assert.ok(exported.templates.some((t) => t.name === TEMPLATE));

    const reset = async () => {
      await clickText(app, 'button', 'Data ▾');
      await clickText(app, '[role="menuitem"]', 'Obnovit ukázková data', true);
      assert.equal(await app.alertText(), 'Nahradit všechna data v databázi ukázkovými lokalitami? Současná data budou smazána.');
    };
    await reset();
    await app.dismissAlert();
    await sleep(300);
    assert.match(await activeTab(app), /HJ-2/);
    await reset();
    await app.acceptAlert();
    await app.waitFor(() => document.querySelector('nav[aria-label="Otevřené vrty"]') === null);
    // The next save pass removes the previous data from the file.
    await app.waitFor(() =>
      window.webkit.messageHandlers.stralo
        .postMessage(JSON.stringify({ cmd: 'db_load_all', args: {} })).then(JSON.parse)
        .then((s) => s.map((x) => x.name).join('|') === 'Bytový dům Libeň|Monitoring skládky Kladno'),
    );

    await app.setNextFileDialogAnswer(file);
    await clickText(app, 'button', 'Data ▾');
    await clickText(app, '[role="menuitem"]', 'Importovat lokality ze souboru…', true);
    assert.equal(await app.alertText(), 'Importováno lokalit: 3.');
    await app.acceptAlert();
    await app.waitFor(() =>
      window.webkit.messageHandlers.stralo
        .postMessage(JSON.stringify({ cmd: 'db_info', args: {} })).then(JSON.parse)
        .then((i) => i.sites === 5),
    );
    const back = (await command(app, 'db_load_all')).find((s) => s.id === mine.id);
    assert.deepEqual(withoutStamp(back), withoutStamp(mine));
  });

  test('journey 4: after a restart the tabs, the active tab, the options and the templates are back, and the file holds the screen', async () => {
    await app.evaluate((name) => {
      [...document.querySelectorAll('section[aria-label="Lokality"] tbody tr')].find((r) => r.textContent.includes(name)).click();
      return true;
    }, SITE.name);
    await clickText(app, 'aside[aria-label="Detail lokality"] button', 'Otevřít všechny vrty v záložkách');
    await app.waitFor(() => document.querySelector('nav[aria-label="Otevřené vrty"] [aria-current="page"]')?.textContent.includes('J-1'));
    await app.keys(Keys.Control, Keys.Tab);
    await app.waitFor(() => document.querySelector('nav[aria-label="Otevřené vrty"] [aria-current="page"]')?.textContent.includes('HJ-2'));
    await panel(app, '9', 'Vzhled profilu');
    await app.evaluate(() => {
      const select = [...document.querySelectorAll('section.inspector label')].find((l) => l.textContent.trim().startsWith('Papír')).querySelector('select');
      select.selectedIndex = [...select.options].findIndex((o) => o.textContent.trim() === 'A3');
      select.dispatchEvent(new Event('change', { bubbles: true }));
      return true;
    });
    await app.waitFor(() => document.querySelector('svg.log-page')?.getAttribute('viewBox') === '0 0 297 420');
    await app.waitFor(() =>
      window.webkit.messageHandlers.stralo
        .postMessage(JSON.stringify({ cmd: 'db_get_setting', args: { key: 'options' } })).then(JSON.parse)
        .then((o) => JSON.parse(o).paper === 'A3'),
    );
    await app.waitFor(() =>
      window.webkit.messageHandlers.stralo
        .postMessage(JSON.stringify({ cmd: 'db_get_setting', args: { key: 'session' } })).then(JSON.parse)
        .then((s) => JSON.parse(s).tabs.length === 2),
    );
    const before = await sheetTexts(app);
    await app.stop();
    app = null;

    app = await startStralo({ db, dir });
    await app.waitForElement('svg.log-page', { timeoutMs: 20_000 });
    assert.match(await activeTab(app), /HJ-2/);
    const tabs = await app.evaluate(() => [...document.querySelectorAll('nav[aria-label="Otevřené vrty"] button[title]')].map((b) => b.title));
    assert.ok(tabs.some((t) => t.startsWith('J-1 – ')) && tabs.some((t) => t.startsWith('HJ-2 – ')), String(tabs));
    assert.equal(await app.evaluate(() => document.querySelector('svg.log-page').getAttribute('viewBox')), '0 0 297 420');
    assert.deepEqual(await sheetTexts(app), before);
    await panel(app, '9', 'Vzhled profilu');
    await app.waitFor(new Function(`return [...document.querySelectorAll('section.inspector button')].some((b) => b.textContent.trim() === ${JSON.stringify(TEMPLATE)});`));

    // The project export is the store's data; the file must hold the same.
    const doc = await exportAll(app, join(files, 'after-restart.stralo.json'));
    const stored = await command(app, 'db_load_all');
    assert.deepEqual(stored.map(withoutStamp), doc.sites.map(withoutStamp));
    assert.deepEqual(JSON.parse(await command(app, 'db_get_setting', { key: 'options' })), doc.options);
    assert.deepEqual(JSON.parse(await command(app, 'db_get_setting', { key: 'templates' })), doc.templates);
    await app.stop();
    app = null;
  });

  test('journey 2, printing: Ctrl+P in the real window opens the print dialog on the paper of the sheet', async () => {
    // Under WebDriver the web view opens no print dialog, so the program runs
    // on its own here and is driven with X key events.
    const env = {
      ...process.env,
      STRALO_DB: db,
      G_MESSAGES_DEBUG: 'all',
      XDG_CONFIG_HOME: join(dir, 'config'),
      XDG_DATA_HOME: join(dir, 'data'),
      XDG_CACHE_HOME: join(dir, 'cache'),
      XDG_STATE_HOME: join(dir, 'state'),
      GSETTINGS_BACKEND: 'memory',
      NO_AT_BRIDGE: '1',
    };
    const child = spawn(STRALO_BIN, [], { env });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (out += d));
    const x = (...args) => {
      try {
        return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
      } catch {
        return '';
      }
    };
    try {
      let win = '';
      for (let i = 0; i < 200 && !win; i++) {
        await sleep(100);
        win = x('search', '--onlyvisible', '--name', '^Stralo$').split('\n')[0];
      }
      assert.ok(win, 'the window appears');
      // The session reopens HJ-2. Ctrl+P before the data has loaded is
      // ignored, and before the sheets are drawn it prints the screen as the
      // web view lays it out: the key is pressed again until the dialog of
      // the sheets shows (the program logs their paper as it opens it).
      const sheetsPaper = /print: paper iso_a3 [\d.]+ x [\d.]+ mm portrait/;
      let dialog = '';
      for (let attempt = 0; attempt < 15 && !sheetsPaper.test(out); attempt++) {
        await sleep(1_000);
        x('windowfocus', '--sync', win);
        x('key', 'ctrl+p');
        dialog = '';
        for (let i = 0; i < 20 && !dialog; i++) {
          await sleep(100);
          dialog = x('search', '--onlyvisible', '--name', '^(Print|Tisk)$').split('\n')[0];
        }
        for (let i = 0; i < 30 && dialog && !sheetsPaper.test(out); i++) await sleep(100);
        if (dialog && !sheetsPaper.test(out)) {
          x('windowfocus', '--sync', dialog);
          x('key', 'Escape');
          for (let i = 0; i < 50 && x('search', '--onlyvisible', '--name', '^(Print|Tisk)$'); i++) await sleep(100);
        }
      }
      for (let i = 0; i < 50 && !dialog; i++) {
        await sleep(100);
        dialog = x('search', '--onlyvisible', '--name', '^(Print|Tisk)$').split('\n')[0];
      }
      assert.ok(dialog, `the print dialog opens\n${out.slice(-2000)}`);
      assert.match(out, sheetsPaper);
      // Cancelling the dialog returns to the program.
      x('windowfocus', '--sync', dialog);
      x('key', 'Escape');
      let open = dialog;
      for (let i = 0; i < 50 && open; i++) {
        await sleep(100);
        open = x('search', '--onlyvisible', '--name', '^(Print|Tisk)$');
      }
      assert.equal(open, '', 'the print dialog closes');
      assert.equal(child.exitCode, null, 'the program runs on');
    } finally {
      child.kill('SIGKILL');
      await new Promise((r) => child.on('close', r));
    }
  });
});
