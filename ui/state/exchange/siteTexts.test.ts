import { describe, expect, it } from 'vitest';
import { documentPieces, documentSiteList } from './exchangeText';
import { siteSpans, textOf } from './siteTexts';
import { newBoreholeCount } from '../siteReader';

const bytes = (text: string): Uint8Array => new TextEncoder().encode(text);

const outcome = (read: () => unknown): unknown => {
  try {
    return { value: read() };
  } catch (e) {
    return { threw: e instanceof SyntaxError ? 'SyntaxError' : (e as Error).message };
  }
};

/** The sites as a parse of the whole document gives them. */
const documentSites = (text: string): unknown[] => {
  const doc = JSON.parse(text.replace(/^\uFEFF/, '')) as unknown;
  const sites = typeof doc === 'object' && doc !== null ? (doc as { sites?: unknown }).sites : undefined;
  if (!Array.isArray(sites)) throw new Error('soubor neobsahuje žádné lokality');
  return sites;
};

describe('the sites of a document, a site at a time', () => {
  const site = { id: 's1', name: 'Obchvat „Jih“ [1], {x}', note: 'a \\"quoted\\" ] } text', boreholes: [{ id: 'b', layers: [[1, 2], {}] }] };
  // Each document reads to the same sites, or fails the same way, as when parsed whole.
  it.each([
    ['an export', [...documentPieces([site, { ...site, id: 's2' }], { options: { a: [1] }, templates: [] })].join('')],
    ['no sites', '{"sites": []}'],
    ['entries of every kind', '{ "sites" : [ 7 , "x", null, [1,[2]], {"a":"]"} ] }'],
    ['a byte order mark', '\uFEFF{"sites": [{"id": "a"}]}'],
    ['the key twice, the last counts', '{"sites": [{"id": "first"}], "app": 1, "sites": [{"id": "last"}]}'],
    ['a list, then no list under the key', '{"sites": [{"id": "a"}], "sites": 5}'],
    ['no list under the key', '{"sites": {"id": "a"}}'],
    ['an escaped key', '{"\\u0073ites": [{"id": "a"}]}'],
    ['no key', '{"app": "Stralo"}'],
    ['a list as the document', '[{"sites": []}]'],
    ['a missing comma between sites', '{"sites": [{"id": "a"} {"id": "b"}]}'],
    ['a comma after the last site', '{"sites": [{"id": "a"},]}'],
    ['brackets that do not match inside a site', '{"sites": [{"id": "a"]}]}'],
    ['a broken value beside the sites', '{"app": tru, "sites": []}'],
    ['text after the document', '{"sites": []} x'],
    ['an unclosed string in a site', '{"sites": [{"id": "a}]}'],
    ['a document cut short', '{"sites": [{"id": "a"}'],
    ['a bare word among the sites', '{"sites": [nul]}'],
  ])('%s', (_what, text) => {
    expect(outcome(() => [...documentSiteList(bytes(text)).take()])).toEqual(outcome(() => documentSites(text)));
  });

  it('finds the sites of an export without parsing it, and leaves the rest whole', () => {
    const text = [...documentPieces([site, site], { options: { x: 1 } })].join('');
    const found = siteSpans(bytes(text))!;
    expect(found.spans).toHaveLength(4);
    expect(JSON.parse(found.rest)).toEqual({ app: 'Stralo', version: 2, sites: [], options: { x: 1 } });
    expect(JSON.parse(textOf(bytes(text), found.spans[2], found.spans[3]))).toEqual(site);
  });

  // The size of an import is told from the text as a parse of each site would tell it.
  it.each([
    ['plain sites', '{"sites": [{"id": "a", "boreholes": [{}, {}]}, {"boreholes": [{"layers": [[1, 2], {"x": "]"}]}]}]}'],
    ['a site already there', '{"sites": [{"id": "old", "boreholes": [{}, {}, {}]}, {"id": "new", "boreholes": [{}]}]}'],
    ['an id with escapes', '{"sites": [{"id": "\\u006fld", "boreholes": [{}]}, {"id": "o\\"ld", "boreholes": [{}]}]}'],
    ['keys given twice', '{"sites": [{"boreholes": [{}], "id": "x", "boreholes": [{}, {}], "id": "old"}, {"id": "old", "id": "y", "boreholes": [{}]}]}'],
    ['no list of boreholes', '{"sites": [{"id": "a", "boreholes": {}}, {"id": "b", "boreholes": null}, {"id": "c"}, 7, []]}'],
    ['empty lists', '{"sites": [{"boreholes": []}, {"boreholes": [ ]}]}'],
    ['an id that is no text', '{"sites": [{"id": 5, "boreholes": [{}]}]}'],
  ])('%s: the boreholes to import are counted from the text', (_what, text) => {
    const existing = new Set(['old']);
    expect(siteSpans(bytes(text))).not.toBeNull();
    expect(documentSiteList(bytes(text)).newBoreholes(existing)).toBe(newBoreholeCount(documentSites(text), existing));
  });
});
