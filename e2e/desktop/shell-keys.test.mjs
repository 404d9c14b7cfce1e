// The keyboard map in the real desktop window, pressed as X key events
// (xdotool), not as WebDriver's synthetic keys: WebKitGTK builds its key
// events from X keysyms, and some presses arrive differently from a
// browser's (Ctrl+Shift+Tab is X's ISO_Left_Tab, with the key value
// "Unidentified"). Every row of the key table is pressed once here and its
// effect checked on the screen. One program start on the demonstration
// sites: "Bytový dům Libeň" (J-1 with six layers, J-2), "Monitoring skládky
// Kladno" (HV-1).
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startStralo, useKeyboardLayout } from './driver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** What the keys act on, as the screen shows it. */
function screenState() {
  const q = (s) => document.querySelector(s);
  const tabTitle = (b) => b.firstChild.textContent.trim();
  const rows = [...document.querySelectorAll('[role="listbox"][aria-label="Vrstvy"] [role="option"]')];
  return {
    tabs: [...document.querySelectorAll('nav[aria-label="Otevřené vrty"] .tab button.title')].map(tabTitle),
    active: (() => {
      const b = q('nav[aria-label="Otevřené vrty"] [aria-current="page"]');
      return b ? tabTitle(b) : null;
    })(),
    overview: q('section[aria-label="Lokality"]') !== null,
    palette: q('#palette-input')?.value ?? null,
    shortcuts: q('[role="dialog"][aria-label="Klávesové zkratky"]') !== null,
    helpMenu: q('[role="menu"][aria-label="Nápověda"]') !== null,
    panel: q('section.inspector h2')?.textContent.trim() ?? null,
    zoom: q('button[title="Velikost 100 % (Ctrl+0)"]')?.textContent.trim() ?? null,
    layers: rows.length,
    selectedLayer: rows.findIndex((r) => r.getAttribute('aria-selected') === 'true'),
    printed: window.__printed ?? 0,
    prevented: window.__prevented ?? null,
  };
}

let app;
let svgFile;

/** The keysyms of the Czech layout on the physical keys of the US digit row. */
const CZECH_DIGITS = { 1: 'plus', 2: 'ecaron', 3: 'scaron', 4: 'ccaron', 5: 'rcaron', 6: 'zcaron', 7: 'yacute', 8: 'aacute', 9: 'iacute', 0: 'eacute' };

// How a user of each layout presses a row: the same physical keys, so on the
// Czech layout a digit is the key that gives its letter; every other keysym
// is pressed where that layout has it ("-" on the slash key, "/" with Shift).
const layouts = {
  us: (combo) => combo,
  cz: (combo) => combo.replace(/(^|\+)(\d)$/, (_, plus, d) => plus + CZECH_DIGITS[d]),
};

