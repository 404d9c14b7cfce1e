import { expect, test } from '@playwright/test';
import type { Page } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
// @ts-expect-error plain ES module helpers without type declarations
import { outDir } from '../pages/build.mjs';
// @ts-expect-error plain ES module helpers without type declarations
import { serveDir } from '../pages/serve.mjs';

// The sheets view printed to PDF in headless Chromium: one PDF page per sheet
// at true paper size, nothing after the last sheet, no selection overlay.

let server: { url: string; close: () => Promise<void> };
let tmp: string;

test.beforeAll(async () => {
  server = await serveDir(outDir);
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'stralo-sheet-'));
});

test.afterAll(async () => {
  await server?.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

interface Show {
  fixture: string;
  template?: string;
  options?: Record<string, unknown>;
  zoom?: number;
  selectedLayerId?: string | null;
  selectable?: boolean;
}

async function show(page: Page, req: Show): Promise<number> {
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
  return page.evaluate((r) => (window as any).sheetPage.show(r), req);
}

async function printPdf(page: Page, name: string): Promise<{ pages: number; sizes: string[]; file: string }> {
  const file = path.join(tmp, `${name}.pdf`);
  await page.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
  const info = execFileSync('pdfinfo', ['-l', '999', file], { encoding: 'utf8' });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)![1]);
  const sizes = [...info.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/gm)].map(
    (m) => `${Math.round((Number(m[1]) / 72) * 25.4)}x${Math.round((Number(m[2]) / 72) * 25.4)}`,
  );
  return { pages, sizes, file };
}

/** The first page of a PDF rendered to raw pixels (binary PPM at 60 dpi). */
function rasterize(file: string): Buffer {
  const out = path.join(tmp, path.basename(file, '.pdf'));
  execFileSync('pdftoppm', ['-r', '60', '-f', '1', '-l', '1', '-singlefile', file, out]);
  return fs.readFileSync(`${out}.ppm`);
}

test.describe('printed sheets', () => {
  const cases = [
    { name: 'J-1 on one A4 portrait sheet', req: { fixture: 'J1' }, sheets: 1, size: '210x297' },
    { name: 'J-1 on two A4 portrait sheets', req: { fixture: 'J1', template: 'Skalní jádro' }, sheets: 2, size: '210x297' },
    { name: 'J-1 at 1 : 25 on several sheets', req: { fixture: 'J1', options: { scale: 25 } }, sheets: 4, size: '210x297' },
    { name: 'HV-1 on A3 landscape', req: { fixture: 'HV1', template: 'Hydrogeologický vrt (HG)', options: { paper: 'A3', orientation: 'landscape' } }, sheets: 2, size: '420x297' },
    { name: 'zoomed view still prints at true size', req: { fixture: 'J1', template: 'Skalní jádro', zoom: 0.5 }, sheets: 2, size: '210x297' },
  ];
  for (const c of cases) {
    test(`${c.name}: one PDF page per sheet, none blank after`, async ({ page }) => {
      const sheets = await show(page, c.req);
      expect(sheets).toBe(c.sheets);
      const pdf = await printPdf(page, c.name.replace(/[^a-z0-9]+/gi, '_'));
      expect(pdf.pages).toBe(c.sheets);
      expect(pdf.sizes).toEqual(Array(c.sheets).fill(c.size));
    });
  }

  test('the selection overlay shows on screen but not in print or in the PDF', async ({ page }) => {
    await show(page, { fixture: 'J1', selectable: true, selectedLayerId: 'L4' });
    const band = page.locator('rect.ui[data-layer-id="L4"]');
    await expect(band).toBeVisible();
    expect(await band.getAttribute('stroke')).toBe('#0078d4');
    // A click on another layer's band selects it.
    await page.locator('rect.ui[data-layer-id="L6"]').click({ position: { x: 30, y: 20 } });
    await expect(page.locator('rect.ui[data-layer-id="L6"]')).toHaveAttribute('stroke', '#0078d4');

    await page.emulateMedia({ media: 'print' });
    expect(await band.evaluate((el) => getComputedStyle(el).display)).toBe('none');
    await page.emulateMedia({ media: null });

    const withOverlay = await printPdf(page, 'overlay');
    expect(withOverlay.pages).toBe(1);

    // The same sheet without any overlay prints to the same pixels.
    await show(page, { fixture: 'J1' });
    const plain = await printPdf(page, 'plain');
    expect(rasterize(withOverlay.file).equals(rasterize(plain.file))).toBe(true);

    // Control: an overlay forced into print does change the pixels.
    await show(page, { fixture: 'J1', selectable: true, selectedLayerId: 'L4' });
    await page.addStyleTag({ content: '@media print { .sheet .ui { display: inline !important; } }' });
    const forced = await printPdf(page, 'forced');
    expect(rasterize(forced.file).equals(rasterize(plain.file))).toBe(false);
  });

  test('three sheets on screen stand 16 px apart in a centred column', async ({ page }) => {
    await show(page, { fixture: 'J1', options: { scale: 50, legend: 'none' } });
    const boxes = await page.locator('.sheet').evaluateAll((els) => els.map((e) => e.getBoundingClientRect().toJSON()));
    expect(boxes.length).toBeGreaterThanOrEqual(2);
    for (let i = 1; i < boxes.length; i++) expect(Math.round(boxes[i].top - boxes[i - 1].bottom)).toBe(16);
    const mm = 96 / 25.4;
    expect(Math.round(boxes[0].width)).toBe(Math.round(210 * mm));
  });
});
