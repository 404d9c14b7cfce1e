import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test, type Locator, type Page } from '@playwright/test';

import { storedSetting as storedSettingOf, storedSites as storedSitesOf } from '../fixtures/demoStorage';
import { CORE, COLUMNS, LAYERS, SAMPLES, SITE, SPT, TEMPLATE, WATER, WELL } from '../fixtures/journey.mjs';

// A geologist's season in the browser demonstration, from the first start on
// an empty profile: a new site and borehole entered mostly from the keyboard,
// printed and exported, the project exported, replaced by the demonstration
// data and imported back, and a restart that brings everything back. The
// steps build on each other and share one page.

// Journey 1 types a whole borehole and waits for the sheet after each step:
// about 40 s on a quiet machine, so a loaded one needs more than the default.
test.describe.configure({ mode: 'serial', timeout: 180_000 });

let page: Page;
let dir: string;

test.beforeAll(async ({ browser }, testInfo) => {
  dir = mkdtempSync(join(tmpdir(), 'stralo-journey-'));
  const context = await browser.newContext({ baseURL: testInfo.project.use.baseURL, acceptDownloads: true });
  page = await context.newPage();
});

test.afterAll(async () => {
  await page?.context().close();
  rmSync(dir, { recursive: true, force: true });
});

/** The markup of all sheet pages: it changes whenever the drawing does. */
function sheetMarkup(): Promise<string> {
  return page.evaluate(() => [...document.querySelectorAll('svg.log-page')].map((s) => s.outerHTML).join(''));
}

/** The texts drawn on the sheets, one text element per entry. */
function sheetTexts(): Promise<string[]> {
  return page.evaluate(() =>
    [...document.querySelectorAll('svg.log-page text')].map((t) => (t.textContent ?? '').replace(/\s+/g, ' ').trim()),
  );
}

/** Runs an edit and waits until the sheet has been redrawn differently. */
async function redraws(edit: () => Promise<void>): Promise<void> {
  const before = await sheetMarkup();
  await edit();
  await expect.poll(async () => (await sheetMarkup()) !== before, { message: 'the sheet was redrawn', timeout: 5_000 }).toBe(true);
}

function warnings(): Locator {
  return page.locator('.inspector .warnings li');
}

function inspector(): Locator {
  return page.locator('section.inspector');
}

const storedSites = (p: Page = page) => storedSitesOf(p);

const storedSetting = (key: string) => storedSettingOf(page, key);

/** Saves the whole project through the Data menu and returns the parsed file. */
async function exportAll(name: string): Promise<{ file: string; doc: Record<string, any> }> {
  await page.getByRole('button', { name: 'Data ▾' }).click();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('menuitem', { name: 'Exportovat vše do souboru…' }).click(),
  ]);
  expect(download.suggestedFilename()).toBe('stralo-export.stralo.json');
  const file = join(dir, name);
  await download.saveAs(file);
  return { file, doc: JSON.parse(readFileSync(file, 'utf8')) };
}

/** A site without the time stamp that storage sets and the copy in memory lacks. */
function withoutStamp(site: Record<string, unknown>): Record<string, unknown> {
  const { updatedAt: _u, ...rest } = site;
  return rest;
}

