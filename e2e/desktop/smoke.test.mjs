// The real desktop program under WebKitWebDriver: the window, the embedded
// scheme, the command bridge, the dialogs, the file access and start-up
// failures. One program start serves the whole first group.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { exitCodeRecorder, makeTempDir, runStralo, startStralo, xdotool } from './driver.mjs';

describe('desktop window', () => {
  let app;
  before(async () => {
    app = await startStralo();
  });
  after(async () => {
    await app?.stop();
  });

  test('the window titled "Stralo" shows index.html from the program scheme', async () => {
    assert.equal(await app.title(), 'Stralo');
    assert.equal(await app.url(), 'app://stralo/index.html');
    const page = await app.evaluate(() => ({
      lang: document.documentElement.lang,
      secure: window.isSecureContext,
      scripts: [...document.scripts].map((s) => s.src),
    }));
    assert.equal(page.lang, 'cs');
    assert.equal(page.secure, true);
    // Scripts come from the program itself: the start script and the bundle.
    assert.ok(page.scripts.length >= 2, page.scripts.join());
    assert.ok(page.scripts.every((src) => src.startsWith('app://stralo/')), page.scripts.join());
    const rect = await app.windowRect();
    assert.deepEqual([rect.width, rect.height], [1500, 950]);
    // The window does not get smaller than 1100 x 700, and can grow again.
    const small = await app.setWindowRect({ width: 800, height: 500 });
    assert.deepEqual([small.width, small.height], [1100, 700]);
    const big = await app.setWindowRect({ width: 1500, height: 950 });
    assert.deepEqual([big.width, big.height], [1500, 950]);
  });

  test('the database file exists with schema version 1 and db_info names it', async () => {
    assert.ok(existsSync(app.dbPath));
    const version = execFileSync('sqlite3', [app.dbPath, 'PRAGMA user_version;'], { encoding: 'utf8' }).trim();
    assert.equal(version, '1');
    const info = await app.invoke('db_info');
    assert.equal(info.ok, true, info.error);
    assert.equal(info.value.path, app.dbPath);
    assert.equal(info.value.schemaVersion, 1);
    assert.equal(info.value.nextToExe, false);
  });

  test('calls sent without waiting are answered one after the other, in order', async () => {
    const answers = await app.evaluate(async () => {
      const post = (cmd, args) => window.webkit.messageHandlers.stralo.postMessage(JSON.stringify({ cmd, args })).then(JSON.parse);
      const order = [];
      const calls = [];
      for (let i = 0; i < 40; i++) {
        calls.push(post('db_set_setting', { key: 'order-test', value: String(i) }).then(() => order.push(`set${i}`)));
        calls.push(post('db_get_setting', { key: 'order-test' }).then((v) => order.push(`get${v}`)));
      }
      await Promise.all(calls);
      return order;
    });
    const expected = [];
    for (let i = 0; i < 40; i++) expected.push(`set${i}`, `get${i}`);
    assert.deepEqual(answers, expected);
  });

  test('the scheme answers 404 for anything that is not an embedded file', async () => {
    const results = await app.evaluate(async () => {
      const paths = [
        'index.html',
        'missing.js',
        '%2e%2e/%2e%2e/etc/passwd',
        '..%2Fetc%2Fpasswd',
        '%2Fetc%2Fpasswd',
        'app://stralo//etc/passwd',
        'assets%5Cindex.html',
      ];
      const out = {};
      for (const p of paths) {
        const r = await fetch(p);
        out[p] = [r.status, r.headers.get('content-type')];
      }
      return out;
    });
    const [indexStatus, indexType] = results['index.html'];
    assert.equal(indexStatus, 200);
    assert.match(indexType, /^text\/html/);
    for (const [path, [status]] of Object.entries(results)) {
      if (path !== 'index.html') assert.equal(status, 404, path);
    }
  });

  test('unknown commands and malformed messages are rejected with a text', async () => {
    const unknown = await app.invoke('no_such_command', {});
    assert.deepEqual(unknown, { ok: false, error: 'command no_such_command not found' });
    assert.deepEqual(await app.invoke('DB_INFO'), { ok: false, error: 'command DB_INFO not found' });

    const raw = await app.evaluate(async () => {
      const post = (m) =>
        window.webkit.messageHandlers.stralo.postMessage(m).then(
          () => 'resolved',
          (e) => (e instanceof Error ? e.message : `not an Error: ${e}`),
        );
      return [
        await post('not json'),
        await post(JSON.stringify([1, 2])),
        await post(JSON.stringify({ args: {} })),
        await post(JSON.stringify({ cmd: 'db_info', args: 5 })),
        await post(JSON.stringify({ cmd: 'db_get_setting', args: { key: 7 } })),
        await post({ cmd: 'db_info' }),
      ];
    });
    assert.match(raw[0], /malformed bridge message/);
    assert.match(raw[1], /malformed bridge message/);
    assert.match(raw[2], /`cmd`/);
    assert.match(raw[3], /must be a JSON object/);
    assert.match(raw[4], /invalid args `key` for command `db_get_setting`/);
    assert.match(raw[5], /malformed bridge message/);
    // The host is still there and answers.
    assert.equal((await app.invoke('db_get_setting', { key: 'nothing' })).ok, true);
  });

  test('confirm returns a promise of true exactly for OK; alert returns', async () => {
    for (const [answer, expected] of [
      ['accept', true],
      ['dismiss', false],
    ]) {
      await app.execute(`setTimeout(() => { window.__answer = confirm('Smazat vrt V-1?'); }, 0);`);
      assert.equal(await app.alertText(), 'Smazat vrt V-1?');
      await (answer === 'accept' ? app.acceptAlert() : app.dismissAlert());
      const result = await app.evaluate(async () => [window.__answer instanceof Promise, await window.__answer]);
      assert.deepEqual(result, [true, expected], answer);
    }
    await app.execute(`setTimeout(() => { window.__alerted = alert('Import hotov.') === undefined; }, 0);`);
    assert.equal(await app.alertText(), 'Import hotov.');
    await app.acceptAlert();
    assert.equal(await app.execute('return window.__alerted;'), true);
  });

  test('file access: own folders yes, /etc/passwd and the web view data no, picked paths yes', async () => {
    const own = join(app.dir, 'config', 'cz.stralo.app');
    const file = join(own, 'poznámky', 'a.txt');
    const steps = [
      ['fs_create_dir', { path: join(own, 'poznámky') }],
      ['fs_write_text', { path: file, contents: 'hlína\nštěrk\n' }],
      ['fs_read_lines', { path: file }],
      ['fs_read_dir', { path: join(own, 'poznámky') }],
      ['fs_read_text', { path: '/etc/passwd' }],
      ['fs_exists', { path: join(own, '..', '..', 'outside.txt') }],
      ['fs_read_dir', { path: join(app.dir, 'data', 'cz.stralo.app', 'webview') }],
    ];
    const answers = [];
    for (const [cmd, args] of steps) answers.push(await app.invoke(cmd, args));
    assert.deepEqual(answers.slice(0, 4), [
      { ok: true, value: null },
      { ok: true, value: null },
      { ok: true, value: ['hlína', 'štěrk'] },
      { ok: true, value: [{ name: 'a.txt', isDir: false }] },
    ]);
    assert.deepEqual(answers[4], {
      ok: false,
      error: 'cesta /etc/passwd leží mimo složky, se kterými program smí pracovat (forbidden path)',
    });
    assert.equal(answers[5].ok, false);
    assert.match(answers[6].error, /^cesta .* leží mimo složky, se kterými program smí pracovat \(forbidden path\)$/);

    // A path answered by the open dialog may be read for the rest of the run.
    const outside = join(app.dir, 'elsewhere');
    mkdirSync(outside);
    const picked = join(outside, 'projekt.stralo.json');
    writeFileSync(picked, '{"format":2}');
    assert.equal((await app.invoke('fs_read_text', { path: picked })).ok, false);
    await app.setNextFileDialogAnswer(picked);
    const opened = await app.invoke('dialog_open', { filters: [{ name: 'Stralo', extensions: ['stralo.json'] }] });
    assert.deepEqual(opened, { ok: true, value: picked });
    assert.deepEqual(await app.invoke('fs_read_text', { path: picked }), { ok: true, value: '{"format":2}' });
    assert.equal((await app.invoke('fs_read_text', { path: join(outside, 'other.json') })).ok, false);
    // A JSON file is answered as the document itself.
    assert.deepEqual(await app.invoke('fs_read_json', { path: picked }), { ok: true, value: { format: 2 } });
    // The open database stays SQLite's alone, even once picked in a dialog.
    await app.setNextFileDialogAnswer(app.dbPath);
    assert.deepEqual(await app.invoke('dialog_open', { filters: [] }), { ok: true, value: app.dbPath });
    for (const cmd of ['fs_read_text', 'fs_read_json']) {
      const read = await app.invoke(cmd, { path: app.dbPath });
      assert.equal(read.ok, false, cmd);
      assert.match(read.error, /patří otevřené databázi/, cmd);
    }
    // Cancelled dialogs answer null.
    await app.setNextFileDialogAnswer(null);
    assert.deepEqual(await app.invoke('dialog_save', { defaultName: 'x.svg' }), { ok: true, value: null });
  });

  test('print first tells the host the paper of the page rule', async () => {
    const sent = await app.evaluate(async () => {
      const handler = window.webkit.messageHandlers.stralo;
      const original = handler.postMessage;
      const messages = [];
      handler.postMessage = function (m) {
        messages.push(JSON.parse(m));
        return original.call(this, m);
      };
      const style = document.createElement('style');
      style.textContent = '@media print { @page { size: A3 landscape; margin: 0; } }';
      document.head.append(style);
      try {
        window.print(); // under automation WebKit shows no print dialog
      } finally {
        handler.postMessage = original;
        style.remove();
      }
      return messages;
    });
    assert.equal(sent.length, 1);
    assert.equal(sent[0].cmd, 'print_page_setup');
    assert.equal(sent[0].args.size.toLowerCase(), 'a3 landscape');
    assert.match(sent[0].args.margin, /^0(px)?$/);
  });

  test('scrollbars stay drawn beside the content instead of fading over it', async () => {
    // An overlay scrollbar takes no width and fades out after every scroll,
    // each frame of the fade compositing the whole window anew.
    const widths = await app.execute(`const box = document.createElement('div');
      box.style.cssText = 'position: fixed; width: 200px; height: 100px; overflow: scroll';
      box.innerHTML = '<div style="height: 1000px"></div>';
      document.body.append(box);
      const widths = { outer: box.offsetWidth, inner: box.clientWidth };
      box.remove();
      return widths;`);
    assert.equal(widths.outer, 200);
    assert.ok(widths.inner < widths.outer, `the scrollbar takes no width: ${JSON.stringify(widths)}`);
  });

  test('navigation away from the program scheme is refused', async () => {
    await app.execute(`window.__marker = 1; setTimeout(() => { location.href = 'https://example.com/'; }, 0);`);
    // A refused navigation leaves no trace, so watch the page for a while.
    for (let i = 0; i < 10; i++) {
      await new Promise((r) => setTimeout(r, 100));
      assert.equal(await app.url(), 'app://stralo/index.html');
      assert.equal(await app.execute('return window.__marker;'), 1);
    }
    const opened = await app.execute(`return window.open('https://example.com/') === null;`);
    assert.equal(opened, true);
  });
});

