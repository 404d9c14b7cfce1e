import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { expect, test, type Page } from '@playwright/test';

import {
  applyCaseInPage,
  caseName,
  cellDifference,
  cropPng,
  drawingStyles,
  drawnSheetBoxes,
  expectedDocument,
  expectedSheets,
  paperMm,
  rsvgSheetBoxes,
  rsvgToPng,
  strayReferences,
  svgCases,
  // @ts-expect-error plain ES module helpers without type declarations
} from '../fixtures/svgSheets.mjs';

// The SVG export file as other programs draw it: opened alone in Chromium and
// rendered by librsvg, every sheet lies at its place at true paper size, for
// every paper, orientation, sheet count and view zoom, and looks as on screen.

interface Case {
  paper: 'A4' | 'A3';
  orientation: 'portrait' | 'landscape';
  pages: number;
  template: string;
  borehole: string;
  scale: string;
  zoom: number;
}
interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

let keep = '';
test.beforeAll(() => {
  keep = mkdtempSync(join(tmpdir(), 'stralo-svg-'));
});
test.afterAll(() => rmSync(keep, { recursive: true, force: true }));

const slug = (c: Case) => `${c.paper}-${c.orientation}-${c.pages}-${c.zoom}`;

async function openCase(page: Page, c: Case): Promise<void> {
  await page.goto('./');
  // Keys act once the interface is there: it appears with its data loaded.
  await expect(page.getByRole('button', { name: '+ Nová lokalita' })).toBeVisible();
  await page.keyboard.press('Control+k');
  await page.getByRole('combobox', { name: 'Hledat' }).fill(c.borehole);
  await page.keyboard.press('Enter');
  await expect(page.locator('svg.log-page').first()).toBeVisible();
  expect(await page.evaluate(applyCaseInPage, c)).toBe(c.pages);
}

/** Exports with the top bar's button; the path of our own copy of the file. */
async function exportFile(page: Page, name: string): Promise<string> {
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'SVG', exact: true }).click()]);
  const path = join(keep, name);
  await download.saveAs(path);
  return path;
}

function expectNear(actual: Box[], expected: Box[], what: string): void {
  expect(actual.length, what).toBe(expected.length);
  actual.forEach((a, i) => {
    for (const k of ['x', 'y', 'w', 'h'] as const) {
      expect(Math.abs(a[k] - expected[i][k]), `${what}: sheet ${i + 1} ${k} is ${a[k]} mm, not ${expected[i][k]} mm`).toBeLessThanOrEqual(0.5);
    }
  });
}

for (const c of svgCases as Case[]) {
  test(`${caseName(c)}: Chromium and librsvg draw every sheet at its place at true paper size`, async ({ page, context }) => {
    await openCase(page, c);
    const file = await exportFile(page, `${slug(c)}.svg`);
    const text = readFileSync(file, 'utf8');
    const whole = expectedDocument(c) as Box;
    const expected = expectedSheets(c) as Box[];

    // The view's zoom changes nothing in the file.
    await page.getByTitle('Velikost 100 % (Ctrl+0)').click();
    expect(readFileSync(await exportFile(page, `${slug(c)}-100.svg`), 'utf8')).toBe(text);

    // Every reference stays within its page.
    expect(await page.evaluate(strayReferences, text)).toEqual({ stray: [], repeated: [] });

    // Opened alone in Chromium: the document and every sheet at true size,
    // and every element drawn in the style it has on screen.
    const viewer = await context.newPage();
    await viewer.goto(pathToFileURL(file).href);
    const drawn = await viewer.locator(':root').evaluate(drawnSheetBoxes);
    expectNear([drawn.root], [whole], 'Chromium, document');
    expectNear(drawn.sheets, expected, 'Chromium');
    const onScreen = await page.locator(':root').evaluate(drawingStyles);
    expect(await viewer.locator(':root').evaluate(drawingStyles)).toEqual(onScreen);
    await viewer.close();

    // Rendered by librsvg: the opaque sheets and the transparent gaps.
    const rendered = rsvgSheetBoxes(file, join(keep, `${slug(c)}-2.png`));
    expect(rendered.size).toEqual({ w: whole.w, h: whole.h });
    expectNear(rendered.sheets, expected, 'librsvg');
    expect(rendered.sheets.map((s: { across: number }) => s.across)).toEqual(expected.map(() => 1));
  });
}

// Five pixels per millimetre: librsvg at 127 dpi, the screen at zoom 100 %
// (96 CSS pixels per inch) with the matching device scale.
const PX_PER_MM = 5;

test.describe('librsvg draws the file as the sheets look on screen', () => {
  test.use({ deviceScaleFactor: (PX_PER_MM * 25.4) / 96, viewport: { width: 2300, height: 1800 } });

  const pictured = (svgCases as Case[]).filter((c) => c.pages === 2).map((c) => ({ ...c, zoom: 1 }));
  for (const c of pictured) {
    test(caseName(c), async ({ page }) => {
      await openCase(page, c);
      const file = await exportFile(page, `look-${slug(c)}.svg`);
      const png = rsvgToPng(file, join(keep, `look-${slug(c)}.png`), PX_PER_MM);
      const { w, h } = paperMm(c.paper, c.orientation);
      const places = expectedSheets(c) as Box[];
      // The screen without its interactive marks, as printed and exported.
      await page.addStyleTag({ content: '.sheet .ui { display: none; }' });
      for (let i = 0; i < c.pages; i++) {
        const sheet = page.locator('.sheet').nth(i);
        await sheet.scrollIntoViewIfNeeded();
        const shot = join(keep, `look-${slug(c)}-screen-${i}.png`);
        await sheet.screenshot({ path: shot });
        const cut = cropPng(png, join(keep, `look-${slug(c)}-rsvg-${i}.png`), {
          x: 0,
          y: Math.round(places[i].y * PX_PER_MM),
          w: w * PX_PER_MM,
          h: h * PX_PER_MM,
        });
        // A sheet drawn in the same places differs only where text is set in
        // another face (under 1 % of its area); a sheet 1 mm off, or one
        // without its hatches, differs in 4 to 6 %.
        const share = cellDifference(shot, cut, { w, h });
        expect(share, `sheet ${i + 1}: ${(share * 100).toFixed(2)} % of its square millimetres differ`).toBeLessThan(0.02);
      }
    });
  }
});
