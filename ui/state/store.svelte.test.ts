// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import { newBorehole, newSite, type Site } from '../records/records';
import { builtInTemplates, defaultOptions } from '../sheet/options';
import { fakeStorage } from './storage/fakeStorage';
import { panelList, Store } from './store.svelte';

// Every store here gets its own fake adapter; the page's adapter is not needed.
vi.mock('./storage/storage', () => ({ storage: null, isWebDemo: true }));

/** Sites A (A1–A3), B (B1, B2) and C (C1); borehole ids equal their names. */
function fixture(): Site[] {
  const site = (name: string, boreholes: string[]): Site => {
    const s = newSite(name);
    s.id = name;
    s.boreholes = boreholes.map((b) => ({ ...newBorehole(b), id: b }));
    return s;
  };
  return [site('A', ['A1', 'A2', 'A3']), site('B', ['B1', 'B2']), site('C', ['C1'])];
}

function storeWith(tabs: string[] = [], active: string | null = null): Store {
  const store = new Store(fakeStorage(), { start: false });
  store.sites = fixture();
  store.tabs = tabs;
  store.active = active;
  return store;
}

describe('store fields', () => {
  it('starts with the documented initial values', () => {
    const store = new Store(fakeStorage(), { start: false });
    expect(store.sites).toEqual([]);
    expect(store.options).toEqual(builtInTemplates()[0].options);
    expect(store.templates).toEqual([]);
    expect([store.tabs, store.active, store.lastClosed, store.closedLast, store.startSiteId]).toEqual([[], null, null, false, null]);
    expect([store.panel, store.selectedLayer, store.zoom]).toEqual(['layers', {}, 1]);
    expect([store.palette, store.paletteQuery, store.shortcuts, store.helpMenu, store.about]).toEqual([false, '', false, false, false]);
    expect([store.ready, store.loadError, store.dbInfo, store.current]).toEqual([false, '', null, null]);
    expect(store.save).toEqual({ status: 'idle', at: '', error: '' });
  });

  it('lists the nine panels in rail order', () => {
    expect(panelList.map((p) => `${p.id}:${p.label}`)).toEqual([
      'layers:Vrstvy', 'samples:Vzorky', 'water:Voda', 'tests:SPT', 'core:Jádro',
      'well:Výstroj', 'remarks:Poznámky', 'header:Hlavička', 'output:Vzhled',
    ]);
  });

  it('finds boreholes and derives the current location from the live records', () => {
    const store = storeWith(['B2'], 'B2');
    expect(store.find('nope')).toBeNull();
    const loc = store.current!;
    expect([loc.site.id, loc.borehole.id, loc.index]).toEqual(['B', 'B2', 1]);
    // The location holds the records of the store itself, so edits through it are seen.
    loc.borehole.name = 'renamed';
    flushSync();
    expect(store.sites[1].boreholes[1].name).toBe('renamed');
    store.active = 'gone';
    expect(store.current).toBeNull();
  });

  it('re-runs effects that read a value deep inside a record when it changes', () => {
    const store = storeWith();
    const seen: string[] = [];
    const stop = $effect.root(() => {
      $effect(() => {
        seen.push(store.sites[0].boreholes[0].layers.map((l) => l.description).join('|'));
      });
    });
    flushSync();
    store.sites[0].boreholes[0].layers.push({ ...newLayerLike(), description: 'jíl' });
    flushSync();
    store.sites[0].boreholes[0].layers[0].description = 'písek';
    flushSync();
    stop();
    expect(seen).toEqual(['', 'jíl', 'písek']);
  });
});

function newLayerLike() {
  return { id: 'L', to: 1, lithology: 'CL', description: '', classification: '', consistency: '', weathering: '', stratigraphy: '' };
}

