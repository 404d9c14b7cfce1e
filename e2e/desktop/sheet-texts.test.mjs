// The sheet in the desktop window (WebKitGTK), on a machine where Arial,
// Times New Roman and Arial Narrow are not installed: it measures and draws
// with faces of their widths, and the demonstration borehole J-1 at 7 and at
// 10 pt has no text drawn over another, across a column separator or out of
// its header field, heading cell or legend cell.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { sheetFontWidths, sheetTextProblems } from '../fixtures/sheetTextCheck.mjs';
import { startStralo } from './driver.mjs';

describe('sheet texts in the desktop window', () => {
  let app;
  before(async () => {
    app = await startStralo();
    // The first start fills the data file with the demonstration sites.
    await app.waitFor(() =>
      window.webkit.messageHandlers.stralo
        .postMessage(JSON.stringify({ cmd: 'db_info', args: {} })).then(JSON.parse)
        .then((info) => info.boreholes === 3),
    );
    await app.evaluate(() => {
      [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1')).click();
    });
    await app.waitForElement('svg.log-page');
  });
  after(async () => {
    await app?.stop();
  });

  test('"213,45" measures and draws with the widths of Arial, Arial Narrow and Times New Roman', async () => {
    const widths = await app.evaluate(sheetFontWidths);
    const expected = { sans: 3.0586, condensed: 2.5083, serif: 2.75 };
    for (const [name, em] of Object.entries(expected)) {
      assert.ok(Math.abs(widths[name].measured - em) < 0.002, `${name} measured ${widths[name].measured}`);
      assert.ok(Math.abs(widths[name].drawn - em) < 0.01, `${name} drawn ${widths[name].drawn}`);
    }
  });

  for (const [label, size] of [['7 pt', 2.5], ['10 pt', 3.5]]) {
    test(`J-1 at ${label}: no text overlaps another or leaves its place`, async () => {
      await app.evaluate(async (size) => {
        const select = [...document.querySelectorAll('label')]
          .find((l) => l.textContent.trim().startsWith('Velikost písma'))
          ?.querySelector('select');
        if (!select) {
          [...document.querySelectorAll('button.rail-button')].find((b) => b.title.startsWith('Vzhled profilu')).click();
          await new Promise((r) => setTimeout(r, 50));
        }
        const field = [...document.querySelectorAll('label')]
          .find((l) => l.textContent.trim().startsWith('Velikost písma'))
          .querySelector('select');
        field.selectedIndex = [...field.options].findIndex((o) => o.value === String(size));
        field.dispatchEvent(new Event('change', { bubbles: true }));
      }, size);
      await app.waitFor(new Function(`return document.querySelector('svg.log-page')?.getAttribute('font-size') === '${size}';`));
      const problems = await app.evaluate(sheetTextProblems);
      assert.deepEqual(problems, []);
    });
  }
});
