// Another process holds the database write lock for ten seconds while the
// geologist edits: the status bar reports the failed save, editing goes on,
// and the first pass after the lock is gone saves every edit. A pass that
// meets the lock ends there instead of waiting it out record by record.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { holdWriteLock, makeTempDir, openBorehole, startStralo } from './driver.mjs';

const CMD = process.env.STRALO_CMD_BIN ?? resolve(fileURLToPath(new URL('../../build/stralo-cmd', import.meta.url)));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function loadAll(db) {
  const out = execFileSync(CMD, { input: '{"cmd":"db_load_all","args":{}}\n', env: { ...process.env, STRALO_DB: db }, encoding: 'utf8' });
  return JSON.parse(out.trim()).ok;
}

function setText(app, label, text) {
  return app.evaluate(
    (label, text) => {
      const field = [...document.querySelectorAll('section.inspector label')]
        .find((l) => l.textContent.trim().startsWith(label))
        ?.querySelector('textarea, input');
      if (!field) throw new Error(`no field ${label}`);
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      return true;
    },
    label,
    text,
  );
}

const status = (app) => app.evaluate(() => document.querySelector('footer.status')?.textContent ?? '');

const dir = makeTempDir();
const db = join(dir, 'stralo.db');
let app;
after(async () => {
  await app?.stop();
  rmSync(dir, { recursive: true, force: true });
});

