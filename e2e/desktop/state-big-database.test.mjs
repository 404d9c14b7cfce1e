// A career's data in the desktop program: 100 sites of 10 boreholes with 50
// layers each, written once through stralo-cmd. Typing in one borehole
// reaches the file, and exporting everything then importing it into an
// empty database gives the same rows; deleting the first site moves the
// others up with one command. The files are read with stralo-cmd
// after the program has exited. The quick search finds a layer among them.
// What the user does before every layer of 3,000 boreholes has come loses
// nothing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { fixedId, runCommands, writeBigDatabase } from './bigDatabase.mjs';
import { exitCodeRecorder, makeTempDir, startStralo, xdotool } from './driver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const LOAD_MS = 60_000;

/** All sites of the file, without the write times that storage sets. */
async function storedRows(db) {
  const [sites] = await runCommands(db, [JSON.stringify({ cmd: 'db_load_all', args: {} })]);
  return sites.map(({ updatedAt: _u, ...site }) => site);
}

function sql(db, query) {
  return execFileSync('sqlite3', [db, query], { encoding: 'utf8' }).trim();
}

async function storedInfo(app) {
  const r = await app.invoke('db_info');
  assert.equal(r.ok, true, r.error);
  return r.value;
}

/** Types real keys at the end of the open borehole's first layer description. */
async function typeAtEndOfDescription(app, text) {
  await app.evaluate(() => {
    const area = [...document.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith('Popis')).querySelector('textarea');
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
    return true;
  });
  const win = await app.windowId();
  xdotool('windowfocus', '--sync', win);
  xdotool('type', '--window', win, '--delay', '60', text);
}

