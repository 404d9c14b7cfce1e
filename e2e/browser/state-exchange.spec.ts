import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test, type Download, type Page } from '@playwright/test';

import { storedSites } from '../fixtures/demoStorage';

// Exchange files and the SVG export in the browser demonstration: files go
// out as downloads and come in through the file picker.

let keep = '';
test.beforeAll(() => {
  keep = mkdtempSync(join(tmpdir(), 'stralo-exchange-'));
});
test.afterAll(() => rmSync(keep, { recursive: true, force: true }));

/** A copy of the downloaded file of our own, safe from other runs' clean-ups. */
async function kept(download: Download): Promise<string> {
  const path = join(keep, `${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(path);
  return path;
}

async function openBorehole(page: Page, name: string): Promise<void> {
  // Keys act once the interface is there: it appears with its data loaded.
  await expect(page.getByRole('button', { name: '+ Nová lokalita' })).toBeVisible();
  await page.keyboard.press('Control+k');
  await page.getByRole('combobox', { name: 'Hledat' }).fill(name);
  await page.keyboard.press('Enter');
  await expect(page.locator('svg.log-page').first()).toBeVisible();
}

test('a site exported from one profile imports into a fresh one unchanged', async ({ page, browser }, testInfo) => {
  await page.goto('./');
  await expect.poll(async () => (await storedSites(page).catch(() => [])).length).toBe(2);
  await openBorehole(page, 'J-1');

  await page.getByRole('button', { name: 'Data ▾' }).click();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('menuitem', { name: 'Exportovat lokalitu 2026-041…' }).click(),
  ]);
  expect(download.suggestedFilename()).toBe('2026-041.stralo.json');
  const file = await kept(download);
  const bytes = readFileSync(file);
  expect([...bytes.subarray(0, 3)]).not.toEqual([0xef, 0xbb, 0xbf]);
  const text = bytes.toString('utf8');
  const doc = JSON.parse(text);
  expect(Object.keys(doc)).toEqual(['app', 'version', 'sites']);
  expect(text).toBe(JSON.stringify(doc, null, 2));
  expect(doc.sites.map((s: { name: string }) => s.name)).toEqual(['Bytový dům Libeň']);
  expect(doc.sites[0].boreholes.map((b: { name: string }) => b.name)).toEqual(['J-1', 'J-2']);

  // A fresh profile has its own demonstration sites, with other ids.
  const fresh = await browser.newContext({ baseURL: testInfo.project.use.baseURL });
  const other = await fresh.newPage();
  try {
    await other.goto('./');
    await expect.poll(async () => (await storedSites(other).catch(() => [])).length).toBe(2);
    const notices: string[] = [];
    other.on('dialog', (d) => {
      notices.push(d.message());
      void d.accept();
    });
    const importOnce = async () => {
      await other.getByRole('button', { name: 'Data ▾' }).click();
      const [chooser] = await Promise.all([
        other.waitForEvent('filechooser'),
        other.getByRole('menuitem', { name: 'Importovat lokality ze souboru…' }).click(),
      ]);
      await chooser.setFiles(file);
    };

    await importOnce();
    await expect.poll(() => notices).toEqual(['Importováno lokalit: 1.']);
    // The import puts the site first; the sites behind it get their new
    // positions in a later save pass, so until then two sites share
    // position 0: wait until the imported one is the first stored.
    await expect.poll(async () => (await storedSites(other)).map((s) => s.id)).toEqual([
      doc.sites[0].id,
      expect.any(String),
      expect.any(String),
    ]);
    const stored = await storedSites(other);
    expect(stored[0]).toEqual(doc.sites[0]);
    await expect(other.getByRole('region', { name: 'Lokality' }).getByText('Bytový dům Libeň')).toHaveCount(2);

    await importOnce();
    await expect.poll(() => notices).toEqual(['Importováno lokalit: 1.', 'Importováno lokalit: 0, přeskočeno (už existují): 1.']);
    expect((await storedSites(other)).length).toBe(3);
  } finally {
    await fresh.close();
  }
});

test('a broken file changes nothing and shows the failure notice', async ({ page }) => {
  await page.goto('./');
  await expect.poll(async () => (await storedSites(page).catch(() => [])).length).toBe(2);
  const before = await storedSites(page);
  const notice = new Promise<string>((resolve) =>
    page.once('dialog', (d) => {
      resolve(d.message());
      void d.accept();
    }),
  );
  await page.getByRole('button', { name: 'Data ▾' }).click();
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('menuitem', { name: 'Importovat lokality ze souboru…' }).click(),
  ]);
  await chooser.setFiles({
    name: 'zla.stralo.json',
    mimeType: 'application/json',
    buffer: Buffer.from('{"sites":[{"name":"<img src=x onerror=alert(1)>"}, 7]}'),
  });
  expect(await notice).toBe('Soubor se nepodařilo načíst: lokalita 2: záznam není objekt');
  await page.waitForTimeout(400);
  expect(await storedSites(page)).toEqual(before);
});

test('the SVG export of a three-page A4 sheet stacks the pages 10 mm apart without screen-only elements', async ({ page }) => {
  await page.goto('./');
  await openBorehole(page, 'J-2');
  await page.keyboard.press('Alt+9');
  await page.getByLabel('Svislé měřítko').selectOption({ label: '1 : 25' });
  await expect(page.locator('svg.log-page')).toHaveCount(3);
  expect(await page.locator('svg.log-page .ui').count()).toBeGreaterThan(0);

  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'SVG', exact: true }).click()]);
  expect(download.suggestedFilename()).toBe('2026-041_J-2.svg');
  const text = readFileSync(await kept(download)).toString('utf8');
  const lines = text.split('\n');
  expect(lines[0]).toBe('<?xml version="1.0" encoding="UTF-8"?>');
  expect(lines[1]).toBe('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 210 911" width="210mm" height="911mm">');
  expect(text.endsWith('</svg>\n')).toBe(true);

  const parsed = await page.evaluate((svg) => {
    const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
    const error = doc.querySelector('parsererror')?.textContent ?? null;
    const pages = [...doc.documentElement.children].map((p) => ({
      cls: p.getAttribute('class'),
      x: p.getAttribute('x'),
      y: p.getAttribute('y'),
      texts: p.querySelectorAll('text').length,
    }));
    const onScreen = [...document.querySelectorAll('svg.log-page')].map((p) => p.querySelectorAll('text').length);
    return { error, pages, ui: doc.querySelectorAll('.ui').length, onScreen };
  }, text);
  expect(parsed.error).toBeNull();
  expect(parsed.ui).toBe(0);
  expect(parsed.pages.map((p) => [p.cls, p.x, p.y])).toEqual([
    ['log-page', '0', '0'],
    ['log-page', '0', '307'],
    ['log-page', '0', '614'],
  ]);
  expect(parsed.pages.map((p) => p.texts)).toEqual(parsed.onScreen);
});
