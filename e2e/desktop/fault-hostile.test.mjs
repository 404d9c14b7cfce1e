// Hostile input in the desktop program: an exchange file with markup in every
// text stays text on screen, on the sheet and in the SVG file; the file-access
// commands refuse paths outside the program's own folders; the program's URL
// scheme refuses to climb out of the embedded files; an exchange file with
// lone surrogates in its texts stops no save.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { makeTempDir, startStralo, xdotool } from './driver.mjs';

const FIXTURE = resolve(fileURLToPath(new URL('../fixtures/hostile.stralo.json', import.meta.url)));
const LONE_SURROGATES = resolve(fileURLToPath(new URL('../fixtures/lone-surrogate.stralo.json', import.meta.url)));
const CMD = process.env.STRALO_CMD_BIN ?? resolve(fileURLToPath(new URL('../../build/stralo-cmd', import.meta.url)));
const doc = JSON.parse(readFileSync(FIXTURE, 'utf8'));
const site = doc.sites[0];
const hole = site.boreholes[0];
const squeeze = (s) => s.replace(/\s+/g, '');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Nothing of the markup became an element, and none of its scripts ran. */
function injected(app) {
  return app.evaluate(() => ({
    pwned: window.__pwned ?? null,
    elements: document.querySelectorAll('img, iframe, object, [onerror], [onload], foreignObject, body script').length,
    title: document.title,
  }));
}

