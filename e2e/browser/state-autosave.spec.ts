import { expect, test, type Page } from '@playwright/test';

// Each test has a fresh browser profile: an empty IndexedDB, so the first
// start seeds the demonstration sites. The tests look at the stored data
// through IndexedDB itself and at the program only through its page.

interface Stored {
  sites: { id: string; name: string; position: number; updatedAt: string }[];
  boreholes: { id: string; siteId: string; position: number; data: { name: string; layers: { description: string }[] } }[];
  meta: Record<string, string>;
}

/** Everything in the demonstration database, read without the program. */
function readDemoDb(page: Page): Promise<Stored | null> {
  return page.evaluate(async () => {
    const names = await indexedDB.databases();
    if (!names.some((d) => d.name === 'stralo-demo')) return null;
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const r = indexedDB.open('stralo-demo', 1);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    try {
      const tx = db.transaction(['sites', 'boreholes', 'meta'], 'readonly');
      const all = <T>(req: IDBRequest<T>) =>
        new Promise<T>((resolve, reject) => {
          req.onsuccess = () => resolve(req.result);
          req.onerror = () => reject(req.error);
        });
      const [sites, boreholes, keys, values] = await Promise.all([
        all(tx.objectStore('sites').getAll()),
        all(tx.objectStore('boreholes').getAll()),
        all(tx.objectStore('meta').getAllKeys()),
        all(tx.objectStore('meta').getAll()),
      ]);
      const meta: Record<string, string> = {};
      keys.forEach((k, i) => (meta[String(k)] = values[i] as string));
      return { sites, boreholes, meta } as Stored;
    } finally {
      db.close();
    }
  });
}

const ISO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

test('the first start seeds the demonstration sites into IndexedDB and saves them', async ({ page }) => {
  await page.goto('./');
  await expect(page.getByText('Bytový dům Libeň').first()).toBeVisible();
  // The first save writes the records, then the session, templates and options.
  const saved = async () => {
    const stored = await readDemoDb(page);
    return stored !== null && stored.boreholes.length === 3 && ['session', 'templates', 'options'].every((key) => key in stored.meta);
  };
  await expect.poll(saved).toBe(true);
  const db = (await readDemoDb(page))!;
  expect(db.sites.sort((a, b) => a.position - b.position).map((s) => s.name)).toEqual([
    'Bytový dům Libeň',
    'Monitoring skládky Kladno',
  ]);
  expect(db.sites[0].updatedAt).toMatch(ISO);
  expect(db.boreholes.map((b) => b.data.name).sort()).toEqual(['HV-1', 'J-1', 'J-2']);
  expect(db.meta.seeded).toMatch(ISO);
  expect(JSON.parse(db.meta.session)).toEqual({ tabs: [], active: null });
  expect(JSON.parse(db.meta.templates)).toEqual([]);
  expect(JSON.parse(db.meta.options).paper).toBe('A4');
  await expect(page.getByText(/^Ukázka v prohlížeči/)).toBeVisible();
});

test('an edit is stored a quarter second later, and a reload shows it with the tabs of the last run', async ({ page }) => {
  await page.goto('./');
  await expect.poll(async () => (await readDemoDb(page))?.boreholes.length ?? 0).toBe(3);
  await page.getByTitle('Otevřít v záložce').filter({ hasText: 'J-1' }).first().click();
  await expect(page.locator('svg.log-page').first()).toBeVisible();

  // Type into the first layer's description and watch the database from the
  // moment of the input: the write comes after the debounce, not before.
  const elapsed = await page.evaluate(async () => {
    const area = [...document.querySelectorAll('label')]
      .find((l) => l.textContent?.trim().startsWith('Popis'))
      ?.querySelector('textarea');
    if (!area) throw new Error('no description field');
    area.value = 'Ornice upravená v testu';
    const start = performance.now();
    area.dispatchEvent(new Event('input', { bubbles: true }));
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const r = indexedDB.open('stralo-demo', 1);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    try {
      for (;;) {
        const rows = await new Promise<{ data: { name: string; layers: { description: string }[] } }[]>((resolve, reject) => {
          const req = db.transaction('boreholes', 'readonly').objectStore('boreholes').getAll();
          req.onsuccess = () => resolve(req.result);
          req.onerror = () => reject(req.error);
        });
        const j1 = rows.find((r) => r.data.name === 'J-1');
        if (j1?.data.layers[0].description === 'Ornice upravená v testu') return performance.now() - start;
        if (performance.now() - start > 10_000) throw new Error('the edit was never stored');
        await new Promise((r) => setTimeout(r, 10));
      }
    } finally {
      db.close();
    }
  });
  expect(elapsed).toBeGreaterThanOrEqual(250);

  // A second tab through the quick search; it becomes the active one.
  await page.keyboard.press('Control+k');
  await page.getByRole('combobox', { name: 'Hledat' }).fill('HV-1');
  await page.keyboard.press('Enter');
  const tabBar = page.getByRole('navigation', { name: 'Otevřené vrty' });
  await expect(tabBar.getByText('HV-1')).toBeVisible();
  const ids = async () => {
    const db = (await readDemoDb(page))!;
    const id = (name: string) => db.boreholes.find((b) => b.data.name === name)!.id;
    return { j1: id('J-1'), hv1: id('HV-1'), session: JSON.parse(db.meta.session) };
  };
  await expect.poll(async () => {
    const { j1, hv1, session } = await ids();
    return JSON.stringify(session) === JSON.stringify({ tabs: [j1, hv1], active: hv1 });
  }).toBe(true);

  await page.reload();
  await expect(tabBar.getByText('J-1')).toBeVisible();
  await expect(tabBar.getByText('HV-1')).toBeVisible();
  await expect(tabBar.locator('[aria-current="page"]')).toContainText('HV-1');
  await tabBar.getByText('J-1').click();
  await expect(page.locator('label').filter({ hasText: /^\s*Popis/ }).locator('textarea')).toHaveValue('Ornice upravená v testu');
  await expect(page.locator('svg.log-page').first()).toContainText('Ornice upravená v testu');
});
