import { expect, test, type Page } from '@playwright/test';

// The site overview and the quick search on the seeded demonstration sites.

async function start(page: Page) {
  await page.goto('./');
  await expect(page.getByRole('button', { name: '+ Nová lokalita' })).toBeVisible();
}

const detail = (page: Page) => page.getByRole('complementary', { name: 'Detail lokality' });
const holeNames = (page: Page) => detail(page).getByTitle('Otevřít v záložce').locator('span').first();
const siteRows = (page: Page) => page.getByRole('region', { name: 'Lokality' }).locator('tbody tr');

/** The number of sites (or boreholes) in the demonstration's IndexedDB. */
function storedSiteCount(page: Page, store = 'sites'): Promise<number> {
  return page.evaluate(
    (name) =>
      new Promise<number>((resolve, reject) => {
        const open = indexedDB.open('stralo-demo');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const count = open.result.transaction(name).objectStore(name).count();
          count.onsuccess = () => {
            resolve(count.result);
            open.result.close();
          };
        };
      }),
    store,
  );
}

/** Answers the next confirmation question and returns its text. */
function answerNext(page: Page, accept: boolean): Promise<string> {
  return new Promise((resolve) => {
    page.once('dialog', (d) => {
      resolve(d.message());
      void (accept ? d.accept() : d.dismiss());
    });
  });
}

test('a new site is listed first, selected, with the cursor in its name, even under a filter', async ({ page }) => {
  await start(page);
  const filter = page.getByRole('textbox', { name: 'Filtrovat lokality' });
  await filter.fill('kladno');
  await expect(siteRows(page)).toHaveCount(1);
  await filter.fill('becva j');
  await expect(siteRows(page)).toHaveText(['Žádná lokalita neodpovídá filtru.']);

  await page.getByRole('button', { name: '+ Nová lokalita' }).click();
  await expect(filter).toHaveValue('');
  await expect(page.locator('#site-name')).toBeFocused();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('Most přes Bečvu');
  await detail(page).getByLabel('Číslo zakázky').fill('J-7');
  await detail(page).getByLabel('Obec / lokalita').fill('Bečva');
  await expect(siteRows(page).first()).toContainText('Most přes Bečvu');
  await expect(siteRows(page).first()).toHaveClass(/selected/);
  await expect(detail(page)).toContainText('Lokalita zatím nemá vrty.');
  await expect(detail(page).getByRole('button', { name: 'Otevřít všechny vrty v záložkách' })).toBeDisabled();
  await expect(page.getByText('3 z 3 lokalit · 3 vrtů')).toBeVisible();
  // No boreholes: 0 of them, depth 0,00, and a double click opens nothing.
  await expect(siteRows(page).first().locator('td')).toHaveText(['J-7', 'Most přes Bečvu', 'Bečva', '', '0', '0,00', 'místní']);
  await siteRows(page).first().dblclick();
  await expect(page.getByRole('navigation', { name: 'Otevřené vrty' })).toBeHidden();
  await expect(detail(page)).toBeVisible();

  // Accents, case and token order do not matter.
  await filter.fill('BECVA  j');
  await expect(siteRows(page)).toHaveCount(1);
  await expect(siteRows(page).first()).toContainText('Most přes Bečvu');
  await filter.fill('   ');
  await expect(siteRows(page)).toHaveCount(3);

  // A new borehole opens on the header form.
  await detail(page).getByRole('button', { name: '+ Nový vrt' }).click();
  await expect(page.locator('section.inspector h2')).toHaveText('Hlavička vrtu');
  await expect(page.getByRole('navigation', { name: 'Otevřené vrty' }).locator('[aria-current="page"]')).toHaveText('J-1');
});

test('in the narrowest window the site count stays on one line beside the filter', async ({ page }) => {
  await page.setViewportSize({ width: 1100, height: 700 });
  await start(page);
  const count = page.getByText('2 z 2 lokalit · 3 vrtů');
  const filter = page.getByRole('textbox', { name: 'Filtrovat lokality' });
  const [c, f] = [(await count.boundingBox())!, (await filter.boundingBox())!];
  expect(c.height).toBeLessThan(20);
  expect(c.x).toBeGreaterThan(f.x + f.width);
  await expect(page.getByRole('button', { name: '+ Nová lokalita' })).toBeInViewport({ ratio: 1 });
});