describe('hostile input in the desktop program', () => {
  const files = makeTempDir();
  let app;
  before(async () => {
    app = await startStralo();
    await app.waitForDemoData();
  });
  after(async () => {
    await app?.stop();
    rmSync(files, { recursive: true, force: true });
  });

  test('an imported file with markup in every text shows it as text on screen, on the sheet and in the SVG', async () => {
    await app.setNextFileDialogAnswer(FIXTURE);
    await app.evaluate(() => {
      [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Data ▾').click();
      return true;
    });
    await app.evaluate(() => {
      const item = [...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.trim() === 'Importovat lokality ze souboru…');
      // From a timer: the notice would otherwise interrupt this script.
      setTimeout(() => item.click(), 0);
      return true;
    });
    assert.equal(await app.alertText(), 'Importováno lokalit: 1.');
    await app.acceptAlert();

    // The overview lists the site by its literal texts.
    await app.waitFor(new Function(`return document.body.innerText.includes(${JSON.stringify(site.name)});`));
    const listed = await app.evaluate(() => document.querySelector('section[aria-label="Lokality"] tbody tr').innerText);
    for (const text of [site.code, site.name, site.locality, site.client]) assert.ok(listed.includes(text), text);
    await app.evaluate(() => {
      document.querySelector('section[aria-label="Lokality"] tbody tr').click();
      return true;
    });
    const fields = await app.evaluate(() => [...document.querySelectorAll('aside[aria-label="Detail lokality"] input, aside[aria-label="Detail lokality"] textarea')].map((f) => f.value));
    for (const text of [site.name, site.code, site.locality, site.client, site.coordSystem, site.heightSystem, site.notes]) {
      assert.ok(fields.includes(text), text);
    }

    await app.evaluate(() => {
      document.querySelector('aside[aria-label="Detail lokality"] button[title="Otevřít v záložce"]').click();
      return true;
    });
    await app.waitForElement('svg.log-page');
    const tab = await app.evaluate(() => document.querySelector('nav[aria-label="Otevřené vrty"] [aria-current="page"]').textContent);
    assert.ok(tab.includes(hole.name));
    const sheet = squeeze(
      await app.evaluate(() => [...document.querySelectorAll('svg.log-page text')].map((t) => t.textContent).join('')),
    );
    for (const text of [hole.name, hole.layers[0].description, hole.layers[1].description, hole.samples[0].label, hole.method, hole.driller]) {
      assert.ok(sheet.includes(squeeze(text)), `on the sheet: ${text}\n${sheet}`);
    }
    // The project field (code – name) is cut with "…" where it is longer than its field: what it
    // shows is the start of the name's text, markup and all.
    const project = await app.evaluate(
      () => [...document.querySelectorAll('svg.log-page text')].find((t) => t.textContent.startsWith('Akce:')).children[1].textContent,
    );
    assert.ok(project.includes('<img'), project);
    assert.ok(squeeze(`${site.code} – ${site.name}`).startsWith(squeeze(project.replace(/…$/, ''))), project);
    assert.deepEqual(await injected(app), { pwned: null, elements: 0, title: 'Stralo' });

    const file = join(files, 'hostile.svg');
    await app.setNextFileDialogAnswer(file);
    await app.keys('\uE009', 'e');
    for (let i = 0; i < 200 && !existsSync(file); i++) await sleep(25);
    await sleep(100);
    const svg = readFileSync(file, 'utf8');
    assert.ok(!svg.includes('<img') && !svg.includes('<script') && !svg.includes('<foreignObject'), 'markup is escaped');
    const parsed = await app.evaluate((text) => {
      const d = new DOMParser().parseFromString(text, 'image/svg+xml');
      return {
        error: d.querySelector('parsererror')?.textContent ?? null,
        elements: d.querySelectorAll('img, script, iframe, object, foreignObject, [onerror], [onload]').length,
        text: d.documentElement.textContent,
      };
    }, svg);
    assert.equal(parsed.error, null);
    assert.equal(parsed.elements, 0);
    for (const text of [hole.name, hole.layers[0].description, hole.method, site.client]) {
      assert.ok(squeeze(parsed.text).includes(squeeze(text)), `in the SVG: ${text}`);
    }
    assert.deepEqual(await injected(app), { pwned: null, elements: 0, title: 'Stralo' });
  });

  test('the file-access commands refuse paths outside the program folders', async () => {
    const data = join(app.dir, 'data', 'cz.stralo.app');
    const outside = join(files, 'venku.txt');
    const refused = [
      ['fs_read_text', { path: '/etc/passwd' }],
      ['fs_read_json', { path: '/etc/passwd' }],
      ['fs_read_lines', { path: '/etc/hostname' }],
      ['fs_read_dir', { path: '/' }],
      ['fs_exists', { path: '/etc/passwd' }],
      ['fs_write_text', { path: outside, contents: 'x' }],
      ['fs_create_dir', { path: join(files, 'nova') }],
      ['fs_read_text', { path: `${data}/../../../../../../etc/passwd` }],
      ['fs_write_text', { path: `${data}/../../escape.txt`, contents: 'x' }],
      ['fs_read_dir', { path: join(data, 'webview') }],
      ['fs_read_text', { path: 'relativni.txt' }],
    ];
    for (const [cmd, args] of refused) {
      const r = await app.invoke(cmd, args);
      assert.equal(r.ok, false, `${cmd} ${args.path} must be refused`);
    }
    assert.equal(existsSync(outside), false);
    assert.equal(existsSync(join(files, 'nova')), false);
    assert.equal(existsSync(join(app.dir, 'data', 'escape.txt')), false);

    // The program's own folder stays usable.
    const own = join(data, 'poznamka.txt');
    assert.deepEqual(await app.invoke('fs_write_text', { path: own, contents: 'Ahoj <b>' }), { ok: true, value: null });
    assert.deepEqual(await app.invoke('fs_read_text', { path: own }), { ok: true, value: 'Ahoj <b>' });
  });

  test('the URL scheme refuses paths that climb out of the embedded files', async () => {
    const answers = await app.evaluate(async () => {
      const origin = location.origin === 'null' ? `${location.protocol}//${location.host}` : location.origin;
      // The URL parser itself folds "/%2e%2e/" segments, so these reach the
      // scheme with an encoded slash or backslash inside one segment, or as a
      // path that lies outside the embedded files after folding.
      const paths = ['/%2E%2E/%2E%2E/etc/passwd', '/assets/..%2findex.html', '/%2e%2e%2findex.html', '/..%5cindex.html', '/assets/%2e%2e%2f%2e%2e%2fetc%2fpasswd'];
      const out = {};
      for (const p of paths) {
        try {
          const r = await fetch(origin + p, { cache: 'no-store' });
          const body = await r.text();
          out[p] = r.ok && body.length > 0 ? `served ${body.length}` : `refused ${r.status}`;
        } catch (e) {
          out[p] = 'refused';
        }
      }
      const control = await fetch(origin + '/index.html', { cache: 'no-store' });
      out.control = control.ok ? 'served' : `refused ${control.status}`;
      return out;
    });
    assert.equal(answers.control, 'served');
    for (const [path, answer] of Object.entries(answers)) {
      if (path !== 'control') assert.match(answer, /^refused/, `${path}: ${answer}`);
    }
  });
});

test('an imported file with lone surrogates saves, and so does every later edit of other boreholes', { timeout: 120_000 }, async () => {
  const dir = makeTempDir();
  const db = join(dir, 'stralo.db');
  const app = await startStralo({ db, dir });
  const edits = {};
  try {
    await app.waitForStoredDemoData();
    await app.setNextFileDialogAnswer(LONE_SURROGATES);
    await app.clickText('button', 'Data ▾');
    await app.waitForElement('[role="menuitem"]');
    await app.evaluate(() => {
      const item = [...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.trim() === 'Importovat lokality ze souboru…');
      setTimeout(() => item.click(), 0);
      return true;
    });
    assert.equal(await app.alertText(), 'Importováno lokalit: 2.');
    await app.acceptAlert();

    // The geologist goes on in the demonstration sites, typing as usual.
    for (const [site, borehole] of [['Bytový dům Libeň', 'J-1'], ['Monitoring skládky Kladno', 'HV-1']]) {
      await app.clickText('button.brand', '');
      await app.waitForElement('section[aria-label="Lokality"] tbody tr');
      await app.clickText('section[aria-label="Lokality"] tbody tr', site);
      const open = 'aside[aria-label="Detail lokality"] button[title="Otevřít v záložce"]';
      await app.waitFor(new Function(`return [...document.querySelectorAll(${JSON.stringify(open)})].some((b) => b.textContent.includes(${JSON.stringify(borehole)}));`));
      await app.clickText(open, borehole);
      await app.waitFor(new Function(`return document.querySelector('nav[aria-label="Otevřené vrty"] [aria-current="page"]')?.textContent.includes(${JSON.stringify(borehole)});`));
      // The sheet beside the form is still being laid out: click until the field has the focus.
      const field = 'section.inspector textarea[rows="5"]';
      await app.waitForElement(field);
      for (let i = 0; i < 5; i++) {
        await app.xclick(field);
        if (await app.evaluate(() => document.activeElement === document.querySelector('section.inspector textarea[rows="5"]'))) break;
        await sleep(300);
      }
      await app.xkeys('ctrl+a');
      edits[borehole] = `upraveno po importu ${borehole}`;
      xdotool('type', '--delay', '20', edits[borehole]);
      await app.waitFor(new Function(`return document.querySelector('section.inspector textarea[rows="5"]').value === ${JSON.stringify(edits[borehole])};`));
    }
    // Every edit reaches the file, and the status says so.
    for (let i = 0; i < 100 && !editsStored(loadAll(db), edits); i++) await sleep(100);
    await app.waitFor(() => {
      const status = document.querySelector('footer.status')?.textContent ?? '';
      return /Uloženo \d\d:\d\d/.test(status) && !status.includes('Neuloženo');
    });
    await app.closeWindow();
  } finally {
    await app.stop();
  }

  const stored = loadAll(db);
  rmSync(dir, { recursive: true, force: true });
  const sites = Object.fromEntries(stored.map((s) => [s.name, s]));
  assert.deepEqual(Object.keys(sites).sort(), ['Bytový dům Libeň', 'Druhá lokalita', 'Monitoring skládky Kladno', 'Zlo \ufffd nazev']);
  assert.equal(sites['Zlo \ufffd nazev'].boreholes[0].layers[0].description, 'hlína \ufffd konec');
  assert.ok(editsStored(stored, edits), JSON.stringify(edits));
});

function loadAll(db) {
  const out = execFileSync(CMD, { input: '{"cmd":"db_load_all","args":{}}\n', env: { ...process.env, STRALO_DB: db }, encoding: 'utf8' });
  return JSON.parse(out.trim()).ok;
}

/** Each borehole's first layer holds the text typed into it. */
function editsStored(sites, edits) {
  const boreholes = sites.flatMap((s) => s.boreholes);
  return Object.entries(edits).every(([name, text]) => boreholes.find((b) => b.name === name)?.layers[0].description === text);
}
