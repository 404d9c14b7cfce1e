// A second start after a normal close finds everything the first one kept:
// the database rows and the web view's local storage and IndexedDB; but not
// the paths picked in a dialog, which count only for the run that picked them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { exitCodeRecorder, makeTempDir, startStralo } from './driver.mjs';

const dir = makeTempDir();
after(() => rmSync(dir, { recursive: true, force: true }));

test('data of the first run is there in the second', async () => {
  const first = await startStralo({ dir });
  try {
    // A key of its own: the interface's autosave rewrites its settings.
    assert.equal((await first.invoke('db_set_setting', { key: 'restart-test', value: '{"tabs":["a"]}' })).ok, true);
    await first.evaluate(async () => {
      localStorage.setItem('stralo-test', 'uloženo');
      await new Promise((resolve, reject) => {
        const open = indexedDB.open('stralo-restart-test', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('kv');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction('kv', 'readwrite');
          tx.objectStore('kv').put('vrt V-1', 'last');
          tx.oncomplete = () => {
            open.result.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      });
    });
    // WebKit writes local storage to its file a moment later; a close
    // before that loses the write, so wait until it is on disk.
    const file = join(dir, 'data', 'cz.stralo.app', 'webview', 'localstorage', 'app_stralo_0.localstorage');
    const stored = () =>
      existsSync(file) &&
      execFileSync('sqlite3', [file, "SELECT count(*) FROM ItemTable WHERE key = 'stralo-test';"], { encoding: 'utf8' }).trim() === '1';
    for (let i = 0; i < 100 && !stored(); i++) await new Promise((r) => setTimeout(r, 100));
    assert.ok(stored(), 'local storage reached its file');
  } finally {
    await first.stop();
  }

  const second = await startStralo({ dir });
  try {
    assert.deepEqual(await second.invoke('db_get_setting', { key: 'restart-test' }), { ok: true, value: '{"tabs":["a"]}' });
    const kept = await second.evaluate(async () => {
      const fromIdb = await new Promise((resolve, reject) => {
        const open = indexedDB.open('stralo-restart-test', 1);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const get = open.result.transaction('kv').objectStore('kv').get('last');
          get.onsuccess = () => resolve(get.result);
          get.onerror = () => reject(get.error);
        };
      });
      return [localStorage.getItem('stralo-test'), fromIdb];
    });
    assert.deepEqual(kept, ['uloženo', 'vrt V-1']);
  } finally {
    await second.stop();
  }
});

test('a write answered just before the window closes is there at the next start; picked paths are not', async () => {
  const runDir = makeTempDir();
  after(() => rmSync(runDir, { recursive: true, force: true }));
  const recorder = exitCodeRecorder(runDir);
  const picked = join(runDir, 'elsewhere', 'projekt.stralo.json');
  mkdirSync(join(runDir, 'elsewhere'));
  writeFileSync(picked, '{"sites":[]}');

  const first = await startStralo({ dir: runDir, binary: recorder.binary });
  let db;
  try {
    db = first.dbPath;
    await first.setNextFileDialogAnswer(picked);
    assert.deepEqual(await first.invoke('dialog_open', {}), { ok: true, value: picked });
    assert.deepEqual(await first.invoke('fs_read_text', { path: picked }), { ok: true, value: '{"sites":[]}' });
    const written = await first.invoke('db_set_setting', { key: 'last-word', value: 'zapsáno těsně před zavřením' });
    assert.equal(written.ok, true, written.error);
    await first.closeWindow();
    assert.equal(await recorder.exitCode(), '0');
    // The end closes the connection: the log is folded back into the file.
    assert.ok(!existsSync(`${db}-wal`), 'no write-ahead log is left');
  } finally {
    await first.stop();
  }

  const second = await startStralo({ dir: runDir });
  try {
    assert.deepEqual(await second.invoke('db_get_setting', { key: 'last-word' }), {
      ok: true,
      value: 'zapsáno těsně před zavřením',
    });
    assert.deepEqual(await second.invoke('fs_read_text', { path: picked }), {
      ok: false,
      error: `cesta ${picked} leží mimo složky, se kterými program smí pracovat (forbidden path)`,
    });
  } finally {
    await second.stop();
  }
});

test('closing the window right after an edit saves it first, the driver\'s close as the user\'s; both edits are there next time', async () => {
  const runDir = makeTempDir();
  after(() => rmSync(runDir, { recursive: true, force: true }));
  const recorder = exitCodeRecorder(runDir);
  const loadSites = () =>
    window.webkit.messageHandlers.stralo.postMessage(JSON.stringify({ cmd: 'db_load_all', args: {} })).then(JSON.parse);

  const first = await startStralo({ dir: runDir, binary: recorder.binary });
  try {
    await first.waitForElement('#site-name', { timeoutMs: 20_000 });
    // Types into the site form's field with this label, as the user would;
    // then, when asked, keeps the page busy for that long, so that a save
    // timer started by the edit cannot run before the window is closed.
    const edit = (label, value, busyMs = 0) =>
      first.evaluate(
        (l, v, ms) => {
          const field = [...document.querySelectorAll('label')].find((e) => e.firstChild?.textContent.trim() === l);
          const input = field.querySelector('input');
          input.value = v;
          input.dispatchEvent(new Event('input', { bubbles: true }));
          if (ms > 0)
            setTimeout(() => {
              const end = Date.now() + ms;
              while (Date.now() < end);
            }, 0);
        },
        label,
        value,
        busyMs,
      );
    // An edit whose save pass has been answered.
    await edit('Název akce', 'Uloženo před zavřením');
    await first.waitFor(() =>
      window.webkit.messageHandlers.stralo
        .postMessage(JSON.stringify({ cmd: 'db_load_all', args: {} })).then(JSON.parse)
        .then((sites) => sites.some((s) => s.name === 'Uloženo před zavřením')),
    );
    // An edit whose save pass still waits for its timer when the window closes:
    // the close runs it first.
    await edit('Objednatel', 'Uloženo při zavření', 1500);
    await first.closeWindow();
    assert.equal(await recorder.exitCode(), '0');
  } finally {
    await first.stop();
  }

  const second = await startStralo({ dir: runDir });
  try {
    const sites = await second.evaluate(loadSites);
    const site = sites.find((s) => s.name === 'Uloženo před zavřením');
    assert.ok(site, JSON.stringify(sites.map((s) => s.name)));
    assert.equal(site.client, 'Uloženo při zavření');
  } finally {
    await second.stop();
  }
});