test('duplicate appends a copy; both delete questions change nothing on Cancel and delete on OK', async ({ page }) => {
  await start(page);
  await expect(detail(page).getByTitle('Otevřít v záložce')).toHaveCount(2);

  await detail(page).getByRole('button', { name: 'Duplikovat J-1' }).click();
  const names = detail(page).getByTitle('Otevřít v záložce');
  await expect(names).toHaveCount(3);
  await expect(names.nth(2)).toContainText('J-1 (kopie)');
  await expect(names.nth(2)).toContainText('15,00 m');
  await expect(page.getByRole('navigation', { name: 'Otevřené vrty' })).toBeHidden();
  // The copy is saved as a borehole of its own; after a reload both are there.
  await expect.poll(() => storedSiteCount(page, 'boreholes')).toBe(4);
  await page.reload();
  await expect(names).toHaveText([/^J-1 .*15,00 m$/, /^J-2 /, /^J-1 \(kopie\) .*15,00 m$/]);

  let question = answerNext(page, false);
  await detail(page).getByRole('button', { name: 'Smazat J-1 (kopie)' }).click();
  expect(await question).toBe('Smazat vrt J-1 (kopie) včetně všech dat? Nelze vrátit.');
  await expect(names).toHaveCount(3);

  question = answerNext(page, true);
  await detail(page).getByRole('button', { name: 'Smazat J-1 (kopie)' }).click();
  expect(await question).toBe('Smazat vrt J-1 (kopie) včetně všech dat? Nelze vrátit.');
  await expect(names).toHaveCount(2);

  question = answerNext(page, false);
  await detail(page).getByRole('button', { name: 'Smazat lokalitu' }).click();
  expect(await question).toBe('Smazat lokalitu „Bytový dům Libeň“ a všech 2 vrtů? Nelze vrátit.');
  await expect(siteRows(page)).toHaveCount(2);

  question = answerNext(page, true);
  await detail(page).getByRole('button', { name: 'Smazat lokalitu' }).click();
  await question;
  await expect(siteRows(page)).toHaveCount(1);
  await expect(siteRows(page).first()).toContainText('Monitoring skládky Kladno');
  await expect(siteRows(page).first()).toHaveClass(/selected/);

  // The deletions reach storage: after a reload only the second site is left.
  await expect.poll(() => storedSiteCount(page)).toBe(1);
  await page.reload();
  await expect(siteRows(page)).toHaveCount(1);
  await expect(siteRows(page).first()).toContainText('Monitoring skládky Kladno');
});

test('double-clicking a site opens all its boreholes; closing the last tab offers to reopen it', async ({ page }) => {
  await start(page);
  await siteRows(page).filter({ hasText: 'Monitoring skládky Kladno' }).dblclick();
  const tabs = page.getByRole('navigation', { name: 'Otevřené vrty' });
  await expect(tabs.locator('[aria-current="page"]')).toHaveText('HV-1');
  await tabs.getByRole('button', { name: 'Zavřít vrt HV-1' }).click();
  await expect(page.getByText('Zavřeli jste poslední vrt.')).toBeVisible();
  await expect(siteRows(page).filter({ hasText: 'Monitoring skládky Kladno' })).toHaveClass(/selected/);
  await page.getByRole('button', { name: 'Skrýt' }).click();
  await expect(page.getByText('Zavřeli jste poslední vrt.')).toBeHidden();
  await expect(tabs).toBeHidden();
});

test('the quick search finds without accents and opens what it finds', async ({ page }) => {
  await start(page);
  await page.getByRole('button', { name: /Hledat lokalitu, vrt, vrstvu/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Rychlé hledání' });
  const field = dialog.getByRole('combobox');
  await expect(field).toBeFocused();
  await field.fill('liben');
  await expect(dialog.getByRole('option').first()).toContainText('Bytový dům Libeň');

  // Choosing the site keeps the search open with its code: all its boreholes, nothing else.
  await dialog.getByRole('option').first().click();
  await expect(field).toHaveValue('2026-041');
  await expect(dialog.getByText('Vrty lokality 2026-041')).toBeVisible();
  await expect(dialog.getByRole('option')).toHaveCount(2);

  await field.fill('sterk sedy');
  await expect(dialog.getByRole('option')).toHaveCount(1);
  await expect(dialog.getByRole('option')).toContainText('Štěrk písčitý, šedý, valouny do 5 cm.');
  await field.fill('sterk');
  await expect(dialog.getByText('Vrstvy', { exact: true })).toBeVisible();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  await expect(dialog.getByRole('option').nth(1)).toHaveAttribute('aria-selected', 'true');
  const chosen = (await dialog.getByRole('option').nth(1).textContent()) ?? '';
  await page.keyboard.press('Enter');
  await expect(dialog).toBeHidden();
  await expect(page.locator('section.inspector h2')).toHaveText('Vrstvy');
  const selectedRow = page.getByRole('listbox', { name: 'Vrstvy' }).locator('[aria-selected="true"]');
  await expect(selectedRow).toContainText(chosen.match(/\d+,\d\d–\d+,\d\d/)![0]);

  await page.keyboard.press('Control+k');
  await field.fill('zzzz');
  await expect(dialog).toContainText('Nic nenalezeno. Zkuste číslo zakázky, obec nebo označení vrtu.');
  await page.keyboard.press('Enter');
  await expect(dialog).toBeVisible();
});
