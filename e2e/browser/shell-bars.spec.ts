import { expect, test, type Page } from '@playwright/test';

// The top bar with its menus, the tab bar with its list and context menu, and
// the help dialogs, on the seeded demonstration sites.

async function start(page: Page) {
  await page.goto('./');
  await expect(page.getByRole('button', { name: '+ Nová lokalita' })).toBeVisible();
}

const topBar = (page: Page) => page.locator('header.topbar');
const tabBar = (page: Page) => page.getByRole('navigation', { name: 'Otevřené vrty' });
const tabTitles = (page: Page) => tabBar(page).locator('.tab .title');
const dataMenu = (page: Page) => page.getByRole('menu', { name: 'Data' });
const helpMenu = (page: Page) => page.getByRole('menu', { name: 'Nápověda' });

test('the top bar on the overview and on a borehole; the two menus exclude each other', async ({ page }) => {
  await start(page);
  await expect(topBar(page)).toContainText('Přehled lokalit');
  await expect(topBar(page).getByRole('button', { name: 'SVG' })).toBeHidden();
  await page.getByRole('button', { name: 'Data ▾' }).click();
  await expect(dataMenu(page).getByRole('menuitem')).toHaveText([
    'Exportovat vše do souboru…',
    'Importovat lokality ze souboru…',
    'Databáze a umístění…',
    'Obnovit ukázková data',
  ]);
  await page.getByRole('button', { name: 'Nápověda' }).click();
  await expect(dataMenu(page)).toBeHidden();
  await expect(helpMenu(page)).toBeVisible();
  await page.getByRole('button', { name: 'Data ▾' }).click();
  await expect(helpMenu(page)).toBeHidden();
  await expect(page.getByRole('button', { name: 'Data ▾' })).toHaveAttribute('aria-expanded', 'true');
  await page.getByRole('button', { name: 'Zavřít nabídku' }).click();
  await expect(dataMenu(page)).toBeHidden();

  // A site without a code: "—" in the site button, its name in the Data menu.
  await page.getByRole('button', { name: '+ Nová lokalita' }).click();
  await page.getByRole('button', { name: '+ Nový vrt' }).click();
  const siteButton = topBar(page).getByTitle('Přepnout lokalitu nebo vrt (Ctrl+L)');
  await expect(siteButton).toHaveText(/—\s*Nová lokalita/);
  await page.getByRole('button', { name: 'Data ▾' }).click();
  await expect(dataMenu(page).getByRole('menuitem').first()).toHaveText('Exportovat lokalitu Nová lokalita…');
  await page.getByRole('button', { name: 'Zavřít nabídku' }).click();

  // The site button searches that site.
  await siteButton.click();
  await expect(page.getByRole('dialog', { name: 'Rychlé hledání' }).getByRole('combobox')).toHaveValue('Nová lokalita');
  await page.keyboard.press('Escape');

  // The brand closes every tab.
  await topBar(page).getByRole('button', { name: 'Stralo' }).click();
  await expect(tabBar(page)).toBeHidden();
  await expect(page.getByText('Zavřeli jste poslední vrt.')).toBeVisible();
});

test('a wrapping top bar keeps both menus inside the window', async ({ page }) => {
  await start(page);
  await page.getByTitle('Otevřít v záložce').filter({ hasText: 'J-1' }).click();
  for (const width of [1500, 1100]) {
    await page.setViewportSize({ width, height: 800 });
    for (const [button, menu] of [
      [page.getByRole('button', { name: 'Data ▾' }), dataMenu(page)],
      [page.getByRole('button', { name: 'Nápověda' }), helpMenu(page)],
    ] as const) {
      await button.click();
      const box = (await menu.boundingBox())!;
      expect(box.x, `${width} px`).toBeGreaterThanOrEqual(0);
      expect(box.x + box.width, `${width} px`).toBeLessThanOrEqual(width);
      await button.click();
      await expect(menu).toBeHidden();
    }
  }
});

test('zoom buttons and the template choice, which returns to "Šablona…"', async ({ page }) => {
  await start(page);
  await page.getByTitle('Otevřít v záložce').filter({ hasText: 'J-1' }).click();
  const pct = page.getByTitle('Velikost 100 % (Ctrl+0)');
  await expect(pct).toHaveText('100 %');
  await page.getByRole('button', { name: 'Oddálit' }).click();
  await expect(pct).toHaveText('90 %');
  await page.getByRole('button', { name: 'Přiblížit' }).click();
  await page.getByRole('button', { name: 'Přiblížit' }).click();
  await expect(pct).toHaveText('110 %');
  await pct.click();
  await expect(pct).toHaveText('100 %');

  const select = page.locator('#tpl');
  await expect(select.locator('option').first()).toHaveText('Šablona…');
  await select.selectOption('Skalní jádro');
  await expect(page.locator('svg.log-page')).toHaveCount(2);
  await expect(select).toHaveValue('');
  // Edits made since are discarded by choosing the same template again.
  await page.keyboard.press('Alt+9');
  await page.getByLabel('Svislé měřítko').selectOption('1 : 100');
  await expect(page.locator('svg.log-page')).toHaveCount(1);
  await select.selectOption('Skalní jádro');
  await expect(page.locator('svg.log-page')).toHaveCount(2);
});

