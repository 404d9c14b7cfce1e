import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test } from '@playwright/test';

// An exchange file with markup in every text, imported into the browser
// demonstration: the markup stays text on screen, on the sheet, in the SVG
// file and in the printed PDF, and none of its scripts runs.

const FIXTURE = fileURLToPath(new URL('../fixtures/hostile.stralo.json', import.meta.url));
const doc = JSON.parse(readFileSync(FIXTURE, 'utf8'));
const site = doc.sites[0];
const hole = site.boreholes[0];
const squeeze = (s: string) => s.replace(/\s+/g, '');

test('markup from an imported file is only ever text', async ({ page }) => {
  const dir = mkdtempSync(join(tmpdir(), 'stralo-hostile-'));
  try {
    const notices: string[] = [];
    page.on('dialog', (d) => {
      notices.push(`${d.type()}: ${d.message()}`);
      void d.accept();
    });
    await page.goto('./');
    await expect(page.getByRole('region', { name: 'Lokality' }).getByText('Bytový dům Libeň')).toBeVisible();
    await page.getByRole('button', { name: 'Data ▾' }).click();
    const [chooser] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.getByRole('menuitem', { name: 'Importovat lokality ze souboru…' }).click(),
    ]);
    await chooser.setFiles(FIXTURE);
    await expect.poll(() => notices).toEqual(['alert: Importováno lokalit: 1.']);

    const row = page.getByRole('region', { name: 'Lokality' }).locator('tbody tr').first();
    for (const text of [site.code, site.name, site.locality, site.client]) await expect(row).toContainText(text);
    await row.click();
    await page.getByRole('complementary', { name: 'Detail lokality' }).getByTitle('Otevřít v záložce').click();
    await expect(page.locator('svg.log-page').first()).toBeVisible();

    const sheet = squeeze(await page.locator('svg.log-page text').allTextContents().then((t) => t.join('')));
    for (const text of [hole.name, hole.layers[0].description, hole.layers[1].description, hole.samples[0].label, hole.method]) {
      expect(sheet, 'on the sheet').toContain(squeeze(text));
    }
    // The project field (code – name) is cut with "…" where it is longer than its field: what it
    // shows is the start of the name's text, markup and all.
    const project = await page.locator('svg.log-page text', { hasText: 'Akce:' }).first().locator('tspan').nth(1).textContent();
    expect(project).toContain('<img');
    expect(squeeze(`${site.code} – ${site.name}`).startsWith(squeeze(project!.replace(/…$/, '')))).toBe(true);

    // Printed: the PDF's text layer carries the markup as text.
    const pdf = join(dir, 'hostile.pdf');
    await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
    const printed = squeeze(execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }));
    for (const text of [hole.name, hole.method, site.client, 'onerror="window.__pwned=\'layer\'">']) {
      expect(printed, 'in the PDF').toContain(squeeze(text));
    }

    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+e')]);
    const svg = readFileSync((await download.path())!, 'utf8');
    expect(svg).not.toMatch(/<(img|script|foreignObject|iframe|object)\b/);
    const parsed = await page.evaluate((text) => {
      const d = new DOMParser().parseFromString(text, 'image/svg+xml');
      return {
        error: d.querySelector('parsererror')?.textContent ?? null,
        elements: d.querySelectorAll('img, script, iframe, object, foreignObject, [onerror], [onload]').length,
        text: d.documentElement.textContent ?? '',
      };
    }, svg);
    expect(parsed.error).toBeNull();
    expect(parsed.elements).toBe(0);
    for (const text of [hole.name, hole.layers[0].description, site.client]) expect(squeeze(parsed.text)).toContain(squeeze(text));

    // No element was made from the data and no script of it ran.
    const state = await page.evaluate(() => ({
      pwned: (window as unknown as { __pwned?: unknown }).__pwned ?? null,
      elements: document.querySelectorAll('img, iframe, object, [onerror], [onload], foreignObject, body script').length,
      title: document.title,
    }));
    expect(state).toEqual({ pwned: null, elements: 0, title: 'Stralo' });
    expect(notices).toEqual(['alert: Importováno lokalit: 1.']);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
