// @vitest-environment jsdom
import { fireEvent, screen, within } from '@testing-library/dom';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import {
  newBorehole,
  newCoreRun,
  newInSituTest,
  newSample,
  type Borehole,
  type CoreRun,
  type InSituTest,
  type Sample,
  type WaterLevel,
} from '../../records/records';
import { coreCols, remarkCols, sampleCols, testCols, waterCols, wellCols, type TableColumn } from './columns';
import RecordTable from './RecordTable.svelte';
import { mountInBody, unmountAll } from '../../testing/mount';

afterEach(unmountAll);

function boreholeState(fill: (b: Borehole) => void = () => {}): Borehole {
  const b = newBorehole('J-1');
  fill(b);
  const state = $state(b);
  return state;
}

function mountTable<R extends { id: string }>(
  get: () => R[],
  set: (rows: R[]) => void,
  cols: typeof sampleCols,
  addLabel: string,
  make: (last?: R) => R,
) {
  mountInBody(RecordTable<R>, {
    get rows() {
      return get();
    },
    set rows(v: R[]) {
      set(v);
    },
    cols,
    addLabel,
    make,
  });
}

function bodyRows(): HTMLTableRowElement[] {
  return Array.from(document.querySelectorAll('tbody tr'));
}

function type(input: HTMLElement, text: string) {
  (input as HTMLInputElement).value = text;
  fireEvent.input(input);
  flushSync();
}