test('tab bar: groups, warning chips, list, context menu and middle click', async ({ page }) => {
  await start(page);
  await page.getByRole('button', { name: 'Otevřít všechny vrty v záložkách' }).click();
  await page.keyboard.press('Control+k');
  await page.keyboard.type('hv-1');
  await page.keyboard.press('Enter');
  await expect(tabTitles(page)).toHaveText(['J-1', 'J-2', 'HV-1']);
  await expect(tabBar(page).getByTitle('Další vrty této lokality')).toHaveText(['2026-041 · Praha 9 – Libeň', '2026-033 · Kladno – Dubí']);
  await expect(tabTitles(page).first()).toHaveAttribute('title', 'J-1 – Bytový dům Libeň');
  await expect(tabBar(page).getByRole('button', { name: '3 otevřené ▾' })).toBeVisible();

  // The context menu: reopening is disabled until a tab has been closed.
  await tabTitles(page).nth(2).click({ button: 'right' });
  const menu = page.getByRole('menu', { name: 'Záložka HV-1' });
  await expect(menu.getByRole('menuitem', { name: /Znovu otevřít zavřenou/ })).toBeDisabled();
  await menu.getByRole('menuitem', { name: 'Zavřít záložky vpravo' }).click();
  await expect(tabTitles(page)).toHaveText(['J-1', 'J-2', 'HV-1']);
  await tabTitles(page).nth(0).click({ button: 'right' });
  await page.getByRole('menu', { name: 'Záložka J-1' }).getByRole('menuitem', { name: 'Zavřít vše z lokality 2026-041' }).click();
  await expect(tabTitles(page)).toHaveText(['HV-1']);
  await tabTitles(page).nth(0).click({ button: 'right' });
  await page.getByRole('menu', { name: 'Záložka HV-1' }).getByRole('menuitem', { name: /Znovu otevřít zavřenou/ }).click();
  // J-2 was closed last; no tab of its site is open, so it comes at the end.
  await expect(tabTitles(page)).toHaveText(['HV-1', 'J-2']);

  // A click on the layer under a menu only closes it.
  await tabTitles(page).nth(0).click({ button: 'right' });
  await page.getByRole('button', { name: 'Zavřít nabídku' }).click();
  await expect(page.getByRole('menu', { name: 'Záložka HV-1' })).toBeHidden();
  await expect(tabTitles(page)).toHaveText(['HV-1', 'J-2']);

  // The list: a row activates its tab and closes; "×" closes a tab and keeps the list.
  await tabBar(page).getByRole('button', { name: '2 otevřené ▾' }).click();
  const list = page.getByRole('menu', { name: 'Otevřené vrty' });
  await expect(list).toContainText('2026-033 · Monitoring skládky Kladno');
  await expect(list).toContainText('2026-041 · Bytový dům Libeň');
  await list.getByRole('button', { name: 'Zavřít HV-1' }).click();
  await expect(list).toBeVisible();
  await expect(tabTitles(page)).toHaveText(['J-2']);
  await list.getByRole('menuitem', { name: 'J-2' }).click();
  await expect(list).toBeHidden();

  // A middle click on the close button closes the tab once.
  await page.keyboard.press('Control+Shift+T');
  await expect(tabTitles(page)).toHaveText(['J-2', 'HV-1']);
  await tabBar(page).getByRole('button', { name: 'Zavřít vrt J-2' }).click({ button: 'middle' });
  await expect(tabTitles(page)).toHaveText(['HV-1']);
});

test('a borehole with warnings shows a chip on its tab', async ({ page }) => {
  await start(page);
  await page.getByRole('button', { name: '+ Nový vrt' }).click();
  await page.keyboard.press('Alt+1');
  await page.getByRole('button', { name: '+ Přidat první vrstvu' }).click();
  // One layer without a description: one warning.
  await expect(tabBar(page).getByTitle('Počet upozornění v datech')).toHaveText('⚠ 1');
});

test('help dialogs: shortcut search, about with the storage information and path copy', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await start(page);
  await page.getByRole('button', { name: 'Nápověda' }).click();
  await helpMenu(page).getByRole('menuitem', { name: /Klávesové zkratky/ }).click();
  const shortcuts = page.getByRole('dialog', { name: 'Klávesové zkratky' });
  const search = shortcuts.getByRole('textbox', { name: 'Hledat zkratku' });
  await expect(search).toBeFocused();
  await search.fill('zavrit dialog');
  await expect(shortcuts.locator('.item')).toHaveText([/Zavřít dialog \/ hledání\s*Esc/]);
  await search.fill('dialog zavrit');
  await expect(shortcuts).toContainText('Žádná zkratka neodpovídá.');
  await expect(shortcuts.locator('h3')).toHaveCount(0);
  await page.keyboard.press('Escape');
  await expect(shortcuts).toBeHidden();
  // The search survives closing.
  await page.keyboard.press('F1');
  await expect(search).toHaveValue('dialog zavrit');
  await shortcuts.getByRole('button', { name: 'Zavřít' }).click();

  await page.getByRole('button', { name: 'Nápověda' }).click();
  await helpMenu(page).getByRole('menuitem', { name: /O aplikaci Stralo/ }).click();
  const about = page.getByRole('dialog', { name: 'O aplikaci Stralo' });
  await expect(about).toContainText('IndexedDB v tomto prohlížeči (ukázka)');
  await expect(about).toContainText('Ukázka na webu: data zůstávají jen v tomto prohlížeči.');
  await expect(about).toContainText('— · schéma v1');
  await expect(about.getByRole('row', { name: /Lokality/ })).toContainText('2');
  await expect(about).not.toContainText('Zálohu uděláte');
  await about.getByRole('button', { name: 'Kopírovat cestu' }).click();
  await expect(about.getByRole('button', { name: 'Zkopírováno' })).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('IndexedDB v tomto prohlížeči (ukázka)');
  await expect(about.getByRole('button', { name: 'Kopírovat cestu' })).toBeVisible({ timeout: 3000 });
  await page.keyboard.press('Escape');
  await expect(about).toBeHidden();
});
