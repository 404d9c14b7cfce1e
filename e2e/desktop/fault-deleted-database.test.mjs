// The database file deleted while the window has it open (a file manager, a
// shell): the next edit is not reported saved, the status bar says why, the
// close shows the box of a failed save that points to "Exportovat vše", and
// the program ends with exit code 1 when the user closes without saving.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { exitCodeRecorder, makeTempDir, startStralo, xdotool } from './driver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const dir = makeTempDir('stralo-e2e-deleted-');
let app;
after(async () => {
  await app?.stop();
  rmSync(dir, { recursive: true, force: true });
});

test('rm of the open database: the status says so, nothing claims saved, and the close asks with the export named', { timeout: 120_000 }, async () => {
  const recorder = exitCodeRecorder(dir);
  app = await startStralo({ dir, binary: recorder.binary });
  const db = app.dbPath;
  await app.waitForDemoData();
  await app.evaluate(() => {
    [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1')).click();
    return true;
  });
  await app.waitForElement('svg.log-page');
  await app.waitFor(() => /Uloženo \d\d:\d\d/.test(document.querySelector('footer.status')?.textContent ?? ''));

  rmSync(db);
  await app.evaluate(() => {
    const area = [...document.querySelectorAll('section.inspector label')].find((l) => l.textContent.trim().startsWith('Popis')).querySelector('textarea');
    area.value += ' po smazani';
    area.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  });
  await app.waitFor(() => /Neuloženo: soubor databáze .* byl smazán/.test(document.querySelector('footer.status')?.textContent ?? ''), {
    timeoutMs: 20_000,
  });
  const status = await app.evaluate(() => document.querySelector('footer.status').textContent);
  assert.ok(status.includes(`Neuloženo: soubor databáze ${db} byl smazán`), status);
  assert.ok(!/(^|\s)Uloženo/.test(status), `nothing claims saved: ${status}`);

  // What the box will point to: "Exportovat vše" writes what the window shows.
  const rescue = join(dir, 'zachrana.stralo.json');
  await app.setNextFileDialogAnswer(rescue);
  await app.clickText('button', 'Data ▾');
  await app.waitForElement('[role="menuitem"]');
  await app.clickText('[role="menuitem"]', 'Exportovat vše do souboru…');
  let exported = '';
  for (let i = 0; i < 100 && !exported.endsWith('}'); i++) {
    exported = existsSync(rescue) ? readFileSync(rescue, 'utf8') : '';
    if (!exported.endsWith('}')) await sleep(100);
  }
  assert.equal(JSON.parse(exported).sites.length, 2);
  assert.ok(exported.includes(' po smazani"'), 'the export holds the edit made after the file was deleted');

  // The driver's close is the user's: the save before it fails, and the box asks.
  const closing = app.closeWindow().catch(() => {});
  // The box: a window of the program's title, narrower than the main window
  // (the program runs under the exit-code recorder, so not by the driver's pid).
  const boxes = () => {
    try {
      return xdotool('search', '--onlyvisible', '--name', '^Stralo$')
        .split('\n')
        .filter(Boolean)
        .filter((id) => Number(/Geometry: (\d+)x/.exec(xdotool('getwindowgeometry', id))?.[1] ?? 9999) < 1000);
    } catch {
      return [];
    }
  };
  let box;
  for (let i = 0; i < 300 && !box; i++) {
    box = boxes()[0];
    if (!box) await sleep(100);
  }
  assert.ok(box, `the box of the failed save shows: ${app.output().slice(-3000)}`);
  for (let i = 0; i < 100 && !app.output().includes('Exportovat vše'); i++) await sleep(100);
  assert.match(app.output(), /Poslední změny se nepodařilo uložit: soubor databáze .* byl smazán[^]*Exportovat vše/);

  // "Zavřít bez uložení", the left one of the two buttons in the bottom row.
  const size = /Width:\s+(\d+)[^]*Height:\s+(\d+)/.exec(execFileSync('xwininfo', ['-id', box], { encoding: 'utf8' }));
  xdotool('mousemove', '--window', box, '--sync', String(Math.round(Number(size[1]) / 4)), String(Number(size[2]) - 18));
  xdotool('click', '1');
  await closing;
  assert.equal(await recorder.exitCode(), '1');
  assert.ok(!existsSync(db), 'the program does not bring back a file the user deleted');
});