test('journey 1: a new site and a fully documented borehole, from the keyboard where it can', async () => {
  await page.goto('./');
  const sites = page.getByRole('region', { name: 'Lokality' });
  // The first start on an empty profile seeds the demonstration sites.
  await expect(sites.getByText('Bytový dům Libeň')).toBeVisible();
  await expect(sites.getByText('Monitoring skládky Kladno')).toBeVisible();

  // A new site: the cursor lands in its name, Tab walks the header fields.
  await page.getByRole('button', { name: '+ Nová lokalita' }).click();
  await expect(page.locator('#site-name')).toBeFocused();
  await page.keyboard.press('Control+a');
  for (const value of [SITE.name, SITE.code, SITE.locality, SITE.client, SITE.coordSystem, SITE.heightSystem, SITE.notes]) {
    await page.keyboard.type(value);
    await page.keyboard.press('Tab');
  }
  const detail = page.getByRole('complementary', { name: 'Detail lokality' });
  await expect(detail.getByLabel('Objednatel')).toHaveValue(SITE.client);
  await expect(detail.getByLabel('Poznámky')).toHaveValue(SITE.notes);
  await expect(sites.locator('tbody tr').first()).toContainText(SITE.code);

  // The first borehole from the overview, the second with Ctrl+N.
  await detail.getByRole('button', { name: '+ Nový vrt' }).click();
  await expect(page.locator('svg.log-page').first()).toBeVisible();
  await page.keyboard.press('Control+n');
  const tabs = page.getByRole('navigation', { name: 'Otevřené vrty' });
  await expect(tabs.locator('[aria-current="page"]')).toContainText('J-2');
  await expect(inspector()).toHaveAttribute('aria-label', 'Hlavička vrtu');

  // The borehole header; the sheet follows every field.
  const field = (label: string) => inspector().getByLabel(label, { exact: false }).first();
  await redraws(() => field('Označení vrtu').fill('HJ-2'));
  await redraws(() => field('Kóta terénu').fill('245,3'));
  await field('Účel vrtu').fill('Inženýrskogeologický průzkum');
  await redraws(() => field('Zahájeno').fill('12. 10. 2026'));
  await field('Ukončeno').fill('14. 10. 2026');
  await field('Způsob vrtání').fill('Rotační jádrové');
  await field('Průměr').fill('156 mm');
  await field('Vrtmistr').fill('Jan Kratochvíl');
  await field('Dokumentoval').fill('Eva Horáková');
  await expect(tabs.locator('[aria-current="page"]')).toContainText('HJ-2');
  expect((await sheetTexts()).join(' ')).toContain('245,30');

  // The sheet's look (Alt+9): the SPT, core, well and remark columns on, and
  // the result kept as a template of the user's own.
  await page.keyboard.press('Alt+9');
  await expect(inspector()).toHaveAttribute('aria-label', 'Vzhled profilu');
  await inspector().getByRole('button', { name: '▸ Sloupce' }).click();
  for (const column of COLUMNS) await redraws(() => inspector().getByLabel(column, { exact: true }).check());
  await inspector().getByLabel('Název šablony').fill(TEMPLATE);
  await page.keyboard.press('Enter');
  await expect(inspector().getByRole('button', { name: TEMPLATE, exact: true })).toBeVisible();

  // Twelve layers: Alt+1 shows them, Ctrl+Enter inserts below the selected one
  // (also with the cursor in the description), and each new layer warns until
  // it has a description.
  await page.keyboard.press('Alt+1');
  await expect(inspector()).toHaveAttribute('aria-label', 'Vrstvy');
  const description = inspector().getByLabel('Popis');
  const base = inspector().getByLabel('Báze vrstvy [m]');
  const lithology = inspector().getByLabel('Litologie');
  for (const [i, [to, code, text]] of LAYERS.entries()) {
    await redraws(() => page.keyboard.press('Control+Enter'));
    await expect(inspector().getByText(`Vrstva ${i + 1}`, { exact: true })).toBeVisible();
    await expect(warnings().filter({ hasText: `Vrstva ${i + 1}: chybí popis.` })).toHaveCount(1);
    await redraws(() => base.fill(to));
    await redraws(() => lithology.selectOption(code));
    await description.click();
    await redraws(() => page.keyboard.type(text));
    await expect(warnings().filter({ hasText: `Vrstva ${i + 1}: chybí popis.` })).toHaveCount(0);
  }
  await expect(inspector().getByRole('listbox', { name: 'Vrstvy' }).getByRole('option')).toHaveCount(12);
  await expect(warnings()).toHaveCount(0);

  // Alt+ArrowUp walks back; a base above the top warns until it is mended.
  await page.keyboard.press('Alt+ArrowUp');
  await page.keyboard.press('Alt+ArrowUp');
  await expect(inspector().getByText('Vrstva 10', { exact: true })).toBeVisible();
  await redraws(() => base.fill('11'));
  await expect(warnings()).toHaveText(['Vrstva 10: báze 11 m musí být hlouběji než strop 11.5 m.']);
  await redraws(() => base.fill('13'));
  await expect(warnings()).toHaveCount(0);
  await page.keyboard.press('Alt+ArrowDown');
  await expect(inspector().getByText('Vrstva 11', { exact: true })).toBeVisible();

  // Samples (Alt+2); the last one first reaches below the last layer.
  await page.keyboard.press('Alt+2');
  await expect(inspector()).toHaveAttribute('aria-label', 'Vzorky');
  for (const [i, [label, from, to, type]] of SAMPLES.entries()) {
    await redraws(() => inspector().getByRole('button', { name: 'Přidat vzorek' }).click());
    const row = inspector().locator('tbody tr').nth(i);
    await row.getByLabel('Označení').fill(label);
    await redraws(() => row.getByLabel('Od [m]').fill(from));
    await row.getByLabel('Do [m]').fill(i === 4 ? '17' : to);
    await row.getByLabel('Druh').selectOption(type);
  }
  await expect(warnings()).toHaveText(['Vzorek J1 sahá pod poslední vrstvu (16 m).']);
  await redraws(() => inspector().locator('tbody tr').nth(4).getByLabel('Do [m]').fill('15,8'));
  await expect(warnings()).toHaveCount(0);

  // Groundwater (Alt+3).
  await page.keyboard.press('Alt+3');
  await expect(inspector()).toHaveAttribute('aria-label', 'Podzemní voda');
  for (const [i, [depth, kind, date]] of WATER.entries()) {
    await redraws(() => inspector().getByRole('button', { name: 'Přidat hladinu' }).click());
    const row = inspector().locator('tbody tr').nth(i);
    await redraws(() => row.getByLabel('Hloubka [m]').fill(depth));
    await row.getByLabel('Druh').selectOption(kind);
    await row.getByLabel('Datum').fill(date);
  }

  // SPT tests (Alt+4).
  await page.keyboard.press('Alt+4');
  await expect(inspector()).toHaveAttribute('aria-label', 'Polní zkoušky (SPT)');
  for (const [i, [depth, n]] of SPT.entries()) {
    await redraws(() => inspector().getByRole('button', { name: 'Přidat zkoušku' }).click());
    const row = inspector().locator('tbody tr').nth(i);
    await redraws(() => row.getByLabel('Hloubka [m]').fill(depth));
    await redraws(() => row.getByLabel('N / počet úderů').fill(n));
  }

  // Core runs (Alt+5); an impossible recovery warns until it is corrected.
  await page.keyboard.press('Alt+5');
  await expect(inspector()).toHaveAttribute('aria-label', 'Jádrové návrty');
  for (const [i, [from, to, recovery, rqd]] of CORE.entries()) {
    await redraws(() => inspector().getByRole('button', { name: 'Přidat návrt' }).click());
    const row = inspector().locator('tbody tr').nth(i);
    await row.getByLabel('Od [m]').fill(from);
    await row.getByLabel('Do [m]').fill(to);
    // A new run starts at 100 %: that value leaves the sheet as it was.
    const rec = row.getByLabel('Výnos [%]');
    if (recovery === '100') await rec.fill(recovery);
    else await redraws(() => rec.fill(i === 1 ? '120' : recovery));
    await redraws(() => row.getByLabel('RQD [%]').fill(rqd));
  }
  await expect(warnings()).toHaveText(['Jádrový návrt 11.5–13 m: výnos musí být 0–100 %.']);
  await redraws(() => inspector().locator('tbody tr').nth(1).getByLabel('Výnos [%]').fill('92'));
  await expect(warnings()).toHaveCount(0);

  // The well (Alt+6).
  await page.keyboard.press('Alt+6');
  await expect(inspector()).toHaveAttribute('aria-label', 'Vystrojení vrtu');
  for (const [i, [from, to, kind]] of WELL.entries()) {
    await redraws(() => inspector().getByRole('button', { name: 'Přidat prvek' }).click());
    const row = inspector().locator('tbody tr').nth(i);
    await row.getByLabel('Od [m]').fill(from);
    await row.getByLabel('Do [m]').fill(to);
    await row.getByLabel('Prvek').selectOption(kind);
  }
  await page.keyboard.press('Alt+7');
  await expect(inspector()).toHaveAttribute('aria-label', 'Poznámky k hloubkám');
  await redraws(() => inspector().getByRole('button', { name: 'Přidat poznámku' }).click());
  await inspector().getByLabel('Hloubka [m]').fill('5,4');
  await redraws(() => inspector().getByLabel('Poznámka').fill('Přítok vody'));

  // Everything is on the sheet, nothing warns, and the autosave has run.
  const texts = (await sheetTexts()).join(' | ');
  for (const [, , text] of LAYERS) expect(texts).toContain(text.split(',')[0]);
  for (const [label] of SAMPLES) expect(texts).toContain(label);
  expect(texts).toContain('5,40: Přítok');
  for (const [, n] of SPT) expect(texts).toContain(n);
  await expect(page.locator('footer.status')).not.toContainText('upozornění');
  await expect(page.locator('footer.status')).toContainText(/Uloženo \d\d:\d\d/);

  // "Uloženo" may still stand from an earlier pass while the last edits wait
  // for their pass: steady typing keeps restarting the save timer, so on a
  // busy machine the final pass can come a good while after the last key.
  // A borehole is always stored whole, so once the last edit (the remark's
  // text) is stored, every earlier one is too.
  const listCounts = (hole: any) =>
    [hole.layers, hole.samples, hole.water, hole.tests, hole.coreRuns, hole.well, hole.remarks].map((l) => (l ?? []).length);
  const mineIn = (stored: Record<string, unknown>[]) => stored.find((s) => s.name === SITE.name) as any;
  await expect
    .poll(async () => mineIn(await storedSites())?.boreholes?.[1]?.remarks?.[0]?.text ?? null, { timeout: 15_000 })
    .toBe('Přítok vody');
  const stored = await storedSites();
  const mine = mineIn(stored);
  expect(mine).toBeTruthy();
  expect(mine.boreholes.map((b: { name: string }) => b.name)).toEqual(['J-1', 'HJ-2']);
  const hole = mine.boreholes[1];
  expect(listCounts(hole)).toEqual([12, 5, 2, 6, 4, 3, 1]);
  expect(hole.layers.map((l: { to: number }) => l.to)).toEqual([0.8, 2.2, 3.5, 4.8, 6, 7.4, 8.9, 10, 11.5, 13, 14.6, 16]);
  expect(hole.layers.map((l: { lithology: string }) => l.lithology)).toEqual(LAYERS.map(([, code]) => code));
  expect(hole.elevation).toBe(245.3);
  expect(hole.dateStart).toBe('2026-10-12');
  expect(hole.water.map((w: { kind: string }) => w.kind)).toEqual(['struck', 'standing']);
  expect(hole.tests.map((t: { value: number }) => t.value)).toEqual([8, 12, 17, 25, 31, 50]);
  expect(hole.coreRuns[1].recovery).toBe(92);
  expect(hole.samples[4].to).toBe(15.8);
});

