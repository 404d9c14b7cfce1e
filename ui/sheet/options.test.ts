import { describe, expect, it } from 'vitest';
import {
  builtInTemplates,
  columnDefaultWidths,
  columnIds,
  defaultOptions,
  headerFieldFlags,
  headerFieldKeys,
  isColumnId,
  makeColumns,
  normalizeOptions,
  type OutputOptions,
} from './options';

const clone = <T>(v: T): T => JSON.parse(JSON.stringify(v)) as T;
const onIds = (o: OutputOptions) => o.columns.filter((c) => c.on).map((c) => c.id);
const shownFields = (o: OutputOptions) =>
  Object.entries(o.header.fields).filter(([, v]) => v).map(([k]) => k);

describe('column catalogue', () => {
  it('lists fifteen columns in catalogue order with their widths', () => {
    expect(Object.entries(columnDefaultWidths)).toEqual([
      ['depth', 11], ['elevation', 12], ['layerBase', 13], ['lithology', 16], ['classification', 12],
      ['description', 0], ['consistency', 14], ['weathering', 9], ['stratigraphy', 16], ['samples', 13],
      ['water', 8], ['tests', 20], ['core', 16], ['well', 14], ['remarks', 22],
    ]);
    expect(Object.keys(columnDefaultWidths)).toEqual([...columnIds]);
  });

  it('makeColumns keeps catalogue order whatever the order given', () => {
    const cols = makeColumns(['water', 'depth', 'nonsense']);
    expect(cols.map((c) => c.id)).toEqual([...columnIds]);
    expect(cols.filter((c) => c.on).map((c) => c.id)).toEqual(['depth', 'water']);
    expect(cols.every((c) => c.width === columnDefaultWidths[c.id])).toBe(true);
    expect(Object.keys(cols[0])).toEqual(['id', 'on', 'width']);
  });

  it.each([['depth', true], ['remarks', true], ['toString', false], ['', false], [undefined, false]])(
    'isColumnId(%s) is %s',
    (id, expected) => expect(isColumnId(id)).toBe(expected),
  );
});

describe('headerFieldFlags', () => {
  it.each([true, false])('sets all sixteen keys to %s in order', (value) => {
    const f = headerFieldFlags(value);
    expect(Object.keys(f)).toEqual([
      'project', 'client', 'locality', 'purpose', 'coordinates', 'elevation', 'dates', 'method',
      'diameter', 'inclination', 'depth', 'contractor', 'driller', 'loggedBy', 'checkedBy', 'scale',
    ]);
    expect(Object.values(f).every((v) => v === value)).toBe(true);
  });
});

describe('defaultOptions', () => {
  it('holds the defaults in key order', () => {
    const o = defaultOptions();
    expect(Object.keys(o)).toEqual([
      'lang', 'paper', 'orientation', 'scale', 'margin', 'fontSize', 'fontFamily', 'colorMode', 'columns',
      'header', 'depthTicks', 'gridLines', 'boundaryLines', 'boundaryDepth', 'boundaryElevation',
      'descriptionLeaders', 'testsMax', 'coreShowRqd', 'legend', 'legendSymbols', 'footer',
    ]);
    expect(o).toMatchObject({
      lang: 'cs', paper: 'A4', orientation: 'portrait', scale: 100, margin: 10, fontSize: 2.5,
      fontFamily: 'sans', colorMode: 'color', depthTicks: 0, gridLines: false, boundaryLines: 'full',
      boundaryDepth: true, boundaryElevation: false, descriptionLeaders: true, testsMax: 50,
      coreShowRqd: true, legend: 'page', legendSymbols: true,
    });
    expect(Object.keys(o.header)).toEqual(['show', 'company', 'title', 'fields']);
    expect(o.header).toMatchObject({ show: true, company: 'Zemvik s.r.o.', title: '' });
    expect(Object.keys(o.header.fields)).toEqual([...headerFieldKeys]);
    expect(shownFields(o)).toEqual(headerFieldKeys.filter((k) => k !== 'inclination' && k !== 'contractor'));
    expect(o.footer).toEqual({ note: '', pageNumbers: true, printDate: true, signatures: true });
    expect(Object.keys(o.footer)).toEqual(['note', 'pageNumbers', 'printDate', 'signatures']);
    expect(onIds(o)).toEqual([
      'depth', 'elevation', 'layerBase', 'lithology', 'classification', 'description', 'stratigraphy', 'samples', 'water',
    ]);
    expect(o.columns).toHaveLength(15);
  });

  it('returns a fresh value on every call', () => {
    const a = defaultOptions();
    a.columns[0].on = false;
    a.header.fields.project = false;
    a.footer.note = 'x';
    expect(defaultOptions()).toEqual(normalizeOptions({}));
    expect(defaultOptions().columns[0].on).toBe(true);
    expect(defaultOptions().header.fields.project).toBe(true);
  });
});

