// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import { newBorehole, newSite, type Site } from '../../records/records';
import { lithologyOf } from '../../sheet/lithology/lithology';
import { fakeStorage } from '../../state/storage/fakeStorage';
import { Store } from '../../state/store.svelte';
import { paletteItems, type PaletteItem } from './palette';

vi.mock('../../state/storage/storage', () => ({ storage: null, isWebDemo: true }));

function site(id: string, code: string, name: string, locality: string, holes: [string, string][]): Site {
  const s = { ...newSite(name), id, code, locality };
  s.boreholes = holes.map(([hid, hname]) => ({ ...newBorehole(hname), id: hid }));
  return s;
}

function storeWith(sites: Site[], tabs: string[] = [], active: string | null = null): Store {
  const s = new Store(fakeStorage(), { start: false });
  s.sites = sites;
  s.tabs = tabs;
  s.active = active;
  return s;
}

function fixture(): Site[] {
  const a = site('A', '2026-052', 'Bytový dům Libeň', 'Praha 9 – Libeň', [['a1', 'J-1'], ['a2', 'J-2']]);
  const b = site('B', '2026-033', 'Skládka Kladno', 'Kladno', [['b1', 'HV-1'], ['b2', 'J-1']]);
  const c = site('C', '', 'Most Bečva', 'Bečva', [['c1', 'J-1']]);
  a.boreholes[0].purpose = 'Inženýrskogeologický průzkum';
  a.boreholes[0].layers = [
    { id: 'L1', to: 1.5, lithology: 'FILL', description: 'Navážka', classification: 'Y', consistency: '', weathering: '', stratigraphy: 'Antropogen' },
    { id: 'L2', to: 4, lithology: 'SAGR', description: 'Štěrk písčitý, šedý, valouny do 5 cm.', classification: 'G3', consistency: '', weathering: '', stratigraphy: 'Kvartér' },
  ];
  b.boreholes[0].layers = [
    { id: 'L3', to: null, lithology: 'CL', description: 'Jíl', classification: '', consistency: '', weathering: '', stratigraphy: '' },
    { id: 'L4', to: 3, lithology: 'SAGR', description: 'Štěrk šedý', classification: '', consistency: '', weathering: '', stratigraphy: '' },
  ];
  return [a, b, c];
}

const summary = (items: PaletteItem[]) => items.map((i) => `${i.group}|${i.title}|${i.right ?? ''}`);

