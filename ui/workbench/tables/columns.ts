// Column sets of the six record tables of the workbench.

export interface TableOption {
  /** The text stored in the record. */
  value: string;
  /** The text shown. */
  label: string;
}

export interface TableColumn {
  /** Name of the record field the column edits. */
  key: string;
  label: string;
  type: 'text' | 'number' | 'select' | 'date';
  /** CSS width such as "70px"; a column without one takes the rest. */
  width?: string;
  options?: TableOption[];
}

export const sampleCols: TableColumn[] = [
  { key: 'label', label: 'Označení', type: 'text', width: '70px' },
  { key: 'from', label: 'Od [m]', type: 'number', width: '80px' },
  { key: 'to', label: 'Do [m]', type: 'number', width: '80px' },
  {
    key: 'type',
    label: 'Druh',
    type: 'select',
    options: [
      { value: 'disturbed', label: 'Porušený' },
      { value: 'undisturbed', label: 'Neporušený' },
      { value: 'core', label: 'Jádro' },
      { value: 'water', label: 'Voda' },
    ],
  },
];

export const waterCols: TableColumn[] = [
  { key: 'depth', label: 'Hloubka [m]', type: 'number', width: '90px' },
  {
    key: 'kind',
    label: 'Druh',
    type: 'select',
    options: [
      { value: 'struck', label: 'Naražená hladina' },
      { value: 'standing', label: 'Ustálená hladina' },
    ],
  },
  { key: 'date', label: 'Datum', type: 'date' },
];

export const testCols: TableColumn[] = [
  { key: 'depth', label: 'Hloubka [m]', type: 'number', width: '90px' },
  { key: 'kind', label: 'Zkouška', type: 'text', width: '80px' },
  { key: 'value', label: 'N / počet úderů', type: 'number', width: '90px' },
];

export const coreCols: TableColumn[] = [
  { key: 'from', label: 'Od [m]', type: 'number', width: '90px' },
  { key: 'to', label: 'Do [m]', type: 'number', width: '90px' },
  { key: 'recovery', label: 'Výnos [%]', type: 'number', width: '100px' },
  { key: 'rqd', label: 'RQD [%]', type: 'number', width: '100px' },
];

export const wellCols: TableColumn[] = [
  { key: 'from', label: 'Od [m]', type: 'number', width: '90px' },
  { key: 'to', label: 'Do [m]', type: 'number', width: '90px' },
  {
    key: 'kind',
    label: 'Prvek',
    type: 'select',
    options: [
      { value: 'casing', label: 'Plná pažnice' },
      { value: 'screen', label: 'Perforace / filtr' },
      { value: 'gravel', label: 'Obsyp' },
      { value: 'bentonite', label: 'Jílové těsnění' },
      { value: 'cement', label: 'Cementace' },
      { value: 'backfill', label: 'Zához' },
    ],
  },
];

export const remarkCols: TableColumn[] = [
  { key: 'depth', label: 'Hloubka [m]', type: 'number', width: '90px' },
  { key: 'text', label: 'Poznámka', type: 'text' },
];