describe('program lifetime', () => {
  test('closing the window ends the program with exit code 0', async () => {
    const dir = makeTempDir();
    const recorder = exitCodeRecorder(dir);
    const app = await startStralo({ dir, binary: recorder.binary });
    try {
      await app.closeWindow();
      assert.equal(await recorder.exitCode(), '0');
    } finally {
      await app.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('start-up failures', () => {
  test('under automation, a database that cannot be opened ends the program with its text and exit code 1', async () => {
    const dir = makeTempDir();
    try {
      const textFile = join(dir, 'notes.db');
      writeFileSync(textFile, 'Toto není databáze, jen poznámky z terénu.\n'.repeat(20));
      const folder = join(dir, 'folder.db');
      mkdirSync(folder);
      const cases = [
        ['a folder that does not exist', '/nonexistent/x/stralo.db'],
        ['a text file', textFile],
        ['a folder', folder],
        ['a folder nobody can write', '/proc/stralo.db'],
      ];
      const runs = await Promise.all(cases.map(([, db]) => runStralo({ db, args: ['--automation'], timeoutMs: 30_000 })));
      cases.forEach(([kind, db], i) => {
        const r = runs[i];
        assert.equal(r.timedOut, false, `${kind}: the program did not end`);
        assert.equal(r.code, 1, kind);
        assert.ok(r.stderr.includes(`Databázi ${db} nelze otevřít: `), `${kind}: ${r.stderr}`);
      });
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('started from a launcher, a database that cannot be opened shows its text in an error box until it is closed', async () => {
    const db = '/nonexistent/x/stralo.db';
    let shown = null;
    const r = await runStralo({
      db,
      timeoutMs: 90_000,
      whileRunning: async (child) => {
        const visible = () => {
          try {
            return xdotool('search', '--onlyvisible', '--pid', String(child.pid), '--name', '^Stralo$').split('\n').filter(Boolean);
          } catch {
            return [];
          }
        };
        // A loaded two-core machine running other suites beside this one
        // has been seen to take over 15 s to show it.
        for (let i = 0; i < 1200 && visible().length === 0; i++) await new Promise((res) => setTimeout(res, 50));
        const boxes = visible();
        assert.equal(boxes.length, 1, 'one window: the error box, not the main window');
        shown = {
          type: execFileSync('xprop', ['-id', boxes[0], '_NET_WM_WINDOW_TYPE'], { encoding: 'utf8' }),
          geometry: xdotool('getwindowgeometry', boxes[0]),
        };
        // The box waits for the user: the program has not ended by itself.
        await new Promise((res) => setTimeout(res, 500));
        assert.equal(child.exitCode, null, 'the program waits while the box is open');
        xdotool('windowfocus', '--sync', boxes[0]);
        xdotool('key', 'Return');
      },
    });
    assert.match(shown.type, /_NET_WM_WINDOW_TYPE_DIALOG/);
    assert.doesNotMatch(shown.geometry, /Geometry: 1500x950/);
    assert.equal(r.timedOut, false, 'closing the box ends the program');
    assert.equal(r.code, 1);
    assert.ok(r.stderr.includes(`Databázi ${db} nelze otevřít: `), r.stderr);
  });

  test('without a display the program ends with its text and a non-zero code', async () => {
    const r = await runStralo({ env: { DISPLAY: undefined, WAYLAND_DISPLAY: undefined }, timeoutMs: 30_000 });
    assert.equal(r.timedOut, false);
    assert.notEqual(r.code, 0);
    assert.match(r.stderr, /building the application failed/);
  });
});
