// The about dialog's note on where the database lies, in the real program
// for each way the path is chosen: STRALO_DB (no note about the folders),
// beside the executable, and the per-user data folder when the program's
// folder cannot take the file. For the last two the program runs from a copy
// in a folder of the test's own; a "stralo.db" folder beside it is a file
// nobody can append to, which sends the database to the user folder.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { makeTempDir, startStralo, STRALO_BIN } from './driver.mjs';

async function aboutNote(app) {
  await app.waitFor(() => document.querySelector('button[aria-label="Nápověda"]') !== null, { timeoutMs: 20_000 });
  await app.click('button[aria-label="Nápověda"]');
  await app.evaluate(() => {
    [...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.includes('O aplikaci Stralo')).click();
    return true;
  });
  await app.waitForElement('[role="dialog"][aria-label="O aplikaci Stralo"] .path');
  return app.evaluate(() => {
    const dialog = document.querySelector('[role="dialog"][aria-label="O aplikaci Stralo"]');
    return { path: dialog.querySelector('.path').textContent, note: dialog.querySelector('.row .small').textContent.trim() };
  });
}

const USER_FOLDER_NOTE = 'Složka programu není zapisovatelná – databáze je v uživatelské složce.';

// [how the path is chosen, prepare(folder) -> {binary, env, path(app)}, the note]
const cases = [
  [
    'STRALO_DB names the database',
    () => ({ binary: STRALO_BIN, env: {}, path: (app) => app.dbPath }),
    '',
  ],
  [
    'the database beside the executable',
    (folder) => {
      const binary = join(folder, 'stralo');
      copyFileSync(STRALO_BIN, binary);
      return { binary, env: { STRALO_DB: undefined }, path: () => join(folder, 'stralo.db') };
    },
    'Soubor leží vedle programu.',
  ],
  [
    'the database in the user folder, the program folder not writable',
    (folder) => {
      const binary = join(folder, 'stralo');
      copyFileSync(STRALO_BIN, binary);
      mkdirSync(join(folder, 'stralo.db'));
      return { binary, env: { STRALO_DB: undefined }, path: (app) => join(app.dir, 'data', 'cz.stralo.app', 'stralo.db') };
    },
    USER_FOLDER_NOTE,
  ],
];

for (const [how, prepare, note] of cases) {
  test(`${how}: the about dialog says ${note ? `"${note}"` : 'nothing about the folder'}`, async () => {
    const folder = makeTempDir('stralo-about-');
    let app;
    try {
      const { binary, env, path } = prepare(folder);
      app = await startStralo({ binary, env });
      const shown = await aboutNote(app);
      assert.equal(shown.path, path(app));
      assert.equal(shown.note, note);
    } finally {
      await app?.stop();
      rmSync(folder, { recursive: true, force: true });
    }
  });
}
