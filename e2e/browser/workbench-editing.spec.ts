import { expect, test, type Page } from '@playwright/test';

// Every test starts from a fresh browser profile, so the demonstration sites
// are seeded anew; the first site's J-1 is opened from the overview.
async function openJ1(page: Page) {
  await page.goto('./');
  await page.getByTitle('Otevřít v záložce').filter({ hasText: 'J-1' }).first().click();
  await expect(page.getByRole('navigation', { name: 'Druh dat' })).toBeVisible();
  await expect(page.locator('svg.log-page').first()).toBeVisible();
}

const railButtons = (page: Page) => page.getByRole('navigation', { name: 'Druh dat' }).getByRole('button');

// The key only marks the sheet; the sheet is drawn at the start of the next
// frame, before that frame is painted. A frame callback asked for after the
// change has been handled runs after that drawing.
test('a typed description is on the sheet the next frame paints', async ({ page }) => {
  await openJ1(page);
  const seen = await page.evaluate(async () => {
    const area = Array.from(document.querySelectorAll('label'))
      .find((l) => l.textContent?.trim().startsWith('Popis'))
      ?.querySelector('textarea');
    if (!area) throw new Error('no description field');
    area.value = 'Kontrolnípopis';
    area.dispatchEvent(new Event('input', { bubbles: true }));
    await Promise.resolve();
    if (document.querySelector('.log-page')?.textContent?.includes('Kontrolnípopis')) throw new Error('drawn on the key path');
    return new Promise<boolean>((resolve) =>
      requestAnimationFrame(() => resolve(document.querySelector('.log-page')?.textContent?.includes('Kontrolnípopis') ?? false)),
    );
  });
  expect(seen).toBe(true);
});

test('Alt+1 to Alt+9 choose the nine panels', async ({ page }) => {
  await openJ1(page);
  const titles = [
    'Vrstvy',
    'Vzorky',
    'Podzemní voda',
    'Polní zkoušky (SPT)',
    'Jádrové návrty',
    'Vystrojení vrtu',
    'Poznámky k hloubkám',
    'Hlavička vrtu',
    'Vzhled profilu',
  ];
  for (const n of [2, 3, 4, 5, 6, 7, 8, 9, 1]) {
    await page.keyboard.press(`Alt+${n}`);
    await expect(railButtons(page).nth(n - 1)).toHaveAttribute('aria-pressed', 'true');
    await expect(page.getByRole('region', { name: titles[n - 1] }).getByRole('heading', { level: 2 })).toHaveText(titles[n - 1]);
  }
});

test('a layer clicked on the sheet is selected in the layer editor', async ({ page }) => {
  await openJ1(page);
  await page.keyboard.press('Alt+2');
  await expect(page.getByRole('region', { name: 'Vzorky' })).toBeVisible();
  const third = page.locator('svg.log-page rect[data-layer-id]').nth(2);
  await third.click();
  await expect(page.getByRole('region', { name: 'Vrstvy' })).toBeVisible();
  await expect(page.getByRole('listbox', { name: 'Vrstvy' }).getByRole('option').nth(2)).toHaveAttribute('aria-selected', 'true');
  await expect(page.getByText('Vrstva 3', { exact: true })).toBeVisible();
  await expect(third).toHaveAttribute('stroke', '#0078d4');
});

test('an invalid number is refused and shown as invalid', async ({ page }) => {
  await openJ1(page);
  await page.keyboard.press('Alt+8');
  const elevation = page.getByLabel(/^Kóta terénu/);
  await elevation.fill('250,5');
  await elevation.fill('250,5,1');
  await expect(elevation).toHaveClass(/invalid/);
  await elevation.press('Tab');
  await expect(elevation).toHaveValue('250,5');
  await expect(elevation).not.toHaveClass(/invalid/);
  const date = page.getByLabel('Zahájeno');
  await date.fill('31. 4. 2026');
  await expect(date).toHaveClass(/invalid/);
  await date.fill('1.4.26');
  await date.press('Tab');
  await expect(date).toHaveValue('1. 4. 2026');
});