async function until(check, timeoutMs = 20_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${check}`);
    await sleep(100);
  }
}

describe('desktop program with 1,000 boreholes', () => {
  const dir = makeTempDir('stralo-e2e-big-');
  const db = join(dir, 'stralo.db');
  before(async () => {
    await writeBigDatabase(db);
  });
  after(() => rmSync(dir, { recursive: true, force: true }));

  test('keys typed into a layer of one borehole reach the file', async () => {
    const app = await startStralo({ db, dir });
    try {
      await app.waitFor(() => document.querySelector('.count')?.textContent.includes('100 z 100 lokalit'), { timeoutMs: LOAD_MS });
      await app.clickText('button[title="Otevřít v záložce"]', 'J-3');
      await app.waitForElement('svg.log-page');
      await typeAtEndOfDescription(app, ' mokry');
      await app.waitFor(
        () => [...document.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith('Popis')).querySelector('textarea').value.endsWith(' mokry'),
      );
      // Read from the file by another process while the program runs.
      const layerId = fixedId(3, 0, 2, 0);
      await until(() => sql(db, `SELECT description FROM layers WHERE id = '${layerId}'`).endsWith(' mokry'));
    } finally {
      await app.stop();
    }
    const sites = await storedRows(db);
    const borehole = sites[0].boreholes.find((b) => b.id === fixedId(2, 0, 2));
    assert.match(borehole.layers[0].description, / mokry$/);
    // Nothing else changed.
    assert.equal(sites.length, 100);
    assert.equal(sites.reduce((n, s) => n + s.boreholes.length, 0), 1000);
    assert.equal(sites[0].boreholes[0].layers[0].description, 'jíl prachovitý, šedohnědý, tuhé konzistence, s úlomky pískovce do 2 cm (1)');
  });

  test('the quick search finds a layer among them by real keys and opens it selected', async () => {
    const app = await startStralo({ db, dir });
    try {
      await app.waitFor(() => [...document.querySelectorAll('button')].some((b) => b.textContent.includes('Data ▾')), { timeoutMs: LOAD_MS });
      const win = await app.windowId();
      xdotool('windowfocus', '--sync', win);
      xdotool('key', '--window', win, 'ctrl+k');
      await app.waitFor(() => document.activeElement?.id === 'palette-input');
      xdotool('type', '--window', win, '--delay', '60', 'pískovce (37)');
      await app.waitFor(() => document.querySelector('#pal-0')?.textContent.includes('J-1  16,05–16,50 m'));
      xdotool('key', '--window', win, 'Return');
      await app.waitFor(() => {
        const area = [...document.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith('Popis'))?.querySelector('textarea');
        return !!area && area.value.endsWith('(37)') && document.querySelector('svg.log-page') !== null;
      });
    } finally {
      await app.stop();
    }
  });

  test('exporting everything and importing it into an empty database gives the same rows', async () => {
    const exported = join(dir, 'vse.stralo.json');
    const emptyDir = makeTempDir('stralo-e2e-big-empty-');
    const emptyDb = join(emptyDir, 'stralo.db');
    try {
      const source = await startStralo({ db, dir });
      try {
        // The top bar shows once the data is there (the tab of the test before is reopened).
        await source.waitFor(() => [...document.querySelectorAll('button')].some((b) => b.textContent.includes('Data ▾')), { timeoutMs: LOAD_MS });
        await source.setNextFileDialogAnswer(exported);
        await source.clickText('button', 'Data ▾');
        await source.waitForElement('[role="menuitem"]');
        await source.clickText('[role="menuitem"]', 'Exportovat vše do souboru…');
        await until(async () => {
          try {
            return JSON.parse(readFileSync(exported, 'utf8')).sites.length === 100;
          } catch {
            return false;
          }
        });
      } finally {
        await source.stop();
      }

      // Seeded once before, so the empty file stays empty at start.
      await runCommands(emptyDb, [JSON.stringify({ cmd: 'db_set_setting', args: { key: 'seeded', value: '2026-01-05T08:00:00.000Z' } })]);
      const target = await startStralo({ db: emptyDb, dir: emptyDir });
      try {
        await target.waitFor(() => document.body.textContent.includes('0 z 0 lokalit'), { timeoutMs: LOAD_MS });
        await target.setNextFileDialogAnswer(exported);
        await target.clickText('button', 'Data ▾');
        await target.waitForElement('[role="menuitem"]');
        await target.clickText('[role="menuitem"]', 'Importovat lokality ze souboru…');
        assert.equal(await (async () => {
          for (let i = 0; ; i++) {
            try {
              return await target.alertText();
            } catch (e) {
              if (i > 400) throw e;
              await sleep(100);
            }
          }
        })(), 'Importováno lokalit: 100.');
        await target.acceptAlert();
        await until(async () => {
          const info = await storedInfo(target);
          return info.sites === 100 && info.boreholes === 1000 && info.layers === 50_000;
        }, LOAD_MS);
      } finally {
        await target.stop();
      }
      assert.deepEqual(await storedRows(emptyDb), await storedRows(db));
    } finally {
      rmSync(emptyDir, { recursive: true, force: true });
    }
  });

  test('deleting the first site stores the later sites at their new places with one command, not one per site', async () => {
    const before = await storedRows(db);
    // The overview, not the tab the test before left open.
    await runCommands(db, [JSON.stringify({ cmd: 'db_set_setting', args: { key: 'session', value: '{"tabs":[],"active":null}' } })]);
    const app = await startStralo({ db, dir });
    try {
      await app.waitFor(() => document.querySelector('.count')?.textContent.includes('100 z 100 lokalit'), { timeoutMs: LOAD_MS });
      await app.evaluate(() => {
        const handler = window.webkit.messageHandlers.stralo;
        const post = handler.postMessage.bind(handler);
        window.__sent = [];
        handler.postMessage = (message) => {
          if (message.startsWith('{')) window.__sent.push(JSON.parse(message).cmd);
          return post(message);
        };
        return true;
      });
      await app.clickText('button', 'Smazat lokalitu');
      const question = await app.alertText();
      assert.ok(question.startsWith(`Smazat lokalitu „${before[0].name}“ a všech 10 vrtů`), question);
      await app.acceptAlert();
      await until(() => sql(db, 'SELECT count(*) FROM sites') === '99');
      const sent = await app.evaluate(() => window.__sent.filter((cmd) => cmd.startsWith('db_save') || cmd.startsWith('db_delete')));
      assert.deepEqual(sent, ['db_save_sites', ...Array(10).fill('db_delete_borehole'), 'db_delete_site']);
    } finally {
      await app.stop();
    }
    const after = await storedRows(db);
    assert.deepEqual(after, before.slice(1));
    assert.equal(sql(db, 'SELECT group_concat(position) FROM (SELECT position FROM sites ORDER BY position)'), Array.from({ length: 99 }, (_, i) => i).join(','));
  });
});

// A start with no tab to reopen shows the overview before the boreholes'
// layers have come; with 3,000 boreholes they come some half a second later.
describe('desktop program with 3,000 boreholes', () => {
  const dir = makeTempDir('stralo-e2e-big3000-');
  const db = join(dir, 'stralo.db');
  before(async () => {
    await writeBigDatabase(db, { sites: 300 });
  });
  after(() => rmSync(dir, { recursive: true, force: true }));

  test('what the user does as the overview first shows, before every layer has come, reaches the file and loses no layer', async (t) => {
    const before = await storedRows(db);
    const app = await startStralo({ db, dir });
    try {
      await app.waitFor(() => document.querySelector('.count')?.textContent.includes('300 z 300 lokalit') && document.querySelector('.hole') !== null, { timeoutMs: LOAD_MS });
      // The first site comes whole; the second shows its boreholes' layers once they have come.
      await app.clickText('tbody tr', 'Průzkum obchvatu 2');
      await app.waitFor(() => document.querySelector('tr.selected')?.textContent.includes('Průzkum obchvatu 2'));
      // An empty strip: the layers had not come when the clicks below began.
      const early = await app.evaluate(() => document.querySelector('.hole .strip').style.background === 'none');
      t.diagnostic(`acted before the layers had come: ${early}`);
      await app.clickText('button[aria-label="Duplikovat J-2"]', '⧉');
      await app.clickText('button[aria-label="Smazat J-1"]', '✕');
      assert.match(await app.alertText(), /^Smazat vrt J-1 /);
      await app.acceptAlert();
      await app.clickText('button[title="Otevřít v záložce"]', 'J-5');
      await app.waitForElement('svg.log-page', { timeoutMs: LOAD_MS });
      await typeAtEndOfDescription(app, ' zvodneny');
      const layerId = fixedId(3, 1, 4, 0);
      await until(() => sql(db, `SELECT description FROM layers WHERE id = '${layerId}'`).endsWith(' zvodneny'));
      await until(() => sql(db, `SELECT count(*) FROM boreholes WHERE site_id = '${before[1].id}'`) === '10' && sql(db, `SELECT count(*) FROM boreholes WHERE name = 'J-2 (kopie)'`) === '1');
    } finally {
      await app.stop();
    }
    const after = await storedRows(db);
    // Every other site exactly as it was.
    assert.deepEqual([after[0], ...after.slice(2)], [before[0], ...before.slice(2)]);
    const site = after[1];
    const was = before[1].boreholes;
    assert.deepEqual(site.boreholes.map((b) => b.name), [...was.slice(1).map((b) => b.name), 'J-2 (kopie)']);
    const layersOf = (b) => b.layers.map(({ id: _id, ...layer }) => layer);
    const typed = (b) => ({ ...b, layers: b.layers.map((l, i) => (i === 0 ? { ...l, description: `${l.description} zvodneny` } : l)) });
    site.boreholes.slice(0, 9).forEach((b, i) => assert.deepEqual(b, b.name === 'J-5' ? typed(was[i + 1]) : was[i + 1]));
    assert.deepEqual(layersOf(site.boreholes[9]), layersOf(was[1]));
    assert.equal(site.boreholes[9].layers.length, 50);
  });
  test("the driver's close right after a duplicate and a delete is the user's close: both are in the file", async () => {
    const before = await storedRows(db);
    const site = before[2];
    // The overview, not the tab the test before left open.
    await runCommands(db, [JSON.stringify({ cmd: 'db_set_setting', args: { key: 'session', value: '{"tabs":[],"active":null}' } })]);
    const recorder = exitCodeRecorder(dir);
    const app = await startStralo({ db, dir, binary: recorder.binary });
    try {
      await app.waitFor(() => document.querySelector('.count')?.textContent.includes('300 z 300 lokalit') && document.querySelector('.hole') !== null, { timeoutMs: LOAD_MS });
      await app.clickText('tbody tr', 'Průzkum obchvatu 3');
      await app.waitFor(() => document.querySelector('tr.selected')?.textContent.includes('Průzkum obchvatu 3'));
      await app.clickText('button[aria-label="Duplikovat J-2"]', '⧉');
      await app.clickText('button[aria-label="Smazat J-1"]', '✕');
      assert.match(await app.alertText(), /^Smazat vrt J-1 /);
      await app.acceptAlert();
      // At once, inside the autosave delay: the close saves first.
      await app.closeWindow();
      assert.equal(await recorder.exitCode(), '0');
    } finally {
      await app.stop();
    }
    assert.equal(sql(db, `SELECT count(*) FROM boreholes WHERE site_id = '${site.id}' AND name = 'J-2 (kopie)'`), '1');
    assert.equal(sql(db, `SELECT count(*) FROM boreholes WHERE site_id = '${site.id}' AND name = 'J-1'`), '0');
    assert.equal(sql(db, `SELECT count(*) FROM boreholes WHERE site_id = '${site.id}'`), '10');
  });
  test('the site list keeps every value in its column, under its heading, a long name cut short, and scrolls to its last site', async () => {
    // The overview, not the tab the test before left open.
    await runCommands(db, [JSON.stringify({ cmd: 'db_set_setting', args: { key: 'session', value: '{"tabs":[],"active":null}' } })]);
    const app = await startStralo({ db, dir });
    try {
      await app.waitFor(() => document.querySelector('.count')?.textContent.includes('300 z 300 lokalit'), { timeoutMs: LOAD_MS });
      const long = `Průzkum ${'velmi dlouhého názvu přeložky silnice '.repeat(6)}`.trim();
      await app.evaluate((name) => {
        const input = document.getElementById('site-name');
        input.value = name;
        input.dispatchEvent(new Event('input', { bubbles: true }));
        return true;
      }, long);
      await app.waitFor(new Function(`return document.querySelector('section[aria-label="Lokality"] tbody tr').textContent.includes(${JSON.stringify(long)});`));
      const layout = await app.evaluate(() => {
        const rows = [...document.querySelectorAll('section[aria-label="Lokality"] tr')];
        const heads = [...rows[0].children].map((c) => c.getBoundingClientRect());
        const misplaced = [];
        for (const row of [rows[1], rows[2], rows[rows.length - 1]]) {
          [...row.children].forEach((cell, i) => {
            const box = cell.getBoundingClientRect();
            if (Math.abs(box.left - heads[i].left) > 1 || Math.abs(box.right - heads[i].right) > 1) misplaced.push(`${i}: ${box.left}-${box.right} under ${heads[i].left}-${heads[i].right}`);
          });
        }
        const cell = rows[1].children[1];
        const text = cell.querySelector('.cut');
        return {
          misplaced,
          rowHeights: [...new Set(rows.slice(1).map((r) => Math.round(r.getBoundingClientRect().height)))],
          textRight: text.getBoundingClientRect().right,
          cellRight: cell.getBoundingClientRect().right,
          cut: text.scrollWidth > text.clientWidth,
        };
      });
      assert.deepEqual(layout.misplaced, []);
      assert.equal(layout.rowHeights.length, 1, `rows of heights ${layout.rowHeights}`);
      assert.ok(layout.textRight <= layout.cellRight, `the name ends at ${layout.textRight}, its column at ${layout.cellRight}`);
      assert.equal(layout.cut, true);
      // Only the rows in view are drawn: the row height the list counts with is the one laid out.
      assert.deepEqual(layout.rowHeights, [32]);

      await app.evaluate(() => {
        const wrap = document.querySelector('.tablewrap');
        wrap.scrollTop = wrap.scrollHeight;
        return true;
      });
      await app.waitFor(() => [...document.querySelectorAll('section[aria-label="Lokality"] tbody tr')].some((r) => r.textContent.includes('Průzkum obchvatu 300')));
      const bottom = await app.evaluate(() => {
        const view = document.querySelector('.tablewrap').getBoundingClientRect();
        const rows = [...document.querySelectorAll('section[aria-label="Lokality"] tbody tr')];
        const inView = rows.filter((r) => {
          const box = r.getBoundingClientRect();
          return box.top >= view.top - 1 && box.bottom <= view.bottom + 1;
        });
        return inView.slice(-2).map((r) => r.querySelector('.name').textContent.trim());
      });
      assert.deepEqual(bottom, ['Průzkum obchvatu 299', 'Průzkum obchvatu 300']);
      await app.clickText('section[aria-label="Lokality"] tbody tr', 'Průzkum obchvatu 300');
      await app.waitFor(() => document.querySelector('.sitetitle')?.textContent === 'Průzkum obchvatu 300');
    } finally {
      await app.stop();
    }
  });
});