test('journey 2: the borehole prints one true-size page per sheet and exports a clean SVG', async () => {
  const sheets = await page.locator('svg.log-page').count();
  expect(sheets).toBeGreaterThan(0);

  // Chromium's own PDF printing of the page, as its print dialog does it.
  const pdf = join(dir, 'HJ-2.pdf');
  await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
  const info = execFileSync('pdfinfo', ['-l', '999', pdf], { encoding: 'utf8' });
  expect(Number(/^Pages:\s+(\d+)/m.exec(info)![1])).toBe(sheets);
  const sizes = [...info.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/gm)].map(
    (m) => `${Math.round((Number(m[1]) / 72) * 25.4)}x${Math.round((Number(m[2]) / 72) * 25.4)}`,
  );
  expect(sizes).toEqual(Array(sheets).fill('210x297'));
  const printed = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
  expect(printed).toContain('HJ-2');
  expect(printed).toContain('Ornice hnědá');
  expect(printed).not.toContain('Přidat vzorek');

  // Ctrl+E: the SVG of all sheets, without the screen-only elements.
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+e')]);
  expect(download.suggestedFilename()).toBe('2026-077_HJ-2.svg');
  const svg = readFileSync(await download.path(), 'utf8');
  const parsed = await page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    const root = doc.documentElement;
    return {
      error: doc.querySelector('parsererror')?.textContent ?? null,
      root: root.localName,
      width: root.getAttribute('width'),
      height: root.getAttribute('height'),
      pages: root.querySelectorAll(':scope > svg.log-page').length,
      ui: doc.querySelectorAll('.ui').length,
      text: root.textContent,
    };
  }, svg);
  expect(parsed.error).toBeNull();
  expect(parsed).toMatchObject({ root: 'svg', width: '210mm', height: `${sheets * 297 + (sheets - 1) * 10}mm`, pages: sheets, ui: 0 });
  expect(parsed.text).toContain('Pískovec jemnozrnný');
});

