import { expect, test, type Page } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// Ctrl+P starts a save pass and calls the page's print without waiting for it. Headless Chromium has no
// print dialog, so the page's print only records the call, and the same page is
// then printed to PDF with the page size of its CSS page rule.

let tmp: string;
test.beforeAll(() => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'stralo-shell-print-'));
});
test.afterAll(() => {
  fs.rmSync(tmp, { recursive: true, force: true });
});

async function recordPrintAndWrites(page: Page) {
  await page.addInitScript(() => {
    const log: string[] = [];
    (window as any).printLog = log;
    window.print = () => void log.push('print');
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (this: IDBObjectStore, ...args: Parameters<IDBObjectStore['put']>) {
      log.push(`put ${this.name}`);
      return put.apply(this, args);
    };
  });
}

const printLog = (page: Page) => page.evaluate(() => [...(window as any).printLog] as string[]);

function pdfPages(file: string): { pages: number; sizes: string[] } {
  const info = execFileSync('pdfinfo', ['-l', '999', file], { encoding: 'utf8' });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)![1]);
  const sizes = [...info.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/gm)].map(
    (m) => `${Math.round((Number(m[1]) / 72) * 25.4)}x${Math.round((Number(m[2]) / 72) * 25.4)}`,
  );
  return { pages, sizes };
}

test('Ctrl+P on a three-page borehole saves and prints three true-size pages', async ({ page }) => {
  await recordPrintAndWrites(page);
  await page.goto('./');
  await page.getByTitle('Otevřít v záložce').filter({ hasText: 'J-2' }).click();
  await page.keyboard.press('Alt+9');
  await page.getByLabel('Svislé měřítko').selectOption('1 : 25');
  await expect(page.locator('svg.log-page')).toHaveCount(3);
  // Zoom changes the boxes on screen, never the printed size.
  await page.keyboard.press('Control+Minus');

  // An edit followed at once by Ctrl+P reaches storage; the print does not
  // wait for that pass (a busy or failing store must not hold it).
  await page.keyboard.press('Alt+8');
  // The log is cleared before the edit: on a busy machine the pass may
  // already have run by the time the next step begins.
  await page.evaluate(() => ((window as any).printLog.length = 0));
  await page.getByLabel('Označení vrtu').fill('J-2a');
  await page.keyboard.press('Control+p');
  await expect.poll(() => printLog(page)).toContain('print');
  await expect.poll(() => printLog(page)).toContain('put boreholes');
  expect((await printLog(page)).filter((l) => l === 'print')).toHaveLength(1);

  const file = path.join(tmp, 'j2.pdf');
  await page.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
  expect(pdfPages(file)).toEqual({ pages: 3, sizes: ['210x297', '210x297', '210x297'] });
});

test('the print button prints too; on the overview Ctrl+P prints the overview page', async ({ page }) => {
  await recordPrintAndWrites(page);
  await page.goto('./');
  await expect(page.getByRole('button', { name: '+ Nová lokalita' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Tisk / PDF' })).toBeHidden();
  await page.keyboard.press('Control+p');
  await expect.poll(() => printLog(page)).toContain('print');

  await page.getByTitle('Otevřít v záložce').filter({ hasText: 'J-1' }).click();
  await page.evaluate(() => ((window as any).printLog.length = 0));
  await page.getByRole('button', { name: 'Tisk / PDF' }).click();
  await expect.poll(async () => (await printLog(page)).filter((l) => l === 'print')).toEqual(['print']);
});