describe('palette results', () => {
  it('an empty query lists the tabs, the first sites and every command', () => {
    const s = storeWith(fixture(), ['a1', 'gone', 'b1'], 'b1');
    expect(summary(paletteItems(s))).toEqual([
      'Otevřené záložky|J-1|',
      'Otevřené záložky|HV-1|aktivní',
      'Lokality|Bytový dům Libeň|2 vrtů ›',
      'Lokality|Skládka Kladno|2 vrtů ›',
      'Lokality|Most Bečva|1 vrtů ›',
      'Příkazy|Nový vrt v lokalitě 2026-033|',
      'Příkazy|Přehled lokalit|',
      'Příkazy|Nová lokalita|',
      'Příkazy|Klávesové zkratky|',
    ]);
    const items = paletteItems(s);
    expect(items[0]).toMatchObject({ key: 'ta1', kind: 'tab', meta: '2026-052 · Bytový dům Libeň' });
    expect(items[2]).toMatchObject({ key: 'sA', kind: 'site', meta: '2026-052 · Praha 9 – Libeň' });
    expect(items[4].meta).toBe('Bečva');
  });

  it('layers match on description, stratigraphy and classification without accents, every token', () => {
    const s = storeWith(fixture());
    s.paletteQuery = '  sterk SEDY ';
    const layers = paletteItems(s).filter((i) => i.kind === 'layer');
    expect(layers.map((i) => [i.key, i.title, i.meta, i.right, i.swatch])).toEqual([
      ['lL2', 'J-1  1,50–4,00 m', 'Štěrk písčitý, šedý, valouny do 5 cm.', '2026-052', lithologyOf('SAGR').color],
      // The layer above has no base: its top shows as 0,00.
      ['lL4', 'HV-1  0,00–3,00 m', 'Štěrk šedý', '2026-033', lithologyOf('SAGR').color],
    ]);
    s.paletteQuery = 'kvarter g3';
    expect(paletteItems(s).filter((i) => i.kind === 'layer').map((i) => i.key)).toEqual(['lL2']);
    s.paletteQuery = 'libeň štěrk'; // site texts do not count for layers
    expect(paletteItems(s).filter((i) => i.kind === 'layer')).toEqual([]);
  });

  it('site and borehole texts are searched together', () => {
    const s = storeWith(fixture(), ['a1']);
    s.paletteQuery = '052 j-1';
    const holes = paletteItems(s).filter((i) => i.kind === 'hole');
    expect(holes.map((i) => [i.group, i.key, i.meta, i.right])).toEqual([
      ['Vrty', 'ha1', '2026-052 · Bytový dům Libeň · Inženýrskogeologický průzkum', '4,00 m · přepnout'],
    ]);
    // Name and purpose in any order; a token does not run from one into the other.
    s.paletteQuery = 'PRŮZKUM j-1';
    expect(paletteItems(s).filter((i) => i.kind === 'hole').map((i) => i.key)).toEqual(['ha1']);
    s.paletteQuery = 'j-1inzenyrsko';
    expect(paletteItems(s).filter((i) => i.kind === 'hole')).toEqual([]);
    s.paletteQuery = 'liben';
    expect(summary(paletteItems(s))).toEqual([
      'Lokality|Bytový dům Libeň|2 vrtů ›',
      'Vrty|J-1|4,00 m · přepnout',
      'Vrty|J-2|0,00 m · otevřít',
    ]);
  });

  it('a query equal to a site code lists all its boreholes and no sites or layers', () => {
    const s = storeWith(fixture());
    s.paletteQuery = '2026-033';
    expect(summary(paletteItems(s))).toEqual([
      'Vrty lokality 2026-033|HV-1|3,00 m · otevřít',
      'Vrty lokality 2026-033|J-1|0,00 m · otevřít',
    ]);
    s.paletteQuery = 'MOST BECVA'; // a site without code: its name, accents ignored
    expect(summary(paletteItems(s))).toEqual(['Vrty lokality Most Bečva|J-1|0,00 m · otevřít']);
  });

  it('two sites sharing a code: the first in list order decides', () => {
    const sites = fixture();
    sites[2].code = '2026-033';
    const s = storeWith(sites);
    s.paletteQuery = '2026-033';
    expect(paletteItems(s).map((i) => i.key)).toEqual(['hb1', 'hb2']);
  });

  it('limits sites to 8 (empty query) or 12, boreholes to 30 and layers to 10', () => {
    const many = Array.from({ length: 20 }, (_, i) =>
      site(`S${i}`, `X${i}`, `Lokalita ${i}`, 'Obec', i === 0 ? Array.from({ length: 35 }, (_, j) => [`h${j}`, `V-${j}`] as [string, string]) : []),
    );
    many[0].boreholes.forEach((b) => {
      b.layers = [{ id: `${b.id}L`, to: 1, lithology: 'CL', description: 'jíl', classification: '', consistency: '', weathering: '', stratigraphy: '' }];
    });
    const s = storeWith(many);
    expect(paletteItems(s).filter((i) => i.kind === 'site')).toHaveLength(8);
    s.paletteQuery = 'lokalita';
    expect(paletteItems(s).filter((i) => i.kind === 'site')).toHaveLength(12);
    s.paletteQuery = 'v-';
    expect(paletteItems(s).filter((i) => i.kind === 'hole')).toHaveLength(30);
    s.paletteQuery = 'jil';
    const layers = paletteItems(s).filter((i) => i.kind === 'layer');
    expect(layers.map((i) => i.key)).toEqual(Array.from({ length: 10 }, (_, j) => `lh${j}L`));
  });

  it('commands match by their folded title; the new-borehole command needs an active borehole', () => {
    const s = storeWith(fixture());
    s.paletteQuery = 'prehled';
    expect(summary(paletteItems(s))).toEqual(['Příkazy|Přehled lokalit|']);
    s.paletteQuery = 'novy vrt';
    expect(paletteItems(s)).toEqual([]);
    s.tabs = ['c1'];
    s.active = 'c1';
    expect(summary(paletteItems(s))).toEqual(['Příkazy|Nový vrt v lokalitě Most Bečva|']);
  });
});