describe('RecordTable', () => {
  it('heads the columns with their labels and widths and shows the empty text', () => {
    const b = boreholeState();
    mountTable<Sample>(() => b.samples, (v) => {
      b.samples = v;
    }, sampleCols, 'Přidat vzorek', newSample);
    const heads = Array.from(document.querySelectorAll('thead th'));
    expect(heads.map((h) => h.textContent)).toEqual(['Označení', 'Od [m]', 'Do [m]', 'Druh', '']);
    expect((heads[0] as HTMLElement).style.width).toBe('70px');
    expect((heads[3] as HTMLElement).style.width).toBe('');
    expect(bodyRows()).toHaveLength(1);
    expect(bodyRows()[0].textContent).toBe('Zatím nic.');
    expect(bodyRows()[0].querySelector('td')!.colSpan).toBe(5);
    expect(screen.getByRole('button', { name: '＋ Přidat vzorek' })).toBeTruthy();
  });

  it('adds rows from the factory given the last row, and nothing for an empty table', () => {
    const b = boreholeState();
    mountTable<Sample>(() => b.samples, (v) => {
      b.samples = v;
    }, sampleCols, 'Přidat vzorek', newSample);
    const add = screen.getByRole('button', { name: '＋ Přidat vzorek' });
    fireEvent.click(add);
    flushSync();
    expect(b.samples).toHaveLength(1);
    expect([b.samples[0].from, b.samples[0].to, b.samples[0].type]).toEqual([1, 1.2, 'disturbed']);
    b.samples[0].type = 'core';
    b.samples[0].to = 2.1;
    flushSync();
    fireEvent.click(add);
    flushSync();
    expect(b.samples).toHaveLength(2);
    const expected = newSample({ ...b.samples[0] });
    expect([b.samples[1].from, b.samples[1].to, b.samples[1].type]).toEqual([expected.from, expected.to, 'core']);
    expect(b.samples[1].from).toBe(3.1);
    expect(bodyRows()).toHaveLength(2);
    expect((within(bodyRows()[1]).getByLabelText('Od [m]') as HTMLInputElement).value).toBe('3,1');
    // The default end is rounded: 3,3, not the double sum 3,3000000000000003.
    expect((within(bodyRows()[1]).getByLabelText('Do [m]') as HTMLInputElement).value).toBe('3,3');
  });

  it('puts the keyboard into the first field of the row just added, its text selected', async () => {
    const b = boreholeState();
    mountTable<Sample>(() => b.samples, (v) => {
      b.samples = v;
    }, sampleCols, 'Přidat vzorek', newSample);
    const add = screen.getByRole('button', { name: '＋ Přidat vzorek' });
    for (const row of [0, 1]) {
      add.focus();
      fireEvent.click(add);
      flushSync();
      await new Promise((r) => setTimeout(r, 0));
      const first = within(bodyRows()[row]).getByLabelText(sampleCols[0].label) as HTMLInputElement;
      expect(document.activeElement).toBe(first);
      expect([first.selectionStart, first.selectionEnd]).toEqual([0, first.value.length]);
    }
  });

  it('edits each column type in place in the record', () => {
    const b = boreholeState((x) => {
      x.water.push({ id: 'w1', depth: 2.5, kind: 'struck', date: '2026-10-12' });
    });
    const list = b.water;
    mountTable<WaterLevel>(
      () => b.water,
      (v) => {
      b.water = v;
    },
      waterCols,
      'Přidat hladinu',
      () => ({ id: 'x', depth: 0, kind: 'struck', date: '' }),
    );
    const row = bodyRows()[0];
    const depth = within(row).getByLabelText('Hloubka [m]') as HTMLInputElement;
    const kind = within(row).getByLabelText('Druh') as HTMLSelectElement;
    const date = within(row).getByLabelText('Datum') as HTMLInputElement;
    expect([depth.value, kind.value, date.value]).toEqual(['2,5', 'struck', '12. 10. 2026']);
    fireEvent.focus(depth);
    type(depth, '3,75');
    kind.value = 'standing';
    fireEvent.change(kind);
    fireEvent.focus(date);
    type(date, '1. 2. 2026');
    flushSync();
    expect(b.water).toBe(list);
    expect(b.water[0]).toEqual({ id: 'w1', depth: 3.75, kind: 'standing', date: '2026-02-01' });
    fireEvent.focus(depth);
    type(depth, '');
    expect(b.water[0].depth).toBeNull();
  });

  it('writes typed text untrimmed and stores a blow count as a number', () => {
    const b = boreholeState((x) => x.tests.push({ id: 't1', depth: 1.5, kind: 'SPT', value: 0 }));
    mountTable<InSituTest>(() => b.tests, (v) => {
      b.tests = v;
    }, testCols, 'Přidat zkoušku', newInSituTest);
    const row = bodyRows()[0];
    type(within(row).getByLabelText('Zkouška'), ' DPH ');
    const value = within(row).getByLabelText('N / počet úderů');
    fireEvent.focus(value);
    type(value, '12');
    expect(b.tests[0].kind).toBe(' DPH ');
    expect(b.tests[0].value).toBe(12);
  });

  it('shows no choice for an unknown value and keeps it until an option is chosen', () => {
    const b = boreholeState((x) => x.samples.push({ id: 's1', from: 1, to: 2, type: 'bag', label: 'A' }));
    mountTable<Sample>(() => b.samples, (v) => {
      b.samples = v;
    }, sampleCols, 'Přidat vzorek', newSample);
    const select = within(bodyRows()[0]).getByLabelText('Druh') as HTMLSelectElement;
    expect(select.selectedIndex).toBe(-1);
    expect(b.samples[0].type).toBe('bag');
    select.value = 'undisturbed';
    fireEvent.change(select);
    expect(b.samples[0].type).toBe('undisturbed');
  });

  it('deletes a row at once, keeps the other rows\' editors, and shows the empty text after the last', () => {
    const b = boreholeState((x) => {
      x.coreRuns.push({ id: 'c1', from: 0, to: 1.5, recovery: 100, rqd: null });
      x.coreRuns.push({ id: 'c2', from: 1.5, to: 3, recovery: 80, rqd: 40 });
    });
    mountTable<CoreRun>(() => b.coreRuns, (v) => {
      b.coreRuns = v;
    }, coreCols, 'Přidat návrt', newCoreRun);
    const secondRqd = within(bodyRows()[1]).getByLabelText('RQD [%]');
    expect((within(bodyRows()[0]).getByLabelText('RQD [%]') as HTMLInputElement).value).toBe('');
    fireEvent.click(within(bodyRows()[0]).getByTitle('Smazat'));
    flushSync();
    expect(b.coreRuns.map((c) => c.id)).toEqual(['c2']);
    expect(bodyRows()).toHaveLength(1);
    expect(within(bodyRows()[0]).getByLabelText('RQD [%]')).toBe(secondRqd);
    fireEvent.click(within(bodyRows()[0]).getByTitle('Smazat'));
    flushSync();
    expect(b.coreRuns).toEqual([]);
    expect(bodyRows()[0].textContent).toBe('Zatím nic.');
  });
});