for (const [layout, pressed] of Object.entries(layouts)) describe(`keys on the ${layout} layout`, () => {
let restoreLayout = async () => {};

before(async () => {
  restoreLayout = await useKeyboardLayout(layout);
  app = await startStralo();
  await app.waitForDemoData();
  svgFile = join(app.dir, 'J-1.svg');
  await app.execute(`
    // Printing is the web view's; whether the key reached it is what counts here.
    window.print = () => { window.__printed = (window.__printed ?? 0) + 1; };
    // Added after the frame's listener, so it sees the frame's decision.
    window.addEventListener('keydown', (e) => { window.__prevented = e.defaultPrevented; });`);
});

after(async () => {
  await app?.stop();
  app = null;
  await restoreLayout();
});

/** Polls the screen until it shows every field of `expected`; fails with the last state. */
async function expectScreen(expected, what) {
  const deadline = Date.now() + 5_000;
  let state;
  for (;;) {
    state = await app.evaluate(screenState);
    const seen = Object.fromEntries(Object.keys(expected).map((k) => [k, state[k]]));
    try {
      assert.deepEqual(seen, expected);
      return;
    } catch (e) {
      if (Date.now() > deadline) throw new Error(`${what}: ${e.message}\nscreen: ${JSON.stringify(state)}`);
    }
    await sleep(50);
  }
}

// [the row of the key table and what happens, X key combos, expected screen, setup]
// Each case starts from the screen the previous one left.
const click = (selector) => async () => app.click(selector);
const focus = (selector) => async () => app.execute(`document.querySelector(${JSON.stringify(selector)}).focus();`);
const description = '.inspector textarea';

const cases = [
  ['1: Escape with nothing open passes through', ['Escape'], { overview: true, prevented: false }],
  ['1: Escape closes the help menu', ['Escape'], { helpMenu: false, prevented: true }, click('button[aria-label="Nápověda"]')],
  ['2: F1 opens the shortcuts', ['F1'], { shortcuts: true }],
  ['2: Ctrl+/ closes them', ['ctrl+slash'], { shortcuts: false }],
  ['3: Ctrl+K opens the quick search, empty', ['ctrl+k'], { palette: '' }],
  ['1: Escape closes it', ['Escape'], { palette: null }],
  ['11: the borehole keys do nothing on the overview', ['ctrl+n', 'ctrl+e', 'ctrl+equal'], { overview: true, tabs: [] }],
  ['4: Ctrl+L without a borehole opens an empty search', ['ctrl+l'], { palette: '' }],
  ['1: Escape', ['Escape'], { palette: null }, null],
  ['9: Ctrl+3 with two tabs activates the second', ['ctrl+3'], { tabs: ['J-1', 'J-2'], active: 'J-2' },
    async () => {
      await app.evaluate(() => {
        [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Otevřít všechny vrty v záložkách')).click();
        return true;
      });
      await expectScreen({ tabs: ['J-1', 'J-2'], active: 'J-1' }, 'all boreholes opened');
    }],
  ['8: Ctrl+Tab wraps to the first tab', ['ctrl+Tab'], { active: 'J-1' }],
  ['8: Ctrl+Shift+Tab goes back, wrapping', ['ctrl+shift+Tab'], { active: 'J-2' }],
  ['4: Ctrl+L fills the search with the site code', ['ctrl+l'], { palette: '2026-041' }],
  ['stop row: with the search open the tab keys do nothing', ['ctrl+1', 'ctrl+Tab', 'ctrl+shift+Tab', 'ctrl+w', 'ctrl+n'],
    { tabs: ['J-1', 'J-2'], active: 'J-2', palette: '2026-041' }],
  ['3: Ctrl+K empties the query', ['ctrl+k'], { palette: '' }],
  ['1: Escape', ['Escape'], { palette: null }],
  ['9: Ctrl+1', ['ctrl+1'], { active: 'J-1' }],
  ['10: Ctrl+W closes the active tab', ['ctrl+w'], { tabs: ['J-2'], active: 'J-2' }],
  ['6: Ctrl+Shift+T reopens it, as the last tab', ['ctrl+shift+t'], { tabs: ['J-2', 'J-1'], active: 'J-1' }],
  ['5: Ctrl+Shift+L closes every tab', ['ctrl+shift+l'], { tabs: [], overview: true }],
  ['6: Ctrl+Shift+T', ['ctrl+shift+t'], { active: 'J-1' }],
  ['13: Ctrl+= zooms in', ['ctrl+equal'], { zoom: '110 %' }],
  // On the Czech layout "+" is the digit-1 key (Ctrl with it is Ctrl+1); "=" zooms in there.
  ['13: Ctrl++ (Shift+=) zooms in', (l) => (l === 'cz' ? ['ctrl+equal'] : ['ctrl+plus']), { zoom: '120 %' }],
  ['13: Ctrl with the keypad +', ['ctrl+KP_Add'], { zoom: '130 %' }],
  // On the Czech layout "-" lies on the physical slash key.
  ['14: Ctrl+- zooms out', ['ctrl+minus'], { zoom: '120 %' }],
  ['14: Ctrl with the keypad -', ['ctrl+KP_Subtract'], { zoom: '110 %' }],
  ['15: Ctrl+0', ['ctrl+0'], { zoom: '100 %' }],
  ['16: Alt+2 shows the samples', ['alt+2'], { panel: 'Vzorky' }],
  ['16: Alt+9 shows the output options', ['alt+9'], { panel: 'Vzhled profilu' }],
  ['18: Alt+Down selects the next layer and shows the layers', ['alt+Down'], { panel: 'Vrstvy', layers: 6, selectedLayer: 1 }],
  ['17: Alt+Up, twice, stops at the first layer', ['alt+Up', 'alt+Up'], { selectedLayer: 0 }],
  ['21: Ctrl+Delete in a text field deletes nothing', ['ctrl+Delete'], { layers: 6 }, focus(description)],
  ['20: Ctrl+D splits the selected layer, in a text field too', ['ctrl+d'], { layers: 7, selectedLayer: 1 }],
  ['19: Ctrl+Enter inserts a layer below', ['ctrl+Return'], { layers: 8, selectedLayer: 2 }],
  ['11: Ctrl+N adds J-3 and shows its header', ['ctrl+n'], { tabs: ['J-1', 'J-3'], active: 'J-3', panel: 'Hlavička vrtu' }],
  ['9: Ctrl+1 back to J-1', ['ctrl+1'], { active: 'J-1' }],
  ['7: Ctrl+P prints', ['ctrl+p'], { printed: 1 }],
  ['7: Ctrl+Shift+P prints', ['ctrl+shift+p'], { printed: 2 }],
];

test('every row of the key table acts on real X key events', async () => {
  for (const [what, keys, expected, setup] of cases) {
    if (setup) await setup();
    const own = typeof keys === 'function' ? keys(layout) : keys;
    await app.xkeys(...own.map(pressed));
    await expectScreen(expected, what);
  }
  // No line break went into the description the keys were pressed in.
  const text = await app.evaluate(() => document.querySelector('.log-page').textContent);
  assert.ok(!text.includes('kořínky.\n'), 'Ctrl+Enter typed no line break');
});

test('21: Ctrl+Delete outside a text field deletes the selected layer after the question', async () => {
  await app.xkeys(pressed('alt+1'));
  await expectScreen({ panel: 'Vrstvy' }, 'the layers are shown');
  await app.click('[role="listbox"][aria-label="Vrstvy"] [role="option"]');
  const before = (await app.evaluate(screenState)).layers;
  await app.xkeys('ctrl+Delete');
  assert.match(await app.alertText(), /^Smazat vrstvu 1 /);
  await app.acceptAlert();
  await expectScreen({ layers: before - 1 }, 'the layer is deleted');
});

test('12: Ctrl+E writes the sheet as SVG', async () => {
  await app.setNextFileDialogAnswer(svgFile);
  await app.xkeys('ctrl+e');
  const deadline = Date.now() + 10_000;
  while (!existsSync(svgFile) && Date.now() < deadline) await sleep(50);
  assert.match(readFileSync(svgFile, 'utf8'), /^<\?xml [^]*<svg [^>]*class="log-page"/);
});
});