describe('builtInTemplates', () => {
  it('gives five named built-in templates with their changes', () => {
    const t = builtInTemplates();
    expect(t.map((x) => x.name)).toEqual([
      'Inženýrská geologie (IG)', 'Skalní jádro', 'Geotechnika s SPT', 'Hydrogeologický vrt (HG)', 'Jednoduchý (grafika + popis)',
    ]);
    expect(t.every((x) => x.builtIn === true && Object.keys(x).join() === 'name,builtIn,options')).toBe(true);
    const [ig, rock, spt, hg, simple] = t.map((x) => x.options);
    expect(ig).toEqual(defaultOptions());
    expect(onIds(rock)).toEqual(['depth', 'elevation', 'layerBase', 'lithology', 'description', 'weathering', 'samples', 'water', 'core']);
    expect(rock.scale).toBe(50);
    expect(onIds(spt)).toEqual(['depth', 'layerBase', 'lithology', 'classification', 'description', 'consistency', 'samples', 'water', 'tests']);
    expect(spt.scale).toBe(100);
    expect(onIds(hg)).toEqual(['depth', 'elevation', 'layerBase', 'lithology', 'description', 'stratigraphy', 'water', 'well']);
    expect(hg.legend).toBe('last');
    expect(onIds(simple)).toEqual(['depth', 'lithology', 'description']);
    expect(Object.keys(simple.header.fields)).toEqual([...headerFieldKeys]);
    expect(shownFields(simple)).toEqual(['project', 'coordinates', 'elevation', 'dates', 'depth']);
    expect(simple.legend).toBe('none');
    expect(simple.footer).toEqual({ note: '', pageNumbers: true, printDate: true, signatures: false });
    for (const o of t.map((x) => x.options)) expect(o.columns.map((c) => c.id)).toEqual([...columnIds]);
  });

  it('returns equal but separate values on every call', () => {
    const a = builtInTemplates();
    const b = builtInTemplates();
    expect(a).toEqual(b);
    a[1].options.columns[0].on = false;
    a[4].options.header.fields.client = true;
    a[4].options.footer.signatures = true;
    a[0].options.header.company = 'Jiná firma';
    expect(builtInTemplates()).toEqual(b);
    expect(b[1].options.columns[0].on).toBe(true);
    expect(defaultOptions().header.company).toBe('Zemvik s.r.o.');
    // the templates share nothing with each other either
    expect(a[0].options.header).not.toBe(a[1].options.header);
    expect(a[0].options.footer).not.toBe(a[1].options.footer);
  });
});