test('journey 3: export, replace everything by the demonstration sites, import: the site comes back whole', async () => {
  const { file, doc } = await exportAll('project.stralo.json');
  const mine = doc.sites.find((s: { name: string }) => s.name === SITE.name);
  expect(mine.boreholes.map((b: { name: string }) => b.name)).toEqual(['J-1', 'HJ-2']);
  expect(doc.templates.map((t: { name: string }) => t.name)).toContain(TEMPLATE);

  // Cancelling the question keeps everything; OK replaces it.
  const answers = [false, true];
  const questions: string[] = [];
  page.on('dialog', (d) => {
    if (d.type() !== 'confirm') return void d.accept();
    questions.push(d.message());
    void (answers.shift() ? d.accept() : d.dismiss());
  });
  const reset = async () => {
    await page.getByRole('button', { name: 'Data ▾' }).click();
    await page.getByRole('menuitem', { name: 'Obnovit ukázková data' }).click();
  };
  await reset();
  await expect.poll(() => questions.length).toBe(1);
  await expect(page.locator('svg.log-page').first()).toBeVisible();
  await reset();
  await expect.poll(() => questions.length).toBe(2);
  expect(questions[0]).toBe('Nahradit všechna data v databázi ukázkovými lokalitami? Současná data budou smazána.');
  const sites = page.getByRole('region', { name: 'Lokality' });
  await expect(sites.getByText(SITE.name)).toHaveCount(0);
  await expect(page.getByRole('navigation', { name: 'Otevřené vrty' })).toHaveCount(0);
  // The next save pass removes the old data from storage.
  await expect
    .poll(async () => (await storedSites()).map((s) => s.name))
    .toEqual(['Bytový dům Libeň', 'Monitoring skládky Kladno']);

  const notice = new Promise<string>((resolve) => page.once('dialog', (d) => resolve(d.message())));
  await page.getByRole('button', { name: 'Data ▾' }).click();
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('menuitem', { name: 'Importovat lokality ze souboru…' }).click(),
  ]);
  await chooser.setFiles(file);
  // The demonstration sites got new ids, so every site of the file is new.
  expect(await notice).toBe('Importováno lokalit: 3.');
  await expect(sites.getByText(SITE.name)).toBeVisible();
  await expect.poll(async () => (await storedSites()).length).toBe(5);
  const back = (await storedSites()).find((s) => s.id === mine.id);
  expect(withoutStamp(back!)).toEqual(withoutStamp(mine));
});