describe('tabs', () => {
  it.each([
    ['after the last tab of the same site', ['A1', 'B1', 'A2', 'B2'], 'A1', 'A3', ['A1', 'B1', 'A2', 'A3', 'B2']],
    ['at the end when no tab of its site is open', ['A1', 'B1'], 'A1', 'C1', ['A1', 'B1', 'C1']],
    ['at the end when the borehole does not exist', ['A1'], 'A1', 'zz', ['A1', 'zz']],
    ['without moving a tab that is already open', ['A1', 'B1', 'A2'], 'A2', 'A1', ['A1', 'B1', 'A2']],
  ])('open puts the tab %s and activates it', (_what, tabs, active, id, expected) => {
    const store = storeWith(tabs, active);
    store.closedLast = true;
    store.palette = true;
    store.open(id);
    expect(store.tabs).toEqual(expected);
    expect([store.active, store.closedLast, store.palette]).toEqual([id, false, false]);
  });

  it.each([
    ['the active middle tab activates the next', ['A1', 'B1', 'A2'], 'B1', 'B1', ['A1', 'A2'], 'A2'],
    ['the active last tab activates the one before', ['A1', 'A2'], 'A2', 'A2', ['A1'], 'A1'],
    ['a tab that is not active keeps the active one', ['A1', 'B1', 'A2'], 'A1', 'A2', ['A1', 'B1'], 'A1'],
    ['an id that is not open changes nothing', ['A1'], 'A1', 'B1', ['A1'], 'A1'],
  ])('closing %s', (_what, tabs, active, id, expectedTabs, expectedActive) => {
    const store = storeWith(tabs, active);
    store.close(id);
    expect(store.tabs).toEqual(expectedTabs);
    expect(store.active).toBe(expectedActive);
    expect(store.closedLast).toBe(false);
    expect(store.lastClosed).toBe(tabs.includes(id) ? id : null);
  });

  it('closing the only tab shows the overview on the borehole\'s site', () => {
    const store = storeWith(['B2'], 'B2');
    store.startSiteId = 'A';
    store.close('B2');
    expect([store.tabs, store.active, store.closedLast, store.startSiteId]).toEqual([[], null, true, 'B']);

    // A borehole that no longer exists keeps the previous overview site.
    const other = storeWith(['gone'], 'gone');
    other.startSiteId = 'C';
    other.close('gone');
    expect([other.closedLast, other.startSiteId]).toEqual([true, 'C']);
  });

  it('closeMany closes every given tab in order', () => {
    const store = storeWith(['A1', 'B1', 'C1'], 'B1');
    store.closeMany(store.tabs);
    expect([store.tabs, store.active, store.lastClosed, store.closedLast]).toEqual([[], null, 'C1', true]);
  });

  it('reopen opens the last closed borehole only while it exists', () => {
    const store = storeWith(['A1', 'B1'], 'A1');
    store.close('B1');
    store.reopen();
    expect([store.tabs, store.active, store.lastClosed]).toEqual([['A1', 'B1'], 'B1', 'B1']);

    store.close('B1');
    store.deleteBorehole(store.sites[1], 'B1');
    store.reopen();
    expect([store.tabs, store.active]).toEqual([['A1'], 'A1']);
  });

  it.each([
    [['A1', 'B1', 'C1'], 'A1', -1, 'C1'],
    [['A1', 'B1', 'C1'], 'C1', 1, 'A1'],
    [['A1', 'B1', 'C1'], 'A1', 1, 'B1'],
    [['A1', 'B1'], null, 1, null],
    [[], null, -1, null],
  ])('cycle over %j from %s by %i activates %s', (tabs, active, step, expected) => {
    const store = storeWith(tabs, active);
    store.cycle(step);
    expect(store.active).toBe(expected);
  });

  it('deleting an open borehole drops its tab and moves the active tab only when it was active', () => {
    const store = storeWith(['A1', 'B1', 'A2'], 'A2');
    store.deleteBorehole(store.sites[0], 'A2');
    expect([store.tabs, store.active]).toEqual([['A1', 'B1'], 'A1']);

    const other = storeWith(['A1', 'B1', 'A2'], 'B1');
    other.deleteBorehole(other.sites[0], 'A1');
    expect([other.tabs, other.active]).toEqual([['B1', 'A2'], 'B1']);
    expect(other.sites[0].boreholes.map((b) => b.id)).toEqual(['A2', 'A3']);
  });

  it('pruneTabs changes nothing while every tab exists', () => {
    const store = storeWith(['A1'], 'zz');
    store.pruneTabs();
    expect([store.tabs, store.active]).toEqual([['A1'], 'zz']);
  });

  it.each([
    ['a dropped active tab gives way to the first remaining tab', ['gone', 'B1', 'A2'], 'gone', ['B1', 'A2'], 'B1'],
    ['the last tab dropped leaves none active', ['gone', 'lost'], 'lost', [], null],
    ['an active tab that stays keeps its place', ['A1', 'gone', 'B1'], 'B1', ['A1', 'B1'], 'B1'],
    ['an active borehole without a tab is left as it is', ['A1', 'gone'], 'C1', ['A1'], 'C1'],
    ['an active id that names nothing and has no tab is left as it is', ['gone', 'B1'], 'zz', ['B1'], 'zz'],
  ])('pruneTabs: %s', (_what, tabs, active, expectedTabs, expectedActive) => {
    const store = storeWith(tabs, active);
    store.pruneTabs();
    expect([store.tabs, store.active]).toEqual([expectedTabs, expectedActive]);
  });
});