test('a foreign write lock of ten seconds fails a save visibly and loses no edit', { timeout: 120_000 }, async () => {
  app = await startStralo({ db, dir });
  await app.waitForDemoData();
  await app.waitFor(() =>
    window.webkit.messageHandlers.stralo.postMessage(JSON.stringify({ cmd: 'db_info', args: {} })).then(JSON.parse).then((i) => i.boreholes === 3),
  );
  await app.evaluate(() => {
    [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1')).click();
    return true;
  });
  await app.waitForElement('svg.log-page');
  await app.waitFor(() => /Uloženo \d\d:\d\d/.test(document.querySelector('footer.status')?.textContent ?? ''));

  const release = await holdWriteLock(db);
  const lockedAt = Date.now();
  try {
    await setText(app, 'Popis', 'Ornice během zámku');
    // The pass waits out the busy timeout, then reports the lock.
    await app.waitFor(() => /Neuloženo: .*database is locked/.test(document.querySelector('footer.status')?.textContent ?? ''), {
      timeoutMs: 9_000,
    });
    // Editing goes on meanwhile: the form and the sheet take the next edit.
    await setText(app, 'Popis', 'Ornice hnědá, upraveno při zámku');
    await app.waitFor(() =>
      [...document.querySelectorAll('svg.log-page text')].some((t) => t.textContent.includes('upraveno při')),
    );
    await app.keys('\uE00A', '8'); // Alt+8: the borehole header
    await app.waitFor(() => document.querySelector('section.inspector')?.getAttribute('aria-label') === 'Hlavička vrtu');
    await setText(app, 'Vrtmistr', 'Petr Zámek');
    assert.ok(loadAll(db)[0].boreholes[0].layers[0].description !== 'Ornice hnědá, upraveno při zámku');
    await sleep(Math.max(0, 10_000 - (Date.now() - lockedAt)));
  } finally {
    await release();
  }

  // The next pass, started by the next change, saves everything.
  await setText(app, 'Kontroloval', 'Iva Volná');
  let j1;
  for (let i = 0; i < 100; i++) {
    j1 = loadAll(db)[0].boreholes[0];
    if (j1.checkedBy === 'Iva Volná') break;
    await sleep(100);
  }
  await app.waitFor(() => /Uloženo \d\d:\d\d/.test(document.querySelector('footer.status')?.textContent ?? ''), { timeoutMs: 8_000 });
  assert.deepEqual(
    [j1.layers[0].description, j1.driller, j1.checkedBy],
    ['Ornice hnědá, upraveno při zámku', 'Petr Zámek', 'Iva Volná'],
  );
  assert.ok(!(await status(app)).includes('Neuloženo'));
});

test('a write lock held for eight seconds while the user types and prints leaves the window painting; the edit reaches the file after it with no further key', { timeout: 120_000 }, async () => {
  const busyDir = makeTempDir();
  const busyDb = join(busyDir, 'stralo.db');
  const busy = await startStralo({ db: busyDb, dir: busyDir });
  try {
    await busy.waitForDemoData();
    await busy.waitForStoredDemoData();
    await busy.evaluate(() => {
      [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1')).click();
      return true;
    });
    await busy.waitForElement('svg.log-page');
    await busy.waitFor(() => /Uloženo \d\d:\d\d/.test(document.querySelector('footer.status')?.textContent ?? ''));
    await busy.evaluate(() => {
      const area = [...document.querySelectorAll('section.inspector label')]
        .find((l) => l.textContent.trim().startsWith('Popis'))
        .querySelector('textarea');
      area.focus();
      area.setSelectionRange(area.value.length, area.value.length);
      // The longest time between two frames from here on.
      const gaps = (window.__frameGaps = { longest: 0, last: performance.now(), running: true });
      const tick = (t) => {
        gaps.longest = Math.max(gaps.longest, t - gaps.last);
        gaps.last = t;
        if (gaps.running) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      return true;
    });

    const release = await holdWriteLock(busyDb);
    const lockedAt = Date.now();
    let released = false;
    try {
      await busy.xkeys(...[...' behem zamku'].map((c) => (c === ' ' ? 'space' : c)));
      const printed = await busy.printToFile(join(busyDir, 'print.pdf'), () => busy.xkeys('ctrl+p'));
      assert.ok(printed.pages >= 1);
      await busy.xkeys(...[...' a po tisku'].map((c) => (c === ' ' ? 'space' : c)));
      // At least eight seconds, and long enough after the last key that the
      // pass it started has waited out the busy timeout and failed.
      const lastKeyAt = Date.now();
      await sleep(Math.max(8_000 - (lastKeyAt - lockedAt), 6_000));
      await release();
      released = true;
    } finally {
      if (!released) await release();
    }
    const releasedAt = Date.now();
    const longest = await busy.evaluate(() => {
      window.__frameGaps.running = false;
      return window.__frameGaps.longest;
    });
    console.log(`longest time between frames while the file was locked: ${Math.round(longest)} ms`);
    // Before, every storage call waited out the 5 s busy timeout on the window's thread.
    assert.ok(longest < 2_500, `the window went ${Math.round(longest)} ms without a frame`);

    // No further key: the failed pass is retried on its own.
    let description;
    while (Date.now() - releasedAt < 5_000) {
      description = loadAll(busyDb)[0].boreholes[0].layers[0].description;
      if (description.endsWith(' behem zamku a po tisku')) break;
      await sleep(100);
    }
    console.log(`the edit was in the file ${Date.now() - releasedAt} ms after the lock was released`);
    assert.ok(description.endsWith(' behem zamku a po tisku'), `the file holds: ${description}`);
  } finally {
    await busy.stop();
    rmSync(busyDir, { recursive: true, force: true });
  }
});

test('edits in several boreholes while the file is locked: a pass ends at its first busy answer, and every edit is in the file soon after the lock ends', { timeout: 150_000 }, async () => {
  const lockDir = makeTempDir();
  const lockDb = join(lockDir, 'stralo.db');
  const several = await startStralo({ db: lockDb, dir: lockDir });
  const edits = [
    ['2026-041', 'J-1', ' zamek prvni'],
    ['2026-041', 'J-2', ' zamek druhy'],
    ['2026-033', 'HV-1', ' zamek treti'],
  ];
  const statusText = () => several.evaluate(() => document.querySelector('footer.status')?.textContent ?? '');
  const writes = () => several.evaluate(() => window.__writes);
  try {
    await several.waitForDemoData();
    await several.waitForStoredDemoData();
    // Every write the page sends, with when it went out and how it was answered (the system clock).
    await several.evaluate(() => {
      const handler = window.webkit.messageHandlers.stralo;
      const post = handler.postMessage.bind(handler);
      window.__writes = [];
      handler.postMessage = (text) => {
        const reply = post(text);
        const { cmd, args } = JSON.parse(text);
        if (/^db_(save|set|delete)_/.test(cmd)) {
          const call = { what: `${cmd} ${args.borehole?.name ?? args.key ?? ''}`, sent: Date.now(), answered: null, busy: false };
          window.__writes.push(call);
          reply.then(
            () => (call.answered = Date.now()),
            (e) => Object.assign(call, { answered: Date.now(), busy: String(e.message).includes('database is locked') }),
          );
        }
        return reply;
      };
      return true;
    });

    const release = await holdWriteLock(lockDb);
    let released = false;
    let lastKeyAt;
    try {
      for (const [code, name, text] of edits) {
        await openBorehole(several, code, name);
        const before = await several.evaluate(() => {
          const area = [...document.querySelectorAll('section.inspector label')]
            .find((l) => l.textContent.trim().startsWith('Popis'))
            .querySelector('textarea');
          area.focus();
          area.setSelectionRange(area.value.length, area.value.length);
          return area.value;
        });
        await several.xkeys(...[...text].map((c) => (c === ' ' ? 'space' : c)));
        const typed = before + text;
        for (let i = 0; i < 100; i++) {
          const value = await several.evaluate(
            () =>
              [...document.querySelectorAll('section.inspector label')]
                .find((l) => l.textContent.trim().startsWith('Popis'))
                ?.querySelector('textarea')?.value,
          );
          if (value === typed) break;
          await sleep(100);
        }
      }
      lastKeyAt = Date.now();
      // Held until a write sent after the last key has been answered busy, and
      // a while longer, so that what the window does next is seen.
      for (let i = 0; i < 300 && !(await writes()).some((w) => w.sent >= lastKeyAt && w.busy); i++) await sleep(100);
      await sleep(4_000);
      assert.match(await statusText(), /Neuloženo: soubor databáze \S+ právě zamyká jiný program \(database is locked\)/);
      await release();
      released = true;
    } finally {
      if (!released) await release();
    }
    const releasedAt = Date.now();
    await several.waitFor(() => /Uloženo \d\d:\d\d/.test(document.querySelector('footer.status')?.textContent ?? ''), { timeoutMs: 30_000 });
    console.log(`"Uloženo" ${Date.now() - releasedAt} ms after the lock was released, with no further key`);

    // After a busy answer the pass sends nothing more: the next write is the
    // retry's, seconds later, not the next record at once (each of which
    // would wait out the busy timeout in turn).
    const log = await writes();
    const late = log.filter((w) => w.sent >= lastKeyAt);
    const busyAnswers = late.filter((w) => w.busy);
    console.log(
      `writes from the last key on: ${late.length}, answered busy: ${busyAnswers.length}; ` +
        late.map((w) => `${w.what} +${w.sent - lastKeyAt}..${w.answered === null ? '?' : w.answered - lastKeyAt} ms${w.busy ? ' busy' : ''}`).join(', '),
    );
    assert.ok(busyAnswers.length >= 1, 'a write after the last key met the lock');
    for (const b of busyAnswers) {
      const next = log.find((w) => w.sent >= b.answered && w !== b);
      if (next) assert.ok(next.sent - b.answered >= 1_000, `after a busy answer to ${b.what}, ${next.what} was sent at once`);
    }
    assert.ok(!(await statusText()).includes('Neuloženo'));
    await several.closeWindow();
  } finally {
    await several.stop();
  }
  try {
    for (const [, name, text] of edits) {
      const description = execFileSync(
        'sqlite3',
        [lockDb, `SELECT l.description FROM layers l JOIN boreholes b ON b.id = l.borehole_id WHERE b.name = '${name}' AND l.position = 0`],
        { encoding: 'utf8' },
      ).trim();
      assert.ok(description.endsWith(text), `${name}: the file holds "${description}"`);
    }
  } finally {
    rmSync(lockDir, { recursive: true, force: true });
  }
});