test('switching to A3 landscape changes the page rule and the printed page', async ({ page }) => {
  await openJ1(page);
  const rule = () =>
    page.evaluate(() =>
      Array.from(document.head.querySelectorAll('style'))
        .map((s) => s.textContent ?? '')
        .filter((t) => t.startsWith('@page')),
    );
  expect(await rule()).toEqual(['@page { size: A4 portrait; margin: 0; }']);
  await page.keyboard.press('Alt+9');
  await page.getByLabel('Papír').selectOption({ label: 'A3' });
  await page.getByLabel('Orientace').selectOption({ label: 'Na šířku' });
  expect(await rule()).toEqual(['@page { size: A3 landscape; margin: 0; }']);
  await page.emulateMedia({ media: 'print' });
  const pdf = (await page.pdf({ preferCSSPageSize: true, printBackground: true })).toString('latin1');
  // A3 landscape is 420 × 297 mm, 1190.55 × 841.89 pt; Chromium rounds the
  // page to whole pixels, so allow a point and a half.
  const box = /\/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\]/.exec(pdf);
  expect(box).not.toBeNull();
  expect(Math.abs(Number(box![1]) - 1190.55)).toBeLessThan(1.5);
  expect(Math.abs(Number(box![2]) - 841.89)).toBeLessThan(1.5);
});

test('a sample added in its table shows on the sheet and is saved', async ({ page }) => {
  await openJ1(page);
  await page.keyboard.press('Alt+2');
  const table = page.getByRole('region', { name: 'Vzorky' });
  const before = await table.locator('tbody tr').count();
  await table.getByRole('button', { name: '＋ Přidat vzorek' }).click();
  await expect(table.locator('tbody tr')).toHaveCount(before + 1);
  const row = table.locator('tbody tr').last();
  await row.getByLabel('Označení').fill('Z9');
  await expect(page.locator('svg.log-page').first()).toContainText('Z9');
  await expect(railButtons(page).nth(1).locator('.badge')).toHaveText(String(before + 1));
  await expect(page.locator('footer.status')).toContainText(/Uloženo \d\d:\d\d/);
});

test('a table\'s add button sits 8 px under the table at its own width, with a visible plus', async ({ page }) => {
  await openJ1(page);
  for (const [key, label] of [
    ['Alt+2', 'Přidat vzorek'],
    ['Alt+6', 'Přidat prvek'],
  ]) {
    await page.keyboard.press(key);
    const button = page.getByRole('button', { name: `＋ ${label}` });
    await expect(button).toHaveText(`＋ ${label}`);
    const geometry = await button.evaluate(async (el) => {
      const table = el.parentElement!.querySelector('table')!.getBoundingClientRect();
      const own = el.getBoundingClientRect();
      // The full-width plus is the button's own text, drawn from a face of the page.
      const faces = await document.fonts.load(`${getComputedStyle(el).fontWeight} 13px "IBM Plex Sans"`, '＋');
      return {
        gap: own.top - table.bottom,
        width: own.width,
        tableWidth: table.width,
        children: el.children.length,
        plusFaces: faces.filter((f) => f.status === 'loaded' && /U\+FF0B/i.test(f.unicodeRange)).length,
      };
    });
    expect(geometry.gap).toBeCloseTo(8, 0);
    expect(geometry.width).toBeLessThan(geometry.tableWidth / 2);
    expect(geometry.children).toBe(0);
    expect(geometry.plusFaces).toBe(1);
  }
});

test('printing hides the rail, the inspector and the status bar', async ({ page }) => {
  await openJ1(page);
  await page.emulateMedia({ media: 'print' });
  await expect(page.getByRole('navigation', { name: 'Druh dat' })).toBeHidden();
  await expect(page.getByRole('region', { name: 'Vrstvy' })).toBeHidden();
  await expect(page.locator('footer.status')).toBeHidden();
  await expect(page.locator('svg.log-page').first()).toBeVisible();
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  expect(background).toBe('rgb(255, 255, 255)');
});

test('the workbench as it looks (screenshot kept for review)', async ({ page }, testInfo) => {
  await openJ1(page);
  await page.evaluate(() => document.fonts.ready);
  const path = testInfo.outputPath('workbench.png');
  await page.screenshot({ path });
  await testInfo.attach('workbench', { path, contentType: 'image/png' });
  await page.keyboard.press('Alt+9');
  const optionsPath = testInfo.outputPath('workbench-output-options.png');
  await page.screenshot({ path: optionsPath });
  await testInfo.attach('workbench-output-options', { path: optionsPath, contentType: 'image/png' });
  await expect(page.locator('footer.status')).toContainText('J-1 ·');
});