describe('the keyboard after a delete', () => {
  /** Two or three core runs; the ✕ of row `deleted` is pressed after the field of `column` in it had the focus. */
  async function deleteRow(count: number, deleted: number, column: string) {
    const b = boreholeState((x) => {
      for (let i = 0; i < count; i++) x.coreRuns.push({ id: `c${i}`, from: i, to: i + 1, recovery: 90 + i, rqd: 10 + i });
    });
    mountTable<CoreRun>(() => b.coreRuns, (v) => {
      b.coreRuns = v;
    }, coreCols, 'Přidat návrt', newCoreRun);
    const row = bodyRows()[deleted];
    (within(row).getByLabelText(column) as HTMLInputElement).focus();
    const button = within(row).getByTitle('Smazat');
    button.focus();
    fireEvent.click(button);
    flushSync();
    await new Promise((r) => setTimeout(r, 0));
    return document.activeElement as HTMLElement;
  }

  // [rows, row deleted, the column last in, where the keyboard goes: row and column, or the add button]
  it.each<[number, number, string, [number, string] | 'add']>([
    [3, 0, 'RQD [%]', [0, 'RQD [%]']], // the row that moved up into its place
    [3, 1, 'Od [m]', [1, 'Od [m]']],
    [3, 2, 'Výnos [%]', [1, 'Výnos [%]']], // the last went: the previous row
    [1, 0, 'RQD [%]', 'add'],
  ])('%i rows, ✕ on row %i after %s', async (count, deleted, column, expected) => {
    const focused = await deleteRow(count, deleted, column);
    if (expected === 'add') {
      expect(focused.textContent).toContain('Přidat návrt');
      return;
    }
    const [rowIndex, label] = expected;
    const field = within(bodyRows()[rowIndex]).getByLabelText(label) as HTMLInputElement;
    expect(focused).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([field.value.length, field.value.length]);
  });
});

describe('column sets', () => {
  // [key, heading, type, width, "value=label" options]
  type Row = [string, string, TableColumn['type'], string | undefined, string[]?];
  const shape = (cols: TableColumn[]): Row[] =>
    cols.map((c) => {
      const row: Row = [c.key, c.label, c.type, c.width];
      if (c.options) row.push(c.options.map((o) => `${o.value}=${o.label}`));
      return row;
    });

  it.each<[string, TableColumn[], Row[]]>([
    ['samples', sampleCols, [
      ['label', 'Označení', 'text', '70px'],
      ['from', 'Od [m]', 'number', '80px'],
      ['to', 'Do [m]', 'number', '80px'],
      ['type', 'Druh', 'select', undefined, ['disturbed=Porušený', 'undisturbed=Neporušený', 'core=Jádro', 'water=Voda']],
    ]],
    ['water', waterCols, [
      ['depth', 'Hloubka [m]', 'number', '90px'],
      ['kind', 'Druh', 'select', undefined, ['struck=Naražená hladina', 'standing=Ustálená hladina']],
      ['date', 'Datum', 'date', undefined],
    ]],
    ['tests', testCols, [
      ['depth', 'Hloubka [m]', 'number', '90px'],
      ['kind', 'Zkouška', 'text', '80px'],
      ['value', 'N / počet úderů', 'number', '90px'],
    ]],
    ['core', coreCols, [
      ['from', 'Od [m]', 'number', '90px'],
      ['to', 'Do [m]', 'number', '90px'],
      ['recovery', 'Výnos [%]', 'number', '100px'],
      ['rqd', 'RQD [%]', 'number', '100px'],
    ]],
    ['well', wellCols, [
      ['from', 'Od [m]', 'number', '90px'],
      ['to', 'Do [m]', 'number', '90px'],
      ['kind', 'Prvek', 'select', undefined, [
        'casing=Plná pažnice', 'screen=Perforace / filtr', 'gravel=Obsyp',
        'bentonite=Jílové těsnění', 'cement=Cementace', 'backfill=Zához',
      ]],
    ]],
    ['remarks', remarkCols, [
      ['depth', 'Hloubka [m]', 'number', '90px'],
      ['text', 'Poznámka', 'text', undefined],
    ]],
  ])('the %s table has its columns', (_name, cols, expected) => {
    expect(shape(cols)).toEqual(expected);
  });
});
