// Exchange files, SVG export and the replacement by the demonstration data
// in the desktop program: the file dialogs are answered by the test (the
// driver cannot reach native dialogs), the writes and reads go through the
// shell's file access, and notices and questions are WebKit's own dialogs.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { runCommands } from './bigDatabase.mjs';
import { holdWriteLock, makeTempDir, openBorehole, startStralo, xdotool } from './driver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function dataMenu(app, item) {
  await app.clickText('button', 'Data ▾');
  await app.waitForElement('[role="menuitem"]');
  await app.clickText('[role="menuitem"]', item);
}

/** The text of the next WebKit dialog (alert or confirm), once it shows. */
async function dialogText(app, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await app.alertText();
    } catch (e) {
      if (Date.now() > deadline) throw e;
      await sleep(50);
    }
  }
}

/** Polls a condition in the test process until it holds. */
async function until(check, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${check}`);
    await sleep(50);
  }
}

async function storedSiteNames(app) {
  const r = await app.invoke('db_load_all');
  assert.equal(r.ok, true, r.error);
  return r.value.map((s) => s.name);
}

describe('desktop file functions', () => {
  const dir = makeTempDir();
  let app;
  before(async () => {
    app = await startStralo({ db: join(dir, 'stralo.db') });
    await app.waitForDemoData();
    await until(async () => (await storedSiteNames(app)).length === 2);
  });
  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  test('exporting the whole project writes the chosen file as two-space JSON without a byte-order mark', async () => {
    const path = join(dir, 'projekt.stralo.json');
    await app.setNextFileDialogAnswer(path);
    await dataMenu(app, 'Exportovat vše do souboru…');
    let bytes;
    for (let i = 0; i < 200 && !bytes; i++) {
      try {
        bytes = readFileSync(path);
      } catch {
        await sleep(50);
      }
    }
    assert.ok(bytes, 'the export file was not written');
    assert.notDeepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const text = bytes.toString('utf8');
    const doc = JSON.parse(text);
    assert.equal(text, JSON.stringify(doc, null, 2));
    assert.deepEqual(Object.keys(doc), ['app', 'version', 'sites', 'options', 'templates']);
    assert.deepEqual(doc.sites.map((s) => s.name), ['Bytový dům Libeň', 'Monitoring skládky Kladno']);
    // Seeded records keep their factory's key order.
    assert.deepEqual(Object.keys(doc.sites[0]), [
      'id', 'code', 'name', 'client', 'locality', 'coordSystem', 'heightSystem', 'notes', 'boreholes', 'origin',
    ]);
  });

  test('a cancelled save dialog writes nothing and shows nothing', async () => {
    await app.setNextFileDialogAnswer(null);
    await dataMenu(app, 'Exportovat vše do souboru…');
    await sleep(300);
    await assert.rejects(app.alertText());
  });

  test('importing a file puts its new site first and shows the notice', async () => {
    const path = join(dir, 'nova.stralo.json');
    const site = { id: 'a0e5f1c2-0000-4000-8000-000000000001', name: 'Importovaná <b>lokalita</b>', boreholes: [{ name: 'I-1', layers: [{ to: 2 }] }] };
    writeFileSync(path, '\uFEFF' + JSON.stringify({ app: 'Stralo', version: 2, sites: [site] }, null, 2));
    await app.setNextFileDialogAnswer(path);
    await dataMenu(app, 'Importovat lokality ze souboru…');
    assert.equal(await dialogText(app), 'Importováno lokalit: 1.');
    // Told only once the site is in the file, as another program reads it.
    const [stored] = await runCommands(join(dir, 'stralo.db'), [JSON.stringify({ cmd: 'db_load_all', args: {} })]);
    assert.ok(stored.some((s) => s.name === 'Importovaná <b>lokalita</b>'));
    await app.acceptAlert();
    await until(async () => (await storedSiteNames(app))[0] === 'Importovaná <b>lokalita</b>');
    // The name is shown as text, not as markup.
    const shown = await app.evaluate(() => ({
      text: document.body.textContent.includes('Importovaná <b>lokalita</b>'),
      bold: [...document.querySelectorAll('b')].some((b) => b.textContent === 'lokalita'),
    }));
    assert.deepEqual(shown, { text: true, bold: false });

    await app.setNextFileDialogAnswer(path);
    await dataMenu(app, 'Importovat lokality ze souboru…');
    assert.equal(await dialogText(app), 'Importováno lokalit: 0, přeskočeno (už existují): 1.');
    await app.acceptAlert();
  });

  test('the SVG export writes the open borehole\'s sheets to the chosen file', async () => {
    await app.clickText('button[title="Otevřít v záložce"]', 'J-1');
    await app.waitForElement('svg.log-page');
    const path = join(dir, 'j1.svg');
    await app.setNextFileDialogAnswer(path);
    await app.clickText('button', 'SVG');
    let text;
    for (let i = 0; i < 200 && !text; i++) {
      try {
        text = readFileSync(path, 'utf8');
      } catch {
        await sleep(50);
      }
    }
    assert.ok(text, 'the SVG file was not written');
    assert.match(text, /^<\?xml version="1\.0" encoding="UTF-8"\?>\n<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="0 0 210 297" width="210mm" height="297mm">\n<svg x="0" y="0" /);
    assert.ok(!text.includes('class="ui"'));
    const parsed = await app.evaluate((svg) => {
      const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
      return { error: doc.querySelector('parsererror')?.textContent ?? null, pages: doc.querySelectorAll('svg.log-page').length };
    }, text);
    assert.deepEqual(parsed, { error: null, pages: 1 });
  });

  test('a failed export says why and leaves the chosen file as it was', async () => {
    // A full disk: a small file system with the user's older export on it.
    const full = join(dir, 'full');
    mkdirSync(full);
    const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=16k', 'tmpfs', full]).status === 0;
    const older = join(full, 'stary.stralo.json');
    if (mounted) {
      writeFileSync(older, 'starý export');
      writeFileSync(join(full, 'vypln'), Buffer.alloc(8 * 1024));
    }
    // A refused path: a folder that is a plain file.
    const plain = join(dir, 'soubor');
    writeFileSync(plain, 'x');
    // A target that is not a plain file: a write would replace it by one.
    const pipe = join(dir, 'roura');
    spawnSync('mkfifo', [pipe]);
    const notPlain = /^Soubor se nepodařilo uložit: cesta .*roura nevede k běžnému souboru, ale k pojmenované rouře/;
    try {
      const cases = [
        ['Exportovat vše do souboru…', join(plain, 'projekt.stralo.json'), /^Soubor se nepodařilo uložit: .*Not a directory/],
        ['Exportovat lokalitu', join(plain, 'lokalita.stralo.json'), /^Soubor se nepodařilo uložit: .*Not a directory/],
        ['SVG', join(plain, 'j1.svg'), /^Soubor se nepodařilo uložit: .*Not a directory/],
        ['Exportovat vše do souboru…', pipe, notPlain],
        ['SVG', pipe, notPlain],
        ...(mounted ? [['Exportovat vše do souboru…', older, /^Soubor se nepodařilo uložit: .*No space left on device/]] : []),
      ];
      for (const [item, path, message] of cases) {
        await app.setNextFileDialogAnswer(path);
        if (item === 'SVG') await app.clickText('button', 'SVG');
        else await dataMenu(app, item);
        assert.match(await dialogText(app), message, `${item} to ${path}`);
        await app.acceptAlert();
      }
      assert.ok(statSync(pipe).isFIFO(), 'the named pipe is still there');
      if (mounted) {
        assert.equal(readFileSync(older, 'utf8'), 'starý export');
        assert.deepEqual(readdirSync(full).sort(), ['stary.stralo.json', 'vypln']);
      }
    } finally {
      if (mounted) spawnSync('umount', [full]);
    }
  });

  test('replacing the data by the demonstration asks first and replaces only after OK', async () => {
    await dataMenu(app, 'Obnovit ukázková data');
    assert.equal(await dialogText(app), 'Nahradit všechna data v databázi ukázkovými lokalitami? Současná data budou smazána.');
    await app.dismissAlert();
    await sleep(400);
    assert.equal((await storedSiteNames(app)).length, 3);

    const before = (await app.invoke('db_load_all')).value.map((s) => s.id);
    await dataMenu(app, 'Obnovit ukázková data');
    await dialogText(app);
    await app.acceptAlert();
    await until(async () => (await storedSiteNames(app)).length === 2);
    const after = (await app.invoke('db_load_all')).value;
    assert.deepEqual(after.map((s) => s.name), ['Bytový dům Libeň', 'Monitoring skládky Kladno']);
    assert.ok(after.every((s) => !before.includes(s.id)));
    const shown = await app.evaluate(() => ({
      tabs: document.querySelectorAll('nav[aria-label="Otevřené vrty"]').length,
      workbench: document.querySelectorAll('svg.log-page').length,
    }));
    assert.deepEqual(shown, { tabs: 0, workbench: 0 });
  });
});

/** The file once it is there, as bytes. */
async function writtenFile(path, timeoutMs = 30_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return readFileSync(path);
    } catch (e) {
      if (Date.now() > deadline) throw e;
      await sleep(50);
    }
  }
}

/** The window-relative centre of the first element of `selector` whose text has `text`, or null. */
function centreOf(app, selector, text) {
  return app.evaluate(
    (sel, t) => {
      const el = [...document.querySelectorAll(sel)].find((e) => e.textContent.includes(t));
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
    },
    selector,
    text,
  );
}

/**
 * Notes the name of every command the page sends from now on, so a test can
 * tell who wrote a file: the host (db_export_file) or the page (fs_write_*).
 */
function recordCommands(app) {
  return app.evaluate(() => {
    const handler = window.webkit.messageHandlers.stralo;
    const post = handler.postMessage.bind(handler);
    window.__straloSent = [];
    handler.postMessage = (message) => {
      window.__straloSent.push(message.startsWith('{') ? JSON.parse(message).cmd : message.slice(0, message.indexOf(' ')));
      return post(message);
    };
    return window.webkit.messageHandlers.stralo === handler;
  });
}

/** The commands sent since recordCommands or the last call, once. */
function sentCommands(app) {
  return app.evaluate(() => window.__straloSent.splice(0).filter((cmd) => cmd === 'db_export_file' || cmd.startsWith('fs_write')));
}

async function xclickAt(app, { x, y }) {
  const win = await app.windowId();
  xdotool('mousemove', '--window', win, '--sync', String(x), String(y));
  xdotool('click', '1');
}

// In the desktop window the host writes the exchange file from the database
// once every change is saved; when a change cannot be saved, the page writes
// it from the store as before. Both must give the same bytes.
describe('export written from the database', () => {
  const dir = makeTempDir();
  const db = join(dir, 'stralo.db');
  let app;
  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  test('holds the last typed key, and is byte for byte the text the page makes of its store', { timeout: 240_000 }, async () => {
    // The demonstration data, stored by a first run; then a site whose values
    // the file must write exactly as the page's script does.
    app = await startStralo({ db });
    await app.waitForDemoData();
    await app.waitForStoredDemoData();
    await app.stop();
    app = null;
    const hostile = 'uvozovky " zpětné \\ lomítko\ttabulátor \u0001 řídicí \u007f DEL – Žluťoučký kůň 😀';
    const borehole = {
      id: 'b0000000-0000-4000-8000-000000000001', name: 'Z-1', purpose: hostile, x: 0.1, y: 1e21, elevation: -0.5,
      dateStart: '2026-10-12', dateEnd: '', method: '', diameter: '', inclination: 'svislý', contractor: '', driller: '',
      loggedBy: '', checkedBy: '', notes: 'řádek\nřádek',
      layers: [{ id: 'l0000000-0000-4000-8000-000000000001', to: 12, lithology: 'CL', description: hostile, classification: '', consistency: '', weathering: '', stratigraphy: '' }],
      samples: [{ id: 's0000000-0000-4000-8000-000000000001', from: 1e-7, to: 0.000001, type: 'core', label: '' }],
      water: [], tests: [{ id: 't0000000-0000-4000-8000-000000000001', depth: 123456789012345680000, kind: 'SPT', value: null }],
      coreRuns: [], well: [], remarks: [],
    };
    const site = { id: 'a0000000-0000-4000-8000-000000000009', code: 'Z', name: 'Zkouška', client: hostile, locality: '', coordSystem: 'S-JTSK', heightSystem: 'Bpv', notes: '', origin: 'central', remoteId: 'r-1', remoteRev: null, pulledAt: null, updatedAt: null };
    await runCommands(db, [
      JSON.stringify({ cmd: 'db_save_site', args: { site, position: 2 } }),
      JSON.stringify({ cmd: 'db_save_borehole', args: { siteId: site.id, borehole, position: 0 } }),
    ]);

    app = await startStralo({ db });
    await app.waitForDemoData();
    // A site made in this session: no storage keys, and its own key order.
    await app.clickText('button', '+ Nová lokalita');
    await app.waitForElement('#site-name');
    await app.evaluate((name) => {
      const input = document.getElementById('site-name');
      input.value = name;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      return true;
    }, `Nová ${hostile}`);

    // The last keys typed, and at once the export, as a user does it.
    await openBorehole(app, '2026-041', 'J-1');
    assert.equal(await recordCommands(app), true);
    const first = join(dir, 'hned.stralo.json');
    await app.setNextFileDialogAnswer(first);
    const data = await centreOf(app, 'button', 'Data ▾');
    await app.xclick('.inspector textarea');
    await app.xkeys('ctrl+End');
    xdotool('type', '--delay', '30', ' konec "psani\\"');
    await xclickAt(app, data);
    await app.waitFor(() => document.querySelector('[role="menuitem"]') !== null);
    await xclickAt(app, await centreOf(app, '[role="menuitem"]', 'Exportovat vše do souboru…'));
    const typed = JSON.parse((await writtenFile(first)).toString('utf8'));
    const j1 = typed.sites.find((s) => s.code === '2026-041').boreholes.find((b) => b.name === 'J-1');
    assert.ok(j1.layers[0].description.endsWith(' konec "psani\\"'), j1.layers[0].description);
    assert.deepEqual(await sentCommands(app), ['db_export_file']);
    assert.deepEqual(typed.sites.map((s) => s.name), [`Nová ${hostile}`, 'Bytový dům Libeň', 'Monitoring skládky Kladno', 'Zkouška']);

    // With the file locked by another program the change stays unsaved, and
    // the page writes the file itself from its store.
    const release = await holdWriteLock(db);
    let byPage;
    try {
      await app.evaluate(() => {
        const field = document.querySelector('.inspector textarea');
        field.value += ' během zámku';
        field.dispatchEvent(new Event('input', { bubbles: true }));
        return true;
      });
      const locked = join(dir, 'zamceno.stralo.json');
      await app.setNextFileDialogAnswer(locked);
      await dataMenu(app, 'Exportovat vše do souboru…');
      byPage = await writtenFile(locked, 60_000);
    } finally {
      await release();
    }
    assert.deepEqual([...new Set(await sentCommands(app))], ['fs_write_open', 'fs_write_append', 'fs_write_close']);
    // Once saved, the same export comes from the database.
    await app.waitFor(() => /Uloženo \d\d:\d\d/.test(document.querySelector('footer.status')?.textContent ?? ''), { timeoutMs: 30_000 });
    const saved = join(dir, 'ulozeno.stralo.json');
    await app.setNextFileDialogAnswer(saved);
    await dataMenu(app, 'Exportovat vše do souboru…');
    const byHost = await writtenFile(saved);
    assert.deepEqual(await sentCommands(app), ['db_export_file']);
    assert.equal(byHost.toString('utf8'), byPage.toString('utf8'));
    assert.ok(byHost.equals(byPage));

    const text = byHost.toString('utf8');
    for (const piece of ['"x": 0.1,', '"y": 1e+21,', '"elevation": -0.5,', '"to": 12,', '"from": 1e-7,', '"to": 0.000001,', '"depth": 123456789012345680000,',
      '"purpose": "uvozovky \\" zpětné \\\\ lomítko\\ttabulátor \\u0001 řídicí \u007f DEL – Žluťoučký kůň 😀"', 'během zámku']) {
      assert.ok(text.includes(piece), `the file lacks ${piece}`);
    }
    const doc = JSON.parse(text);
    // Loaded sites carry the storage keys, boreholes last; the new one neither.
    assert.deepEqual(Object.keys(doc.sites[3]), ['id', 'code', 'name', 'client', 'locality', 'coordSystem', 'heightSystem', 'notes', 'origin', 'remoteId', 'remoteRev', 'pulledAt', 'updatedAt', 'boreholes']);
    assert.deepEqual(Object.keys(doc.sites[0]), ['id', 'code', 'name', 'client', 'locality', 'coordSystem', 'heightSystem', 'notes', 'boreholes', 'origin']);
    assert.equal(doc.sites[3].remoteId, 'r-1');
  });
});