describe('sites and boreholes', () => {
  it('addSite puts a new site in front, selects it and returns the live record', () => {
    const store = storeWith();
    const site = store.addSite();
    expect(store.sites.map((s) => s.name)).toEqual(['Nová lokalita', 'A', 'B', 'C']);
    expect(store.startSiteId).toBe(site.id);
    site.code = 'X';
    expect(store.sites[0].code).toBe('X');
  });

  it('addBorehole names the borehole after the former count, even when the name is taken', () => {
    const store = storeWith();
    const site = store.sites[1];
    site.boreholes[0].name = 'J-1';
    site.boreholes[1].name = 'J-3';
    const b = store.addBorehole(site);
    expect(site.boreholes.map((x) => x.name)).toEqual(['J-1', 'J-3', 'J-3']);
    expect(b).toBe(site.boreholes[2]);
  });

  it('deleteSite moves the overview to the first remaining site and prunes its tabs', () => {
    const store = storeWith(['A1', 'B1', 'B2'], 'B2');
    store.startSiteId = 'B';
    store.deleteSite('B');
    expect(store.sites.map((s) => s.id)).toEqual(['A', 'C']);
    expect([store.startSiteId, store.tabs, store.active]).toEqual(['A', ['A1'], 'A1']);

    store.deleteSite('A');
    store.deleteSite('C');
    expect([store.startSiteId, store.tabs, store.active]).toEqual([null, [], null]);
  });

  it('openPalette opens the quick search with the query and closes the help menu', () => {
    const store = storeWith();
    store.helpMenu = true;
    store.openPalette('2026');
    expect([store.palette, store.paletteQuery, store.helpMenu]).toEqual([true, '2026', false]);
    store.openPalette();
    expect(store.paletteQuery).toBe('');
  });

  it('resetToDemo replaces sites and tabs but keeps options, templates and the last closed tab', () => {
    const store = storeWith(['A1'], 'A1');
    store.options.margin = 15;
    store.saveTemplate('Moje');
    store.lastClosed = 'B1';
    store.resetToDemo();
    expect(store.sites.map((s) => s.name)).toEqual(['Bytový dům Libeň', 'Monitoring skládky Kladno']);
    expect([store.tabs, store.active, store.startSiteId]).toEqual([[], null, store.sites[0].id]);
    expect([store.options.margin, store.templates.map((t) => t.name), store.lastClosed]).toEqual([15, ['Moje'], 'B1']);
  });
});

describe('templates', () => {
  it('allTemplates lists fresh built-in templates, then the user templates', () => {
    const store = storeWith();
    store.saveTemplate('Moje');
    const all = store.allTemplates();
    expect(all.map((t) => t.name)).toEqual([...builtInTemplates().map((t) => t.name), 'Moje']);
    all[0].options.margin = 99;
    expect(store.allTemplates()[0].options.margin).toBe(10);
  });

  it('applyTemplate sets a normalised copy; later edits change neither the template nor the next application', () => {
    const store = storeWith();
    store.options.header.company = 'Jiná firma';
    store.applyTemplate('Skalní jádro');
    expect(store.options.scale).toBe(50);
    expect(store.options.header.company).toBe('Zemvik s.r.o.');
    store.options.scale = 200;
    store.applyTemplate('Skalní jádro');
    expect(store.options.scale).toBe(50);

    // A user template stored without newer keys is completed on application.
    const partial = { ...defaultOptions() } as Partial<ReturnType<typeof defaultOptions>>;
    delete partial.footer;
    store.templates = [{ name: 'Starý', options: partial as ReturnType<typeof defaultOptions> }];
    store.applyTemplate('Starý');
    expect(store.options.footer).toEqual(defaultOptions().footer);
    expect(store.templates[0].options).not.toHaveProperty('footer');

    store.applyTemplate('neexistuje');
    expect(store.options.footer).toEqual(defaultOptions().footer);
  });

  it('saveTemplate trims the name, copies the options and moves a replaced template to the end', () => {
    const store = storeWith();
    expect(store.saveTemplate('  První  ')).toBe(true);
    store.options.margin = 20;
    store.saveTemplate('Druhá');
    expect(store.templates[0]).toEqual({ name: 'První', options: defaultOptions() });
    store.options.margin = 25;
    store.saveTemplate('První');
    expect(store.templates.map((t) => [t.name, t.options.margin])).toEqual([['Druhá', 20], ['První', 25]]);
    store.options.margin = 30;
    expect(store.templates[1].options.margin).toBe(25);
  });

  it.each([[''], ['   '], ['Skalní jádro'], [' Inženýrská geologie (IG) ']])(
    'saveTemplate refuses the name %j',
    (name) => {
      const store = storeWith();
      expect(store.saveTemplate(name)).toBe(false);
      expect(store.templates).toEqual([]);
    },
  );

  it('deleting an applied user template keeps the options', () => {
    const store = storeWith();
    store.options.margin = 12;
    store.saveTemplate('Moje');
    store.applyTemplate('Moje');
    store.deleteTemplate('Moje');
    expect(store.templates).toEqual([]);
    expect(store.options.margin).toBe(12);
  });
});
