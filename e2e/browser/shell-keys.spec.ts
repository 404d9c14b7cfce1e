import { expect, test, type Page } from '@playwright/test';

// The global keyboard map on the browser demonstration. Every test starts from
// a fresh profile, so the two demonstration sites are seeded anew: "Bytový dům
// Libeň" (J-1, J-2) first and selected, "Monitoring skládky Kladno" (HV-1).

async function start(page: Page) {
  await page.goto('./');
  await expect(page.getByRole('button', { name: '+ Nová lokalita' })).toBeVisible();
}

async function openBorehole(page: Page, name: string) {
  await page.getByTitle('Otevřít v záložce').filter({ hasText: name }).first().click();
  await expect(page.locator('svg.log-page').first()).toBeVisible();
}

const tabBar = (page: Page) => page.getByRole('navigation', { name: 'Otevřené vrty' });
const activeTab = (page: Page) => tabBar(page).locator('[aria-current="page"]');
const inspectorTitle = (page: Page) => page.locator('section.inspector h2');
const layerRows = (page: Page) => page.getByRole('listbox', { name: 'Vrstvy' }).getByRole('option');
const zoomText = (page: Page) => page.getByTitle('Velikost 100 % (Ctrl+0)');
const palette = (page: Page) => page.getByRole('dialog', { name: 'Rychlé hledání' });

/** Records whether the next key press reached the page with its default suppressed. */
async function watchDefault(page: Page) {
  await page.evaluate(() => {
    // Added after the frame's own listener, so it sees the frame's decision.
    window.addEventListener('keydown', (e) => ((window as any).lastPrevented = e.defaultPrevented));
  });
}
const lastPrevented = (page: Page) => page.evaluate(() => (window as any).lastPrevented as boolean);

