// The right-click menu of the real desktop window: a right click with the X
// pointer (xdotool), then what the host did with the web view's menu (the
// automation-only report `test_context_menu`: the entries offered and shown)
// and whether a menu window appeared on the X display. The web engine's
// navigation entries (Back, Forward, Stop, Reload) show nowhere; text fields
// keep their editing entries.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startStralo } from './driver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const EDITING = ['cut', 'copy', 'paste', 'delete', 'separator', 'select-all'];

let app;

before(async () => {
  app = await startStralo();
  await app.waitForDemoData();
});

after(async () => {
  await app?.stop();
});

/** Right-clicks the element; resolves with the host's report and the number of windows the menu mapped. */
async function rightClick(selector, { select = false } = {}) {
  if (select)
    await app.execute(`getSelection().selectAllChildren(document.querySelector(${JSON.stringify(selector)}));`);
  await app.invoke('test_context_menu'); // forget any earlier menu
  const windows = app.visibleWindows().length;
  await app.xclick(selector, { button: 3 });
  let report = null;
  for (let i = 0; i < 100 && report === null; i++) {
    await sleep(20);
    report = (await app.invoke('test_context_menu')).value;
  }
  assert.ok(report, `a right click on ${selector} reaches the host`);
  await sleep(300); // a menu that is shown is mapped by now
  const menus = app.visibleWindows().length - windows;
  if (menus > 0) {
    await app.xkeys('Escape');
    for (let i = 0; i < 50 && app.visibleWindows().length > windows; i++) await sleep(20);
  }
  return { ...report, menus };
}

// [where, selector, options, the entries shown (none: no menu at all)]
const cases = [
  ['a text field', 'section[aria-label="Lokality"] input', {}, EDITING],
  ['a column heading', 'section[aria-label="Lokality"] th', {}, []],
  ['selected text outside a field', 'section[aria-label="Lokality"] td.name', { select: true }, ['copy']],
];

for (const [where, selector, options, shown] of cases) {
  test(`right click on ${where}: ${shown.length ? shown.join(', ') : 'no menu'}`, async () => {
    const r = await rightClick(selector, options);
    assert.deepEqual(r.shown, shown);
    assert.equal(r.menus > 0, shown.length > 0, `menu windows on the display: ${r.menus}`);
    for (const entry of ['back', 'forward', 'stop', 'reload']) assert.ok(!r.shown.includes(entry), entry);
  });
}

test('the navigation menu the web view offers outside a field is dropped, in the workbench too', async () => {
  await app.evaluate(() => {
    [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1')).click();
    return true;
  });
  await app.waitForElement('svg.log-page text');
  const sheet = await rightClick('svg.log-page');
  assert.ok(sheet.offered.includes('reload'), `WebKit offered its navigation menu: ${sheet.offered}`);
  assert.deepEqual([sheet.shown, sheet.menus > 0], [[], false]);
  const field = await rightClick('.inspector textarea');
  assert.deepEqual([field.shown, field.menus > 0], [EDITING, true]);
  // Nothing reloaded the page: the borehole is still open.
  assert.equal(await app.execute('return document.querySelectorAll("svg.log-page").length > 0;'), true);
});
