// The sheet in the desktop window (WebKitGTK), on a machine that offers the
// program no font at all (a fontconfig without fonts): it measures and draws
// with the faces it brings along, of the widths of Arial, Times New Roman and
// Arial Narrow; the demonstration borehole J-1 at 7 and at 10 pt, and a
// borehole crowded with records at one depth at 10 pt on A3 in every
// template, have no text drawn over another, across a column separator or
// out of its header field, heading cell or legend cell, and no number cut;
// every character of the sheets comes from a bundled face, and the printed
// PDF holds bundled fonts only.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { SHEET_SIGNS, crowd } from '../fixtures/crowded.mjs';
import { distinctCharacters, emptyFontconfig, pageFontFaces, sheetCharactersWithoutFace, sheetGlyphsMissing } from '../fixtures/glyphs.mjs';
import { printBorehole, storeSite } from '../fixtures/print.mjs';
import { sheetFontWidths, sheetTextProblems } from '../fixtures/sheetTextCheck.mjs';
import { startStralo } from './driver.mjs';
import { fonts } from './pdf.mjs';

const TEMPLATES = [
  'Inženýrská geologie (IG)',
  'Skalní jádro',
  'Geotechnika s SPT',
  'Hydrogeologický vrt (HG)',
  'Jednoduchý (grafika + popis)',
];
/** Font names (after the subset tag) of the faces the program brings along. */
const BUNDLED_FONT = /^(?:[A-Z]{6}\+)?(?:Arimo|Tinos|LiberationSansNarrow|DejaVuSans|IBMPlex)/;

describe('sheet texts in the desktop window', () => {
  let app;
  let fontDir;
  before(async () => {
    fontDir = mkdtempSync(join(tmpdir(), 'stralo-nofonts-'));
    app = await startStralo({ env: { FONTCONFIG_FILE: emptyFontconfig(fontDir) } });
    // The first start fills the data file with the demonstration sites.
    await app.waitForStoredDemoData();
    // A borehole crowded with records, stored before anything is open.
    await storeSite(app, 'Přeplněný vrt', '2026-926', [crowd(printBorehole('C-1', 12))]);
    await app.waitForElement('button.code', { timeoutMs: 30_000 });
    await app.evaluate(() => {
      [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1')).click();
    });
    await app.waitForElement('svg.log-page');
  });
  after(async () => {
    await app?.stop();
    if (fontDir) rmSync(fontDir, { recursive: true, force: true });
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

  test('a crowded borehole at 10 pt on A3 in every template: every label readable, every number whole', async () => {
    // Back to the site overview, then the crowded site's borehole in a tab.
    await app.evaluate(() => document.querySelector('button.brand').click());
    await app.waitFor(() => [...document.querySelectorAll('button.code')].some((b) => b.textContent.trim() === '2026-926'));
    await app.evaluate(() => [...document.querySelectorAll('button.code')].find((b) => b.textContent.trim() === '2026-926').click());
    await app.waitFor(() => [...document.querySelectorAll('button[title="Otevřít v záložce"]')].some((b) => b.textContent.includes('C-1')));
    await app.evaluate(() => [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('C-1')).click());
    await app.waitFor(() => document.querySelector('.tab.active .title')?.textContent.trim() === 'C-1');
    await app.waitForElement('.sheet svg.log-page');
    const faults = [];
    for (const template of TEMPLATES) {
      await app.evaluate(async (template) => {
        if (!document.querySelector('[aria-label="Vzhled profilu"]')) {
          [...document.querySelectorAll('button.rail-button')].find((b) => b.title.startsWith('Vzhled profilu')).click();
          await new Promise((r) => setTimeout(r, 50));
        }
        const panel = document.querySelector('[aria-label="Vzhled profilu"]');
        [...panel.querySelectorAll('button.link')].find((b) => b.textContent.trim() === template).click();
        await new Promise((r) => setTimeout(r, 0));
        const field = (label) => [...panel.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith(label))?.querySelector('select, input');
        const choose = (label, value) => {
          const el = field(label);
          el.value = value;
          el.dispatchEvent(new Event('change', { bubbles: true }));
        };
        choose('Papír', 'A3');
        choose('Orientace', 'portrait');
        choose('Velikost písma', '3.5');
        // The elevations of the boundaries, under their depths, in every template.
        if (!field('Nadmořská výška u každé hranice')) {
          [...panel.querySelectorAll('button.section')].find((b) => b.textContent.includes('Hloubky a vrstvy')).click();
          await new Promise((r) => setTimeout(r, 0));
        }
        const check = field('Nadmořská výška u každé hranice');
        if (!check.checked) check.click();
      }, template);
      await app.waitFor(() => {
        const svg = document.querySelector('svg.log-page');
        return svg?.getAttribute('font-size') === '3.5' && svg.getAttribute('viewBox').split(/[\s,]+/)[2] === '297';
      });
      const labels = await app.evaluate(async () => {
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        return [...document.querySelectorAll('svg.log-page g[clip-path] text')].map((t) => t.textContent);
      });
      const problems = await app.evaluate(sheetTextProblems);
      if (problems.length) faults.push(`${template}:\n  ${problems.slice(0, 8).join('\n  ')}`);
      const elevations = labels.filter((t) => /^-1234/.test(t));
      if (template === 'Hydrogeologický vrt (HG)') assert.equal(elevations[0], '-12345,68');
      for (const e of elevations) if (!/^-1234\d,\d\d$/.test(e)) faults.push(`${template}: elevation "${e}"`);
    }
    assert.equal(faults.join('\n'), '');
  });

  test('every character of the sheets is drawn from a face the program brings along', async () => {
    const text = await app.evaluate(() => [...document.querySelectorAll('svg.log-page text')].map((t) => t.textContent).join(' '));
    const chars = distinctCharacters(text + SHEET_SIGNS);
    for (const sign of ['₃', '→', '∅', '‰']) assert.ok(chars.includes(sign), sign);
    const faces = await app.evaluate(pageFontFaces);
    const missing = await sheetGlyphsMissing(faces, chars, async (url) => {
      const b64 = await app.evaluate(async (url) => {
        const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
        let s = '';
        for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(s);
      }, url);
      return Buffer.from(b64, 'base64');
    });
    assert.deepEqual(missing, []);
    assert.deepEqual(await app.evaluate(sheetCharactersWithoutFace, chars), []);
  });

  test('the printed sheets hold only fonts the program brings along', async () => {
    const file = join(fontDir, 'crowded.pdf');
    const { pages } = await app.printToFile(file);
    assert.ok(pages >= 1);
    const used = fonts(file);
    assert.ok(used.length > 0);
    assert.deepEqual(used.filter((f) => !BUNDLED_FONT.test(f.name) || !f.embedded), []);
    assert.ok(used.some((f) => /DejaVuSans/.test(f.name)), `the signs' face is used: ${used.map((f) => f.name).join(', ')}`);
  });
});