test('Escape closes the quick search and the help menu, leaves the Data menu, and passes through otherwise', async ({ page }) => {
  await start(page);
  await watchDefault(page);

  await page.keyboard.press('Escape');
  expect(await lastPrevented(page)).toBe(false);

  await page.getByRole('button', { name: 'Nápověda' }).click();
  await expect(page.getByRole('menu', { name: 'Nápověda' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('menu', { name: 'Nápověda' })).toBeHidden();
  expect(await lastPrevented(page)).toBe(true);

  await page.getByRole('button', { name: 'Data ▾' }).click();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('menu', { name: 'Data' })).toBeVisible();
  await page.getByRole('button', { name: 'Zavřít nabídku' }).click();

  await page.keyboard.press('Control+k');
  await expect(palette(page)).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(palette(page)).toBeHidden();

  // F1 and Ctrl+/ toggle the shortcuts; Escape closes them.
  await page.keyboard.press('F1');
  await expect(page.getByRole('dialog', { name: 'Klávesové zkratky' })).toBeVisible();
  await page.keyboard.press('Control+Slash');
  await expect(page.getByRole('dialog', { name: 'Klávesové zkratky' })).toBeHidden();
  await page.keyboard.press('Control+Slash');
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog', { name: 'Klávesové zkratky' })).toBeHidden();
});

/** Whether the element is the topmost one at its own centre, so the user sees it. */
async function onTop(page: Page, selector: string): Promise<boolean> {
  return page.evaluate((sel) => {
    const el = document.querySelector(sel)!;
    const r = el.getBoundingClientRect();
    return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === el;
  }, selector);
}

test('the quick search and the shortcuts dialog: the one opened last lies on top', async ({ page }) => {
  await start(page);
  const shortcuts = page.getByRole('dialog', { name: 'Klávesové zkratky' });
  await page.keyboard.press('F1');
  await expect(shortcuts).toBeVisible();
  await page.keyboard.press('Control+k');
  await expect(page.locator('#palette-input')).toBeFocused();
  expect(await onTop(page, '#palette-input')).toBe(true);

  await page.keyboard.press('Escape');
  await expect(shortcuts).toBeHidden();
  await page.keyboard.press('Control+k');
  await page.keyboard.press('F1');
  await expect(shortcuts).toBeVisible();
  expect(await onTop(page, '#shortcut-search')).toBe(true);
});

test('tab keys: Ctrl+3 with two tabs, Ctrl+Tab wrapping, Ctrl+W, overview and reopen', async ({ page }) => {
  await start(page);
  await page.getByRole('button', { name: 'Otevřít všechny vrty v záložkách' }).click();
  await expect(activeTab(page)).toHaveText('J-1');

  await page.keyboard.press('Control+3');
  await expect(activeTab(page)).toHaveText('J-2');
  await page.keyboard.press('Control+Tab');
  await expect(activeTab(page)).toHaveText('J-1');
  await page.keyboard.press('Control+Shift+Tab');
  await expect(activeTab(page)).toHaveText('J-2');

  // With the quick search open the tab keys do nothing; Ctrl+K empties the query.
  await page.keyboard.press('Control+l');
  await expect(palette(page).getByRole('combobox')).toHaveValue('2026-041');
  await page.keyboard.press('Control+1');
  await page.keyboard.press('Control+w');
  await page.keyboard.press('Control+k');
  await expect(palette(page).getByRole('combobox')).toHaveValue('');
  await page.keyboard.press('Escape');
  await expect(activeTab(page)).toHaveText('J-2');
  await expect(tabBar(page).getByRole('button', { name: /^Zavřít vrt/ })).toHaveCount(2);

  await page.keyboard.press('Control+w');
  await expect(activeTab(page)).toHaveText('J-1');
  await page.keyboard.press('Control+Shift+L');
  await expect(tabBar(page)).toBeHidden();
  await expect(page.getByText('Zavřeli jste poslední vrt.')).toBeVisible();
  await page.keyboard.press('Control+Shift+T');
  await expect(activeTab(page)).toHaveText('J-1');
});

test('zoom keys keep to 0.4 … 2.5 and Ctrl+0 resets', async ({ page }) => {
  await start(page);
  // On the overview the borehole keys do nothing.
  await page.keyboard.press('Control+Equal');
  await openBorehole(page, 'J-1');
  await expect(zoomText(page)).toHaveText('100 %');

  for (let i = 0; i < 14; i++) await page.keyboard.press('Control+Equal');
  await expect(zoomText(page)).toHaveText('240 %');
  await page.keyboard.press('Control+Shift+Equal'); // the key "+"
  await expect(zoomText(page)).toHaveText('250 %');
  await page.keyboard.press('Control+Equal');
  await expect(zoomText(page)).toHaveText('250 %');

  await page.keyboard.press('Control+0');
  await expect(zoomText(page)).toHaveText('100 %');
  for (let i = 0; i < 5; i++) await page.keyboard.press('Control+Minus');
  await expect(zoomText(page)).toHaveText('50 %');
  await page.keyboard.press('Control+Minus');
  await expect(zoomText(page)).toHaveText('40 %');
  await page.keyboard.press('Control+Minus');
  await expect(zoomText(page)).toHaveText('40 %');
  await page.getByRole('button', { name: 'Oddálit' }).click();
  await expect(zoomText(page)).toHaveText('40 %');
});

test('Ctrl+N adds "J-" and the former count plus one, after the site\'s tabs, on the header form', async ({ page }) => {
  await start(page);
  await page.getByRole('button', { name: 'Otevřít všechny vrty v záložkách' }).click();
  await page.getByRole('cell', { name: 'Monitoring skládky Kladno' }).waitFor({ state: 'detached' });
  // Open HV-1 of the other site through the quick search, then go back to J-1.
  await page.keyboard.press('Control+k');
  await page.keyboard.type('hv-1');
  await page.keyboard.press('Enter');
  await expect(activeTab(page)).toHaveText('HV-1');
  await page.keyboard.press('Control+1');
  await page.keyboard.press('Alt+2');
  await expect(inspectorTitle(page)).toHaveText('Vzorky');

  await page.keyboard.press('Control+n');
  await expect(activeTab(page)).toHaveText('J-3');
  await expect(inspectorTitle(page)).toHaveText('Hlavička vrtu');
  const titles = tabBar(page).locator('button[aria-current], .tab .title');
  await expect(titles).toHaveText(['J-1', 'J-2', 'J-3', 'HV-1']);
});

test('layer keys: Ctrl+Delete stays with a text field, Ctrl+D and Ctrl+Enter act there too', async ({ page }) => {
  await start(page);
  await openBorehole(page, 'J-1');
  const questions: string[] = [];
  page.on('dialog', (d) => {
    questions.push(d.message());
    void d.accept();
  });
  await expect(layerRows(page)).toHaveCount(6);

  const description = page.locator('label', { hasText: 'Popis' }).locator('textarea');
  await description.click();
  await page.keyboard.press('Control+Delete');
  await expect(layerRows(page)).toHaveCount(6);
  expect(questions).toEqual([]);

  // Split 0,00–0,30 into halves; the lower half stays selected.
  await page.keyboard.press('Control+d');
  await expect(layerRows(page)).toHaveCount(7);
  await expect(layerRows(page).nth(0)).toContainText('0,00–0,15');
  await expect(layerRows(page).nth(1)).toHaveAttribute('aria-selected', 'true');

  await page.keyboard.press('Control+Enter');
  await expect(layerRows(page)).toHaveCount(8);
  await expect(layerRows(page).nth(2)).toHaveAttribute('aria-selected', 'true');
  await expect(layerRows(page).nth(2)).toContainText('0,30–');
  // No line break went into the description the key was pressed in.
  await expect(layerRows(page).nth(1)).toContainText('Ornice hnědočerná, humózní, s kořínky.');
  expect(await page.evaluate(() => document.querySelector('.log-page')!.textContent!.includes('kořínky.\n'))).toBe(false);

  // Alt+ArrowUp on the first layer keeps it and switches to the layers panel.
  await page.keyboard.press('Alt+ArrowUp');
  await page.keyboard.press('Alt+ArrowUp');
  await page.keyboard.press('Alt+ArrowUp');
  await page.keyboard.press('Alt+2');
  await page.keyboard.press('Alt+ArrowUp');
  await expect(inspectorTitle(page)).toHaveText('Vrstvy');
  await expect(layerRows(page).nth(0)).toHaveAttribute('aria-selected', 'true');

  // Outside a text field Ctrl+Delete deletes the selected layer after the question.
  await layerRows(page).nth(0).click();
  await page.keyboard.press('Control+Delete');
  await expect(layerRows(page)).toHaveCount(7);
  expect(questions).toEqual(['Smazat vrstvu 1 („Ornice hnědočerná, humózní, s kořínky.…“)?']);
});

test('undo and redo in a text field: one step per key, not a second one by the browser', async ({ page }) => {
  await start(page);
  await openBorehole(page, 'J-1');
  const description = page.locator('label', { hasText: 'Popis' }).locator('textarea');
  await description.click();
  await page.keyboard.press('Control+End');
  const was = await description.inputValue();
  await page.keyboard.type(' jíl');
  await page.waitForTimeout(1500); // a pause ends a step
  await page.keyboard.type(' písek');
  // [keys, the text then]; the browser's own undo would take away one step more.
  const steps: [string, string][] = [
    ['Control+z', `${was} jíl`],
    ['Control+z', was],
    ['Control+Shift+Z', `${was} jíl`],
    ['Control+y', `${was} jíl písek`],
    ['Control+z', `${was} jíl`],
  ];
  for (const [keys, text] of steps) {
    await page.keyboard.press(keys);
    await expect(description).toHaveValue(text);
  }
  // The store took the undone text: the layer list shows it.
  await expect(layerRows(page).nth(0)).toHaveText(new RegExp(`${was.slice(-12).replace('.', '\\.')} jíl$`));
});
