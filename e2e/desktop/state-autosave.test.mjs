// Autosave in the desktop program: the first start seeds the demonstration
// sites into the SQLite file, an edit reaches the file a quarter second
// later, and the next start shows it with the tabs of the last run. The file
// is checked with stralo-cmd and sqlite3 after the program has exited.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { makeTempDir, startStralo } from './driver.mjs';

const CMD = process.env.STRALO_CMD_BIN ?? resolve(fileURLToPath(new URL('../../build/stralo-cmd', import.meta.url)));
const ISO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

/** One storage command against the file, run by stralo-cmd. */
function command(db, cmd, args = {}) {
  const out = execFileSync(CMD, { input: JSON.stringify({ cmd, args }) + '\n', env: { ...process.env, STRALO_DB: db }, encoding: 'utf8' });
  const answer = JSON.parse(out.trim());
  if ('err' in answer) throw new Error(answer.err);
  return answer.ok;
}

function sql(db, query) {
  return execFileSync('sqlite3', [db, query], { encoding: 'utf8' }).trim();
}

/** Clicks the first element matching the selector whose text contains `text`. */
function clickText(app, selector, text) {
  return app.evaluate(
    (sel, t) => {
      const el = [...document.querySelectorAll(sel)].find((e) => e.textContent.includes(t));
      if (!el) throw new Error(`no ${sel} with ${t}`);
      el.click();
      return true;
    },
    selector,
    text,
  );
}

describe('desktop autosave', () => {
  const dir = makeTempDir();
  const db = join(dir, 'stralo.db');
  let app;
  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  test('the first start seeds the demonstration sites and an edit is written a quarter second later', async () => {
    app = await startStralo({ db });
    await app.waitForDemoData();
    await app.waitFor(
      () =>
        window.webkit.messageHandlers.stralo
          .postMessage(JSON.stringify({ cmd: 'db_info', args: {} })).then(JSON.parse)
          .then((info) => info.sites === 2 && info.boreholes === 3),
    );

    await clickText(app, 'button[title="Otevřít v záložce"]', 'J-1');
    await app.waitForElement('svg.log-page');
    const elapsed = await app.evaluate(async () => {
      const area = [...document.querySelectorAll('label')]
        .find((l) => l.textContent.trim().startsWith('Popis'))
        ?.querySelector('textarea');
      if (!area) throw new Error('no description field');
      area.value = 'Ornice z pracovní plochy';
      const start = performance.now();
      area.dispatchEvent(new Event('input', { bubbles: true }));
      const call = (cmd, args = {}) => window.webkit.messageHandlers.stralo.postMessage(JSON.stringify({ cmd, args })).then(JSON.parse);
      for (;;) {
        const sites = await call('db_load_all');
        const j1 = sites[0].boreholes.find((b) => b.name === 'J-1');
        if (j1.layers[0].description === 'Ornice z pracovní plochy') return performance.now() - start;
        if (performance.now() - start > 10_000) throw new Error('the edit was never stored');
        await new Promise((r) => setTimeout(r, 10));
      }
    });
    assert.ok(elapsed >= 250, `stored after ${elapsed} ms`);
    // The session follows in the same pass.
    await app.waitFor(() =>
      window.webkit.messageHandlers.stralo
        .postMessage(JSON.stringify({ cmd: 'db_get_setting', args: { key: 'session' } })).then(JSON.parse)
        .then((s) => s !== null && JSON.parse(s).tabs.length === 1),
    );
    await app.stop();
    app = null;

    const sites = command(db, 'db_load_all');
    assert.deepEqual(
      sites.map((s) => [s.name, s.boreholes.map((b) => b.name)]),
      [
        ['Bytový dům Libeň', ['J-1', 'J-2']],
        ['Monitoring skládky Kladno', ['HV-1']],
      ],
    );
    const j1 = sites[0].boreholes[0];
    assert.equal(j1.layers[0].description, 'Ornice z pracovní plochy');
    assert.equal(j1.layers.length, 6);
    assert.equal(sql(db, 'SELECT count(*) FROM layers'), '17');
    assert.match(sql(db, "SELECT value FROM meta WHERE key = 'seeded'"), ISO);
    assert.deepEqual(JSON.parse(sql(db, "SELECT value FROM meta WHERE key = 'session'")), { tabs: [j1.id], active: j1.id });
    assert.equal(JSON.parse(sql(db, "SELECT value FROM meta WHERE key = 'options'")).paper, 'A4');
  });

  test('the next start shows the edit and reopens the tabs of the last run', async () => {
    app = await startStralo({ db });
    await app.waitForElement('svg.log-page', { timeoutMs: 20_000 });
    const shown = await app.evaluate(() => ({
      tabs: [...document.querySelectorAll('nav[aria-label="Otevřené vrty"] [aria-current="page"]')].map((e) => e.textContent),
      description: [...document.querySelectorAll('label')]
        .find((l) => l.textContent.trim().startsWith('Popis'))
        ?.querySelector('textarea')?.value,
      demo: document.body.textContent.includes('Ukázka v prohlížeči'),
    }));
    assert.equal(shown.tabs.length, 1);
    assert.match(shown.tabs[0], /J-1/);
    assert.equal(shown.description, 'Ornice z pracovní plochy');
    assert.equal(shown.demo, false);
    // Nothing was seeded again.
    const info = await app.invoke('db_info');
    assert.deepEqual([info.value.sites, info.value.boreholes], [2, 3]);
  });
});