describe('palette actions', () => {
  it('a site entry replaces the query and keeps the palette open', () => {
    const s = storeWith(fixture());
    s.openPalette('kladno');
    paletteItems(s).find((i) => i.kind === 'site')!.run();
    expect([s.paletteQuery, s.palette]).toEqual(['2026-033', true]);
  });

  it('a layer entry opens its borehole on the layer editor with the layer selected', () => {
    const s = storeWith(fixture());
    s.panel = 'samples';
    s.openPalette('sterk sedy');
    paletteItems(s).find((i) => i.key === 'lL4')!.run();
    expect([s.active, s.tabs, s.panel, s.selectedLayer.b1, s.palette]).toEqual(['b1', ['b1'], 'layers', 1, false]);
  });

  it('the new-borehole command appends to the active site and opens it', () => {
    const s = storeWith(fixture(), ['a1'], 'a1');
    s.openPalette('');
    paletteItems(s).find((i) => i.title.startsWith('Nový vrt'))!.run();
    const site = s.sites[0];
    expect(site.boreholes.map((b) => b.name)).toEqual(['J-1', 'J-2', 'J-3']);
    expect([s.active, s.tabs.length, s.palette]).toEqual([site.boreholes[2].id, 2, false]);
  });

  it('the overview, new-site and shortcut commands close the palette first', () => {
    const s = storeWith(fixture(), ['a1', 'b1'], 'b1');
    s.openPalette('');
    paletteItems(s).find((i) => i.title === 'Nová lokalita')!.run();
    expect([s.palette, s.tabs, s.active, s.sites[0].name, s.startSiteId]).toEqual([false, [], null, 'Nová lokalita', s.sites[0].id]);
    s.openPalette('');
    paletteItems(s).find((i) => i.title === 'Klávesové zkratky')!.run();
    expect([s.palette, s.shortcuts]).toEqual([false, true]);
  });
});

describe('palette reads of boreholes', () => {
  it('searches a borehole never opened in its loaded data, without observing it, and an opened one as edited', () => {
    const parsed = fixture();
    const s = storeWith(JSON.parse(JSON.stringify(parsed)));
    s.rememberSaved(s.sites, parsed);
    s.paletteQuery = 'sterk';
    let runs = 0;
    const stop = $effect.root(() => {
      $effect(() => {
        paletteItems(s);
        runs++;
      });
    });
    flushSync();
    expect(runs).toBe(1);
    // A closed borehole's live fields are not what the search reads or watches.
    s.sites[0].boreholes[0].layers[1].description = 'Jíl';
    flushSync();
    expect(runs).toBe(1);
    stop();
    expect(paletteItems(s).filter((i) => i.kind === 'layer').map((i) => i.key)).toEqual(['lL2', 'lL4']);

    // Opened, the borehole is searched as edited.
    s.open('a1');
    s.sites[0].boreholes[0].layers[1].description = 'Jíl';
    s.paletteQuery = 'sterk';
    expect(paletteItems(s).filter((i) => i.kind === 'layer').map((i) => i.key)).toEqual(['lL4']);
    s.paletteQuery = 'jil';
    expect(paletteItems(s).filter((i) => i.kind === 'layer').map((i) => i.key)).toEqual(['lL2', 'lL3']);
  });
});

describe('palette results from kept texts', () => {
  it('closed boreholes (searched in their kept texts) give the entries that the same boreholes give open', () => {
    const parsed = fixture();
    parsed[1].boreholes[1].purpose = 'Průzkum ΟΔΟΣ';
    const closed = storeWith(JSON.parse(JSON.stringify(parsed)));
    closed.rememberSaved(closed.sites, parsed);
    const open = storeWith(JSON.parse(JSON.stringify(parsed)));
    const many = Array.from({ length: 33 }, () => 'j').join(' ');
    const queries = ['j-1', 'J-1 průzkum', 'pruzkum j', 'kladno průzkum', 'οδος', 'οδοσ', 'j-1inzenyrsko', 'sterk', 'sterk sedy', 'sted', 'g3 kvarter', many, `${many} pruzkum`, `${many} zlato`];
    // Twice over, so that texts tested in one query are answered again in a later one.
    for (const query of [...queries, ...queries]) {
      closed.paletteQuery = open.paletteQuery = query;
      expect(paletteItems(closed).map((i) => i.key), query).toEqual(paletteItems(open).map((i) => i.key));
    }
    closed.paletteQuery = 'průzkum';
    expect(paletteItems(closed).filter((i) => i.kind === 'hole').map((i) => i.key)).toEqual(['ha1', 'hb2']);
  });
});
