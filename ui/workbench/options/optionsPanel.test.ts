import { describe, expect, it } from 'vitest';
import { defaultOptions, type OutputOptions } from '../../sheet/options';
import { movedColumns, remainingWidth, remainingWidthHint, templateNameRefusal } from './optionsPanel';

function options(change: (o: OutputOptions) => void = () => {}): OutputOptions {
  const o = defaultOptions();
  change(o);
  return o;
}

const on = (...ids: string[]) => (o: OutputOptions) => {
  for (const c of o.columns) if (ids.includes(c.id)) c.on = true;
};

describe('remainingWidth', () => {
  it.each([
    ['the defaults on A4 portrait', options(), 89],
    ['A3 portrait', options((o) => (o.paper = 'A3')), 176],
    ['A4 landscape', options((o) => (o.orientation = 'landscape')), 176],
    ['tests, core, well and remarks on as well', options(on('tests', 'core', 'well', 'remarks')), 17],
    ['a margin of 0', options((o) => (o.margin = 0)), 109],
    ['a fractional width', options((o) => (o.columns[0].width = 11.6)), 88],
    ['the description off (still excluded)', options((o) => (o.columns[5].on = false)), 89],
    ['every column on with a wide margin', options((o) => {
      o.margin = 30;
      for (const c of o.columns) c.on = true;
    }), -46],
  ])('under %s', (_name, o, n) => {
    expect(remainingWidth(o)).toBe(n);
  });
});

describe('remainingWidthHint', () => {
  it.each([
    [89, 'Zaškrtněte, co se zobrazí, šířky v mm, pořadí šipkami. Na popis zbývá 89 mm.'],
    [30, 'Zaškrtněte, co se zobrazí, šířky v mm, pořadí šipkami. Na popis zbývá 30 mm.'],
    [29, 'Zaškrtněte, co se zobrazí, šířky v mm, pořadí šipkami. Na popis zbývá 29 mm – málo, ostatní sloupce se zúží.'],
    [-4, 'Zaškrtněte, co se zobrazí, šířky v mm, pořadí šipkami. Na popis zbývá -4 mm – málo, ostatní sloupce se zúží.'],
  ])('for %i mm reads %j', (n, text) => {
    expect(remainingWidthHint(n)).toBe(text);
  });
});

describe('movedColumns', () => {
  const cols = defaultOptions().columns;
  const ids = (list: { id: string }[] | null) => list?.map((c) => c.id).slice(0, 4) ?? null;
  it.each([
    [1, -1, ['elevation', 'depth', 'layerBase', 'lithology']],
    [0, 1, ['elevation', 'depth', 'layerBase', 'lithology']],
    [2, 1, ['depth', 'elevation', 'lithology', 'layerBase']],
    [0, -1, null],
    [cols.length - 1, 1, null],
  ] as const)('moves row %i by %i', (i, d, expected) => {
    expect(ids(movedColumns(cols, i, d))).toEqual(expected);
  });

  it('leaves the given list unchanged', () => {
    const before = cols.map((c) => c.id);
    movedColumns(cols, 3, 1);
    expect(cols.map((c) => c.id)).toEqual(before);
  });
});

describe('templateNameRefusal', () => {
  it.each([
    ['Skalní jádro', true],
    ['  Geotechnika s SPT ', true],
    ['skalní jádro', false], // names compare exactly, as the template lists do
    ['Moje', false], // a user template is replaced, not refused
    ['', false],
  ])('%j is refused: %s', (name, refused) => {
    expect(templateNameRefusal(name) !== '').toBe(refused);
  });
});
