// The desktop window end to end: open a borehole from the site overview, edit
// its first layer, close the window, start again: the tab is open again and
// the edit is there.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, test } from 'node:test';

import { makeTempDir, startStralo } from './driver.mjs';

const dir = makeTempDir();
after(() => rmSync(dir, { recursive: true, force: true }));

const EDIT = ' Upraveno v okně.';

test('an open tab and an edit survive closing the window', async () => {
  const first = await startStralo({ dir });
  try {
    await first.waitForDemoData();
    // The first pass writes the seeded sites; wait for it so the edit's pass is a small one.
    await first.waitFor(() =>
      window.webkit.messageHandlers.stralo
        .postMessage(JSON.stringify({ cmd: 'db_info', args: {} })).then(JSON.parse)
        .then((info) => info.sites === 2 && info.boreholes === 3),
    );

    const openButtons = await first.findAll('button[title="Otevřít v záložce"]');
    assert.match(await first.text(openButtons[0]), /^J-1/);
    await first.click(openButtons[0]);
    await first.waitForElement('svg.log-page');
    assert.equal(await first.text('nav[aria-label="Otevřené vrty"] [aria-current="page"]'), 'J-1');

    const description = await first.waitForElement('section.inspector textarea');
    await first.type(description, EDIT);
    await first.waitFor(() => document.querySelector('.log-page')?.textContent.includes('Upraveno v okně.'));
    // Wait until the edit and the open tab are in the database file.
    await first.waitFor(async () => {
      const call = (cmd, args) => window.webkit.messageHandlers.stralo.postMessage(JSON.stringify({ cmd, args })).then(JSON.parse);
      const sites = await call('db_load_all', {});
      const session = JSON.parse((await call('db_get_setting', { key: 'session' })) ?? '{}');
      const j1 = sites[0].boreholes[0];
      return j1.layers[0].description.endsWith(' Upraveno v okně.') && session.active === j1.id;
    });
  } finally {
    await first.stop();
  }

  const second = await startStralo({ dir });
  try {
    await second.waitForElement('svg.log-page', { timeoutMs: 20_000 });
    assert.equal(await second.text('nav[aria-label="Otevřené vrty"] [aria-current="page"]'), 'J-1');
    const value = await second.evaluate(() => document.querySelector('section.inspector textarea').value);
    assert.equal(value, `Ornice hnědočerná, humózní, s kořínky.${EDIT}`);
    assert.ok(await second.evaluate((edit) => document.querySelector('.log-page').textContent.includes(edit.trim()), EDIT));
  } finally {
    await second.stop();
  }
});
