// The desktop program killed with SIGKILL at random moments during a burst of
// edits, twenty times on the same file: every save the program answered is in
// the file, the file passes SQLite's integrity check, and the program starts
// again on it and shows what was saved.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { makeTempDir, startStralo } from './driver.mjs';

const CMD = process.env.STRALO_CMD_BIN ?? resolve(fileURLToPath(new URL('../../build/stralo-cmd', import.meta.url)));
const KILLS = 20;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function loadAll(db) {
  const out = execFileSync(CMD, { input: '{"cmd":"db_load_all","args":{}}\n', env: { ...process.env, STRALO_DB: db }, encoding: 'utf8' });
  const answer = JSON.parse(out.trim());
  if ('err' in answer) throw new Error(answer.err);
  return answer.ok;
}

/** The pid of the program the driver started: its child process named stralo. */
function programPid(app) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (comm === 'stralo' && ppid === app.driver.pid) return Number(entry);
  }
  throw new Error('no program under the driver');
}

// A fixed random sequence, so a failure can be replayed.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const dir = makeTempDir();
const db = join(dir, 'stralo.db');
after(() => rmSync(dir, { recursive: true, force: true }));

test(`${KILLS} kills during a burst of edits lose no answered save`, { timeout: 300_000 }, async () => {
  const next = random(20261012);
  let counter = 0; // the highest edit number the program has confirmed as saved
  for (let round = 1; round <= KILLS; round++) {
    const app = await startStralo({ db, dir });
    let pid;
    try {
      // The first start seeds the demonstration data; later ones reopen J-1 (whose sheet is drawn
      // once its fonts have loaded).
      await app.waitFor(
        () =>
          document.querySelector('svg.log-page') ||
          [...document.querySelectorAll('button[title="Otevřít v záložce"]')].some((b) => b.textContent.includes('J-1')),
        { timeoutMs: 20_000 },
      );
      if (round === 1) {
        // The seeded data must be in the file before the first kill.
        await app.waitFor(() =>
          window.webkit.messageHandlers.stralo.postMessage(JSON.stringify({ cmd: 'db_info', args: {} })).then(JSON.parse).then((i) => i.boreholes === 3),
        );
      }
      // A kill before the session was saved leaves no tab to reopen.
      await app.evaluate(() => {
        if (!document.querySelector('svg.log-page')) {
          [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1')).click();
        }
        return true;
      });
      await app.waitForElement('svg.log-page', { timeoutMs: 20_000 });
      // The program starts again on the killed file and shows the last save.
      const shown = await app.evaluate(() => {
        const area = [...document.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith('Popis'))?.querySelector('textarea');
        return area?.value ?? null;
      });
      if (round > 1) {
        const number = Number(/^Úprava (\d+)/.exec(shown)?.[1] ?? 0);
        assert.ok(number >= counter, `round ${round}: shows edit ${number}, but ${counter} was saved`);
        counter = number;
      }

      // The burst: edits at random short intervals, so save passes start and
      // end all along; every answered borehole save is noted.
      await app.evaluate((start) => {
        const handler = window.webkit.messageHandlers.stralo;
        const post = handler.postMessage.bind(handler);
        window.__answered = [];
        handler.postMessage = (text) => {
          const message = JSON.parse(text);
          const reply = post(text);
          if (message.cmd === 'db_save_borehole') {
            const m = /^Úprava (\d+)/.exec(message.args.borehole.layers[0].description);
            if (m) reply.then(() => window.__answered.push(Number(m[1])), () => {});
          }
          return reply;
        };
        const area = [...document.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith('Popis')).querySelector('textarea');
        let n = start;
        const step = () => {
          n += 1;
          area.value = `Úprava ${n}: hlína písčitá, tuhá`;
          area.dispatchEvent(new Event('input', { bubbles: true }));
          setTimeout(step, Math.random() < 0.3 ? 300 + Math.random() * 200 : Math.random() * 60);
        };
        step();
        return true;
      }, counter);
      pid = programPid(app);

      // Note the answers as they come, then kill at a random moment.
      const deadline = Date.now() + 300 + next() * 1500;
      while (Date.now() < deadline) {
        const answered = await app.execute('return window.__answered;');
        for (const n of answered) counter = Math.max(counter, n);
        await sleep(5 + next() * 30);
      }
      process.kill(pid, 'SIGKILL');
    } finally {
      await app.stop();
    }

    assert.equal(execFileSync('sqlite3', [db, 'PRAGMA integrity_check;'], { encoding: 'utf8' }).trim(), 'ok', `round ${round}`);
    const sites = loadAll(db);
    const j1 = sites[0].boreholes.find((b) => b.name === 'J-1');
    const stored = Number(/^Úprava (\d+)/.exec(j1.layers[0].description)?.[1] ?? 0);
    assert.ok(stored >= counter, `round ${round}: the file holds edit ${stored}, but edit ${counter} was answered`);
    // The rest of the data is whole.
    assert.deepEqual(
      sites.map((s) => [s.name, s.boreholes.map((b) => b.name)]),
      [
        ['Bytový dům Libeň', ['J-1', 'J-2']],
        ['Monitoring skládky Kladno', ['HV-1']],
      ],
    );
    assert.deepEqual(
      [j1.layers.length, j1.samples.length, j1.tests.length, j1.coreRuns.length],
      [6, 5, 6, 4],
    );
    counter = stored;
  }
  assert.ok(counter > KILLS, `saves were answered along the way (last ${counter})`);
});

test('SIGKILL after four seconds of steady typing keeps at least the first two seconds of it', { timeout: 120_000 }, async () => {
  const typingDir = makeTempDir();
  const typingDb = join(typingDir, 'stralo.db');
  const app = await startStralo({ db: typingDb, dir: typingDir });
  let typing;
  // Distinct words, so what the file holds shows how far into the typing it reaches.
  const text = Array.from({ length: 40 }, (_, i) => `w${String(i).padStart(2, '0')} `).join('');
  try {
    await app.waitForDemoData();
    await app.waitFor(() =>
      window.webkit.messageHandlers.stralo.postMessage(JSON.stringify({ cmd: 'db_info', args: {} })).then(JSON.parse).then((i) => i.boreholes === 3),
    );
    await app.evaluate(() => {
      [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1')).click();
      return true;
    });
    await app.waitForElement('svg.log-page', { timeoutMs: 20_000 });
    await app.xclick('section.inspector textarea[rows="5"]');
    await app.xkeys('ctrl+a', 'BackSpace');
    for (let i = 0; i < 100 && description(typingDb) !== ''; i++) await sleep(100);
    assert.equal(description(typingDb), '');

    // A key every 50 ms, without a pause, for longer than the program lives.
    typing = spawn('xdotool', ['type', '--delay', '50', text], { stdio: 'ignore' });
    await sleep(4000);
    process.kill(app.programPid(), 'SIGKILL');
  } finally {
    typing?.kill();
    await app.stop();
  }
  const stored = description(typingDb);
  rmSync(typingDir, { recursive: true, force: true });
  assert.ok(text.startsWith(stored), stored);
  // Two seconds at 50 ms a key.
  assert.ok(stored.length >= 40, `the file holds ${stored.length} typed characters: "${stored}"`);
});

function description(db) {
  return loadAll(db)[0].boreholes.find((b) => b.name === 'J-1').layers[0].description;
}
