import { expect, test } from '@playwright/test';

test('the demonstration page loads with its title and language', async ({ page }) => {
  await page.goto('./');
  await expect(page).toHaveTitle('Stralo');
  expect(await page.locator('html').getAttribute('lang')).toBe('cs');
});
