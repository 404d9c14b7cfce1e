import { expect as baseExpect, test, type Locator, type Page } from '@playwright/test';
import { storedSites } from '../fixtures/demoStorage';

// Storage follows a quarter second after the last change: poll it often.
const expect = baseExpect.configure({ timeout: 10_000 });
const poll = { intervals: [50] };

// A field belongs to one record. For every way the record behind the form, the
// layer detail or a table row changes, a text is typed into a focused field,
// the record is switched, and then: the field shows the value of the record
// now on screen, storage holds the typed value in the record it was typed for,
// and the record now on screen keeps its own stored value.
//
// Every test starts from a fresh profile with the demonstration sites: J-1
// and J-2 of the first site are opened in tabs and J-1 is active.

type Kind = 'number' | 'date' | 'text' | 'description';
type Rec = Record<string, unknown> & { id: string };
type Borehole = Rec & { name: string } & Record<'layers' | 'water' | 'samples', Rec[]>;

const inspector = (page: Page) => page.locator('section.inspector');

interface Field {
  kind: Kind;
  /** Where the field is: the header form, the layer detail or a table row. */
  place: 'header' | 'layer' | 'water' | 'samples';
  /** The record's field it edits. */
  key: string;
  typed: string;
  stored: unknown;
  locate: (page: Page, row: number) => Locator;
}

const byLabel = (label: string | RegExp) => (page: Page) =>
  inspector(page).getByLabel(label, { exact: typeof label === 'string' ? true : undefined });
const inRow = (label: string) => (page: Page, row: number) =>
  inspector(page).locator('tbody tr').nth(row).getByLabel(label, { exact: true });

const header: Record<Kind, Field> = {
  number: { kind: 'number', place: 'header', key: 'elevation', typed: '200,5', stored: 200.5, locate: byLabel(/^Kóta terénu/) },
  date: { kind: 'date', place: 'header', key: 'dateStart', typed: '3. 10. 2026', stored: '2026-10-03', locate: byLabel('Zahájeno') },
  text: { kind: 'text', place: 'header', key: 'contractor', typed: 'Vrty Beroun', stored: 'Vrty Beroun', locate: byLabel('Zhotovitel') },
  description: { kind: 'description', place: 'header', key: 'notes', typed: 'Voda v 5 m', stored: 'Voda v 5 m', locate: byLabel('Poznámky') },
};

const layer: Record<Exclude<Kind, 'date'>, Field> = {
  number: { kind: 'number', place: 'layer', key: 'to', typed: '0,35', stored: 0.35, locate: byLabel('Báze vrstvy [m]') },
  text: { kind: 'text', place: 'layer', key: 'classification', typed: 'F3 MS', stored: 'F3 MS', locate: byLabel('Třída') },
  description: { kind: 'description', place: 'layer', key: 'description', typed: 'Hlína písčitá', stored: 'Hlína písčitá', locate: byLabel('Popis') },
};

const row: Record<Exclude<Kind, 'description'>, Field> = {
  number: { kind: 'number', place: 'water', key: 'depth', typed: '5,45', stored: 5.45, locate: inRow('Hloubka [m]') },
  date: { kind: 'date', place: 'water', key: 'date', typed: '13. 10. 2026', stored: '2026-10-13', locate: inRow('Datum') },
  text: { kind: 'text', place: 'samples', key: 'label', typed: 'Z7', stored: 'Z7', locate: inRow('Označení') },
};

const panelKey = { header: 'Alt+8', layer: 'Alt+1', water: 'Alt+3', samples: 'Alt+2' } as const;

interface Switch {
  name: string;
  /** Brings the screen to the record to type into, after the panel is shown. */
  prepare?: (page: Page) => Promise<void>;
  act: (page: Page) => Promise<void>;
  /** Table rows: the row typed into, and the row checked afterwards (-1 is the last). */
  rows?: { typed: number; after: number };
}

const openTab = (page: Page, name: string) =>
  page.getByTitle('Otevřít v záložce').filter({ hasText: name }).first().click();

const boreholeSwitches: Switch[] = [
  { name: 'Ctrl+Tab', act: (p) => p.keyboard.press('Control+Tab') },
  { name: 'Ctrl+Shift+Tab', act: (p) => p.keyboard.press('Control+Shift+Tab') },
  { name: 'Ctrl+2', act: (p) => p.keyboard.press('Control+2') },
  { name: 'Ctrl+W', act: (p) => p.keyboard.press('Control+w') },
  { name: 'Ctrl+N', act: (p) => p.keyboard.press('Control+n') },
  {
    name: 'Ctrl+Shift+T',
    prepare: async (p) => {
      await p.keyboard.press('Control+2');
      await p.keyboard.press('Control+w');
    },
    act: (p) => p.keyboard.press('Control+Shift+T'),
  },
  {
    name: 'quick search',
    act: async (p) => {
      await p.keyboard.press('Control+k');
      await p.keyboard.type('J-2');
      await p.keyboard.press('Enter');
    },
  },
  {
    name: 'the overview',
    act: async (p) => {
      await p.keyboard.press('Control+Shift+L');
      await openTab(p, 'J-2');
    },
  },
];

const selectSecondLayer = async (p: Page) => {
  await p.getByRole('listbox', { name: 'Vrstvy' }).getByRole('option').nth(1).click();
};

