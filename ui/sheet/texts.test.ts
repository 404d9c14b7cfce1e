import { describe, expect, it } from 'vitest';
import { columnIds, headerFieldKeys } from './options';
import { formatLogDate, logTexts, sheetTexts } from './texts';

describe('logTexts', () => {
  it('has the same keys in both languages, covering every column and header field', () => {
    const shape = (o: object): unknown =>
      Object.fromEntries(Object.entries(o).map(([k, v]) => [k, typeof v === 'object' ? shape(v) : typeof v]));
    expect(shape(logTexts.en)).toEqual(shape(logTexts.cs));
    expect(Object.keys(logTexts.cs.columns)).toEqual([...columnIds]);
    expect(Object.keys(logTexts.cs.fields)).toEqual([...headerFieldKeys]);
    expect(Object.keys(logTexts.cs.columnUnits)).toEqual(['depth', 'elevation', 'layerBase', 'core']);
  });

  it.each([
    ['cs', 'water', 'HPV', undefined],
    ['cs', 'elevation', 'Nadm. výška', '[m n. m.]'],
    ['en', 'water', 'Water', undefined],
    ['en', 'elevation', 'Elevation', '[m]'],
    ['cs', 'tests', 'SPT (N)', undefined],
    ['en', 'tests', 'SPT (N)', undefined],
    ['cs', 'core', 'Výnos / RQD', '[%]'],
    ['en', 'consistency', 'Consistency / density', undefined],
  ] as const)('%s heads %s with %s and unit %s', (lang, column, title, unit) => {
    expect(logTexts[lang].columns[column]).toBe(title);
    expect(logTexts[lang].columnUnits[column]).toBe(unit);
  });

  it.each([
    ['cs', { title: 'GEOLOGICKÁ DOKUMENTACE VRTU', legend: 'Vysvětlivky', page: 'List', continued: 'pokračování', borehole: 'Vrt' }],
    ['en', { title: 'BOREHOLE LOG', legend: 'Legend', page: 'Sheet', continued: 'continued', borehole: 'Borehole' }],
  ] as const)('%s single texts', (lang, expected) => {
    expect(logTexts[lang]).toMatchObject(expected);
  });

  it.each([
    ['cs', 'naražená HPV', 'vzorek jádra', 'jílové těsnění', 'Kóta terénu'],
    ['en', 'water strike', 'core sample', 'bentonite seal', 'Ground level'],
  ] as const)('%s symbol and field labels', (lang, struck, core, bentonite, elevation) => {
    const t = logTexts[lang];
    expect([t.water.struck, t.sample.core, t.well.bentonite, t.fields.elevation]).toEqual([struck, core, bentonite, elevation]);
  });

  it.each([['en', 'en'], ['cs', 'cs'], ['de', 'cs'], ['', 'cs']] as const)('sheetTexts(%s) is the %s table', (lang, table) => {
    expect(sheetTexts(lang)).toBe(logTexts[table]);
  });
});

describe('formatLogDate', () => {
  it.each<[string, string | undefined, string]>([
    ['2026-10-12', 'cs', '12. 10. 2026'],
    ['2026-10-12', undefined, '12. 10. 2026'],
    ['2026-03-05', 'cs', '5. 3. 2026'],
    ['2026-10-12', 'en', '2026-10-12'],
    ['2026-03-05', 'de', '5. 3. 2026'],
    ['', 'cs', ''],
    ['2026-1-5', 'cs', '2026-1-5'],
    ['2026-02-31', 'cs', '31. 2. 2026'],
    ['2026-10-12T10:00:00Z', 'cs', '2026-10-12T10:00:00Z'],
    [' 2026-10-12', 'cs', ' 2026-10-12'],
    ['2026-10-12\n', 'cs', '2026-10-12\n'],
    ['12. 10. 2026', 'cs', '12. 10. 2026'],
    ['٢٠٢٦-١٠-١٢', 'cs', '٢٠٢٦-١٠-١٢'],
  ])('%j in %s gives %j', (date, lang, expected) => {
    expect(formatLogDate(date, lang)).toBe(expected);
  });
});
