// Exchange files, SVG export and the replacement by the demonstration data
// in the desktop program: the file dialogs are answered by the test (the
// driver cannot reach native dialogs), the writes and reads go through the
// shell's file access, and notices and questions are WebKit's own dialogs.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { runCommands } from './bigDatabase.mjs';
import { makeTempDir, startStralo } from './driver.mjs';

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
    try {
      const cases = [
        ['Exportovat vše do souboru…', join(plain, 'projekt.stralo.json'), /^Soubor se nepodařilo uložit: .*Not a directory/],
        ['Exportovat lokalitu', join(plain, 'lokalita.stralo.json'), /^Soubor se nepodařilo uložit: .*Not a directory/],
        ['SVG', join(plain, 'j1.svg'), /^Soubor se nepodařilo uložit: .*Not a directory/],
        ...(mounted ? [['Exportovat vše do souboru…', older, /^Soubor se nepodařilo uložit: .*No space left on device/]] : []),
      ];
      for (const [item, path, message] of cases) {
        await app.setNextFileDialogAnswer(path);
        if (item === 'SVG') await app.clickText('button', 'SVG');
        else await dataMenu(app, item);
        assert.match(await dialogText(app), message, `${item} to ${path}`);
        await app.acceptAlert();
      }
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