const layerSwitches: Switch[] = [
  { name: 'Alt+↓', act: (p) => p.keyboard.press('Alt+ArrowDown') },
  { name: 'Alt+↑', prepare: selectSecondLayer, act: (p) => p.keyboard.press('Alt+ArrowUp') },
  { name: 'Ctrl+Enter', act: (p) => p.keyboard.press('Control+Enter') },
  { name: 'Ctrl+D', act: (p) => p.keyboard.press('Control+d') },
  { name: 'a click on the sheet', act: (p) => p.locator('svg.log-page rect[data-layer-id]').nth(2).click() },
];

/** Does `act` and waits until the table shows `by` rows more (or fewer). */
async function changesRowCount(page: Page, by: number, act: () => Promise<void>): Promise<void> {
  const rows = inspector(page).locator('tbody tr');
  const count = await rows.count();
  await act();
  await expect(rows).toHaveCount(count + by);
}

const rowSwitches: Switch[] = [
  {
    name: 'adding a row',
    // Until the new row shows, the last row is the one before it.
    act: (p) => changesRowCount(p, 1, () => inspector(p).getByRole('button', { name: /^＋ Přidat/ }).click()),
    rows: { typed: 0, after: -1 }, // the new last row
  },
  {
    name: 'deleting the row above',
    act: (p) => changesRowCount(p, -1, () => inspector(p).locator('tbody tr').first().getByRole('button', { name: 'Smazat' }).click()),
    rows: { typed: 1, after: 0 },
  },
];

const cases: [Switch, Field][] = [
  ...boreholeSwitches.flatMap((s) => Object.values(header).map((f): [Switch, Field] => [s, f])),
  // The layer detail and the table rows follow the borehole too.
  ...[layer.number, layer.description, row.number, row.date].map((f): [Switch, Field] => [boreholeSwitches[0], f]),
  ...layerSwitches.flatMap((s) => Object.values(layer).map((f): [Switch, Field] => [s, f])),
  ...rowSwitches.flatMap((s) => Object.values(row).map((f): [Switch, Field] => [s, f])),
];

/** What a field shows for a stored value. */
function shown(kind: Kind, value: unknown): string {
  if (value === null || value === undefined) return '';
  if (kind === 'number') return String(value).replace('.', ',');
  const iso = kind === 'date' ? /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(value)) : null;
  return iso ? `${Number(iso[3])}. ${Number(iso[2])}. ${iso[1]}` : String(value);
}

const boreholes = async (page: Page) => (await storedSites(page)).flatMap((s) => s.boreholes as Borehole[]);

/** The stored record behind the field on screen now, or undefined while it is not stored yet. */
async function recordOnScreen(page: Page, field: Field, rowIndex: number): Promise<Rec | undefined> {
  const name = (await inspector(page).locator('.head span.small').textContent())?.trim();
  const borehole = (await boreholes(page)).find((b) => b.name === name);
  if (!borehole || field.place === 'header') return borehole;
  if (field.place === 'layer') {
    const heading = await inspector(page).getByText(/^Vrstva \d+$/).textContent();
    return borehole.layers[Number(heading!.slice('Vrstva '.length)) - 1];
  }
  // The row's own record, once storage has it: storage may still hold the list as it was.
  const rows = inspector(page).locator('tbody tr');
  const index = rowIndex < 0 ? (await rows.count()) + rowIndex : rowIndex;
  const id = await rows.nth(index).getAttribute('data-row');
  return borehole[field.place].find((r) => r.id === id);
}

function find(all: Borehole[], id: string): Rec | undefined {
  for (const b of all) {
    if (b.id === id) return b;
    for (const r of [...b.layers, ...b.water, ...b.samples]) if (r.id === id) return r;
  }
  return undefined;
}

for (const [sw, field] of cases) {
  test(`${sw.name}: a ${field.kind} field of the ${field.place} shows the record on screen, and the typed text stays in its record`, async ({
    page,
  }) => {
    await page.goto('./');
    await page.getByRole('button', { name: 'Otevřít všechny vrty v záložkách' }).click();
    await expect(page.locator('svg.log-page').first()).toBeVisible();
    await expect.poll(async () => (await boreholes(page)).length, poll).toBe(3);
    await page.keyboard.press(panelKey[field.place]);
    await sw.prepare?.(page);

    const rows = sw.rows ?? { typed: 0, after: 0 };
    const before = await boreholes(page);
    const typedFor = await recordOnScreen(page, field, rows.typed);
    expect(typedFor).toBeDefined();

    const input = field.locate(page, rows.typed);
    await input.focus();
    await page.keyboard.press('Control+a');
    await page.keyboard.type(field.typed);
    await expect(input).toHaveValue(field.typed);
    await sw.act(page);

    // The typed value is stored in the record it was typed for.
    await expect.poll(async () => find(await boreholes(page), typedFor!.id)?.[field.key], poll).toEqual(field.stored);

    // The field shows the value of the record now on screen … (asked of
    // storage again each time: right after a layer is inserted, storage may
    // still hold the list as it was, with another layer at that place).
    let onScreen: Rec | undefined;
    await expect
      .poll(async () => {
        onScreen = await recordOnScreen(page, field, rows.after);
        if (!onScreen) return undefined;
        return (await field.locate(page, rows.after).inputValue()) === shown(field.kind, onScreen[field.key]);
      }, poll)
      .toBe(true);

    // … and that record, when it is another one that existed before, keeps its value.
    const earlier = onScreen!.id !== typedFor!.id ? find(before, onScreen!.id) : undefined;
    if (earlier) {
      await page.waitForTimeout(400); // a quarter second for a pass that would write stale text
      expect(find(await boreholes(page), onScreen!.id)?.[field.key]).toEqual(earlier[field.key]);
    }
  });
}