describe('normalizeOptions', () => {
  it.each([
    ['an empty record', {}],
    ['null', null],
    ['a non-object', 'text'],
    ['null header, fields, footer and columns', { header: null, footer: null, columns: null }],
    ['a header whose fields are null', { header: { fields: null } }],
  ])('of %s equals the defaults', (_name, stored) => {
    const o = normalizeOptions(stored);
    expect(o).toEqual(defaultOptions());
    expect(Object.keys(o)).toEqual(Object.keys(defaultOptions()));
  });

  it('lets stored values win, unvalidated, and keeps keys the defaults lack after them', () => {
    const o = normalizeOptions({ future: { a: 1 }, scale: 0, lang: 'en', testsMax: 'bad' });
    expect(o.scale).toBe(0);
    expect(o.lang).toBe('en');
    expect((o as unknown as Record<string, unknown>).testsMax).toBe('bad');
    expect((o as unknown as Record<string, unknown>).future).toEqual({ a: 1 });
    const keys = Object.keys(o);
    expect(keys.slice(0, 21)).toEqual(Object.keys(defaultOptions()));
    expect(keys[21]).toBe('future');
    // and survives a save and a load
    expect(JSON.parse(JSON.stringify(normalizeOptions(clone(o)))).future).toEqual({ a: 1 });
  });

  it('appends the missing catalogue columns off after the stored ones', () => {
    const o = normalizeOptions({ columns: [{ id: 'description', on: true, width: 0 }] });
    expect(o.columns.map((c) => c.id)).toEqual(['description', ...columnIds.filter((id) => id !== 'description')]);
    expect(o.columns[0].on).toBe(true);
    expect(o.columns.slice(1).every((c) => !c.on && c.width === columnDefaultWidths[c.id])).toBe(true);
  });

  it('keeps stored order, flags and widths, and entries outside the catalogue', () => {
    const stored = [
      { id: 'water', on: true, width: 30 },
      { id: 'depth', on: false, width: 5 },
      { id: 'gamma', on: true, width: 10 },
      { id: 'water', on: false, width: 8 },
    ];
    const o = normalizeOptions({ columns: clone(stored) });
    expect(o.columns.slice(0, 4)).toEqual(stored);
    expect(o.columns).toHaveLength(4 + 13);
  });

  it('merges the header key by key and its fields key by key', () => {
    const a = normalizeOptions({ header: { show: false } });
    expect(a.header).toEqual({ ...defaultOptions().header, show: false });
    const b = normalizeOptions({ header: { fields: { scale: false, extra: true } } });
    expect(Object.keys(b.header.fields)).toEqual([...headerFieldKeys, 'extra']);
    expect(b.header.fields).toEqual({ ...defaultOptions().header.fields, scale: false, extra: true });
    expect(b.header.company).toBe('Zemvik s.r.o.');
    const c = normalizeOptions({ header: { company: 'GeoTest a.s.', extra: 1 } });
    expect(Object.keys(c.header)).toEqual(['show', 'company', 'title', 'fields', 'extra']);
  });

  it('shows header fields in the default order whatever order they were stored in', () => {
    const fields = Object.fromEntries([...headerFieldKeys].reverse().map((k) => [k, k === 'client']));
    const o = normalizeOptions({ header: { fields } });
    expect(Object.keys(o.header.fields)).toEqual([...headerFieldKeys]);
    expect(shownFields(o)).toEqual(['client']);
  });

  it.each([
    ['missing', {}, { note: '', pageNumbers: true, printDate: true, signatures: true }],
    ['only a note', { footer: { note: 'Pozn.' } }, { note: 'Pozn.', pageNumbers: true, printDate: true, signatures: true }],
    ['flags off', { footer: { printDate: false, signatures: false } }, { note: '', pageNumbers: true, printDate: false, signatures: false }],
  ])('merges a footer that is %s', (_name, stored, expected) => {
    expect(normalizeOptions(stored).footer).toEqual(expected);
  });

  it('applying the first template resets everything, company and footer note included', () => {
    const changed = normalizeOptions({ header: { company: 'Jiná' }, footer: { note: 'x' }, scale: 0, colorMode: 'bw' });
    expect(changed.header.company).toBe('Jiná');
    const applied = normalizeOptions(clone(builtInTemplates()[0].options));
    expect(applied).toEqual(defaultOptions());
  });

  it('round-trips every built-in template unchanged', () => {
    for (const t of builtInTemplates()) expect(normalizeOptions(clone(t.options))).toEqual(t.options);
  });
});