test('journey 4: after a restart the tabs, the active tab, the options and the templates are back, and storage holds the screen', async () => {
  // Open both boreholes of the site, make J-1 active, switch to A3 landscape.
  const sites = page.getByRole('region', { name: 'Lokality' });
  await sites.getByText(SITE.name).click();
  await page.getByRole('complementary', { name: 'Detail lokality' }).getByRole('button', { name: 'Otevřít všechny vrty v záložkách' }).click();
  const tabs = page.getByRole('navigation', { name: 'Otevřené vrty' });
  await expect(tabs.locator('[aria-current="page"]')).toContainText('J-1');
  await page.keyboard.press('Control+Tab');
  await expect(tabs.locator('[aria-current="page"]')).toContainText('HJ-2');
  await page.keyboard.press('Alt+9');
  await inspector().getByLabel('Papír').selectOption({ label: 'A3' });
  await expect(page.locator('svg.log-page').first()).toHaveAttribute('viewBox', /^0 0 297 420$/);
  await expect(page.locator('footer.status')).toContainText(/Uloženo \d\d:\d\d/);
  await expect.poll(async () => JSON.parse((await storedSetting('options')) ?? '{}').paper).toBe('A3');
  await expect.poll(async () => JSON.parse((await storedSetting('session')) ?? '{}').tabs?.length).toBe(2);
  const before = await sheetTexts();

  await page.reload();
  await expect(tabs.locator('[aria-current="page"]')).toContainText('HJ-2');
  await expect(tabs.getByRole('button', { name: /J-1/ }).first()).toBeVisible();
  await expect(page.locator('svg.log-page').first()).toHaveAttribute('viewBox', /^0 0 297 420$/);
  // The same sheet as before the restart, every text of it.
  expect(await sheetTexts()).toEqual(before);
  await page.keyboard.press('Alt+9');
  await expect(inspector().getByRole('button', { name: TEMPLATE, exact: true })).toBeVisible();

  // What the screen holds (the project export is the store's data) is what storage holds.
  const { doc } = await exportAll('after-restart.stralo.json');
  const stored = await storedSites();
  expect(stored.map(withoutStamp)).toEqual(doc.sites.map(withoutStamp));
  expect(JSON.parse((await storedSetting('options'))!)).toEqual(doc.options);
  expect(JSON.parse((await storedSetting('templates'))!)).toEqual(doc.templates);
});
