// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { boreholeDepth, newBorehole, newLayer, newSample, newSite, type Borehole, type Site } from '../../records/records';
import { defaultOptions } from '../../sheet/options';
import { fakeStorage, startInTwoParts, type FakeStorage } from '../storage/fakeStorage';
import { SAVE_DELAY_MS, SAVE_RETRY_MS } from './autosave.svelte';
import { fingerprint } from './fingerprints';
import { LEGACY_KEY } from '../storage/start/legacyCopy';
import { Store } from '../store.svelte';

vi.mock('../storage/storage', () => ({ storage: null, isWebDemo: true }));

const ISO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;
const stores: Store[] = [];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  localStorage.clear();
});

afterEach(() => {
  for (const s of stores.splice(0)) s.dispose();
  vi.useRealTimers();
});

/** Two stored sites: "Alfa" with boreholes, "Beta" with B-1. */
function storedSites(): Site[] {
  const alfa = newSite('Alfa');
  const a1 = newBorehole('A-1');
  a1.layers.push(newLayer(null));
  alfa.boreholes = [a1, newBorehole('A-2')];
  const beta = newSite('Beta');
  beta.boreholes = [newBorehole('B-1')];
  return [alfa, beta];
}

/** Settings as a store with default state would write them. */
function settledSettings(extra: Record<string, string> = {}): Record<string, string> {
  return {
    seeded: '2026-01-01T00:00:00.000Z',
    options: JSON.stringify(defaultOptions()),
    templates: '[]',
    session: '{"tabs":[],"active":null}',
    ...extra,
  };
}

async function started(fake: FakeStorage, notices: string[] = []): Promise<Store> {
  const store = new Store(fake, { start: true, notify: (text) => void notices.push(text) });
  stores.push(store);
  await store.started;
  return store;
}

// The timers are fake; Node's setImmediate is not, so it yields to real macrotasks.
const { setImmediate } = globalThis as unknown as { setImmediate(run: () => void): void };
const macrotask = () => new Promise<void>((resolve) => setImmediate(resolve));

/** Lets the watcher see the changes, runs the debounce timer and waits for the passes to end. */
async function autosave(store: Store): Promise<void> {
  flushSync();
  await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
  await idle(store);
}

async function idle(store: Store): Promise<void> {
  for (let i = 0; i < 200 && store.running; i++) await macrotask();
  expect(store.running).toBe(false);
}

/** The calls made from now on. */
function callsFrom(fake: FakeStorage): () => string[] {
  const start = fake.log.length;
  return () => fake.log.slice(start);
}

/** A gate that holds every storage call until released. */
function hold(fake: FakeStorage): () => void {
  let release!: () => void;
  fake.gate = new Promise<void>((resolve) => (release = resolve));
  return () => {
    fake.gate = null;
    release();
  };
}

describe('start-up load', () => {
  it('seeds the demonstration sites on a first start and writes them all in the first pass', async () => {
    const fake = fakeStorage();
    const store = await started(fake);
    // The reads go out together; the seeding is written after them.
    expect(fake.log).toEqual([
      'info', 'loadAll', 'getSetting seeded',
      'getSetting options', 'getSetting templates', 'getSetting session', 'setSetting seeded',
    ]);
    expect(fake.settings.get('seeded')).toMatch(ISO);
    expect(store.ready).toBe(true);
    expect(store.sites.map((s) => s.name)).toEqual(['Bytový dům Libeň', 'Monitoring skládky Kladno']);
    expect(store.startSiteId).toBe(store.sites[0].id);

    const calls = callsFrom(fake);
    await autosave(store);
    expect(calls()).toEqual([
      'saveSites Bytový dům Libeň@0 Monitoring skládky Kladno@1',
      'saveBorehole J-1@0', 'saveBorehole J-2@1', 'saveBorehole HV-1@0',
      'setSetting options', 'setSetting templates', 'setSetting session',
      'info',
    ]);
    expect(store.dbInfo).toMatchObject({ sites: 2, boreholes: 3, layers: 17 });
    expect(store.save).toEqual({ status: 'saved', at: expect.stringMatching(/^\d\d:\d\d$/), error: '' });
  });

  it('takes the sites of the older local-storage key once and never writes the key', async () => {
    const legacy = storedSites();
    const text = JSON.stringify({ sites: legacy, other: 1 });
    localStorage.setItem(LEGACY_KEY, text);
    const fake = fakeStorage();
    const store = await started(fake);
    expect(store.sites).toEqual(legacy);
    await autosave(store);
    expect([...fake.sites.values()].map((s) => s.site.name)).toEqual(['Alfa', 'Beta']);
    expect(fake.boreholes.size).toBe(3);
    expect(localStorage.getItem(LEGACY_KEY)).toBe(text);
  });

  it.each([
    ['an empty sites list', '{"sites":[]}'],
    ['text that is not JSON', '{"sites": ['],
    ['sites that are not a list', '{"sites":"Alfa"}'],
  ])('seeds the demonstration sites when the older key holds %s', async (_what, text) => {
    localStorage.setItem(LEGACY_KEY, text);
    const notices: string[] = [];
    const store = await started(fakeStorage(), notices);
    expect(store.sites.map((s) => s.name)).toEqual(['Bytový dům Libeň', 'Monitoring skládky Kladno']);
    expect(localStorage.getItem(LEGACY_KEY)).toBe(text);
    expect(notices).toEqual([]);
  });

  describe('an older list holding values of the wrong kind', () => {
    // Values as an older version or a hand edit could have left them.
    const cases: [string, unknown[], (sites: Site[]) => unknown, unknown, string[]][] = [
      [
        'a number kept as text',
        [{ id: 's1', name: 'Alfa', boreholes: [{ id: 'b1', name: 'A-1', elevation: '213,45', x: 5 }] }],
        (sites) => sites[0].boreholes[0],
        { name: 'A-1', elevation: null, x: 5, method: 'Rotační jádrové' },
        ['lokalita 1, vrt 1: pole „elevation“ má nesprávný typ'],
      ],
      [
        'a text kept as a number, and a list that is not a list',
        [{ id: 's1', name: 42, code: '2026-1', boreholes: [{ id: 'b1', name: 'A-1', samples: 'žádné', layers: [{ to: 2, description: 7 }] }] }],
        (sites) => [sites[0].name, sites[0].code, sites[0].boreholes[0].samples, sites[0].boreholes[0].layers.map((l) => [l.to, l.description])],
        ['', '2026-1', [], [[2, '']]],
        [
          'lokalita 1: pole „name“ má nesprávný typ',
          'lokalita 1, vrt 1, vrstva 1: pole „description“ má nesprávný typ',
          'lokalita 1, vrt 1: pole „samples“ není seznam',
        ],
      ],
      [
        'records that are not objects among good ones',
        [7, { id: 's2', name: 'Beta', boreholes: [null, { id: 'b2', name: 'B-1', layers: ['x', { to: 3 }] }] }],
        (sites) => [sites.map((s) => s.name), sites[0].boreholes.map((b) => b.name), sites[0].boreholes[0].layers.map((l) => l.to)],
        [['Beta'], ['B-1'], [3]],
        ['lokalita 1: záznam není objekt', 'lokalita 2, vrt 1: záznam není objekt', 'lokalita 2, vrt 2, vrstva 1: záznam není objekt'],
      ],
    ];

    it.each(cases)('%s: reads the rest, names what was left out, and marks the start seeded only once stored', async (_what, list, pick, expected, unread) => {
      localStorage.setItem(LEGACY_KEY, JSON.stringify({ sites: list }));
      const fake = fakeStorage();
      const notices: string[] = [];
      const store = await started(fake, notices);
      expect(pick(store.sites)).toMatchObject(expected as object);
      expect(notices).toEqual([`Data ze starší verze programu se nepodařilo načíst celá. Vynecháno: ${unread.join('; ')}.`]);
      expect(fake.log).not.toContain('setSetting seeded');
      await autosave(store);
      expect([...fake.sites.values()].map((s) => s.site.name)).toEqual(store.sites.map((s) => s.name));
      expect(fake.settings.get('seeded')).toMatch(ISO);
      expect(localStorage.getItem(LEGACY_KEY)).toBe(JSON.stringify({ sites: list }));
    });
  });

  it('starts empty and unmarked when nothing of the older list can be read, and says so at every start', async () => {
    localStorage.setItem(LEGACY_KEY, '{"sites":[42,"Alfa"]}');
    const fake = fakeStorage();
    for (let start = 0; start < 2; start++) {
      const notices: string[] = [];
      const store = await started(fake, notices);
      expect(store.sites).toEqual([]);
      expect(notices).toEqual([
        'Data ze starší verze programu se nepodařilo načíst celá. Vynecháno: lokalita 1: záznam není objekt; lokalita 2: záznam není objekt.',
      ]);
      await autosave(store);
      expect(fake.settings.has('seeded')).toBe(false);
      store.dispose();
    }
  });

  it('names at most eight unread parts in its notice', async () => {
    localStorage.setItem(LEGACY_KEY, JSON.stringify({ sites: [{ name: 'Alfa', boreholes: Array.from({ length: 11 }, () => 0) }] }));
    const notices: string[] = [];
    await started(fakeStorage(), notices);
    expect(notices).toHaveLength(1);
    expect(notices[0]).toMatch(/Vynecháno: lokalita 1, vrt 1: záznam není objekt; .*lokalita 1, vrt 8: záznam není objekt a další \(3\)\.$/);
  });

  it('keeps two sites of the older list that share an id, giving the second a fresh one', async () => {
    const [alfa] = storedSites();
    localStorage.setItem(LEGACY_KEY, JSON.stringify({ sites: [alfa, { ...alfa, name: 'Alfa 2', boreholes: [] }] }));
    const store = await started(fakeStorage());
    expect(store.sites.map((s) => s.name)).toEqual(['Alfa', 'Alfa 2']);
    expect(store.sites[0].id).toBe(alfa.id);
    expect(store.sites[1].id).not.toBe(alfa.id);
  });

  it('reads the older list again when the program closed before its sites were stored', async () => {
    localStorage.setItem(LEGACY_KEY, JSON.stringify({ sites: storedSites() }));
    const fake = fakeStorage();
    const first = await started(fake);
    first.dispose(); // closed within the first quarter second
    const next = await started(fake);
    expect(next.sites.map((s) => s.name)).toEqual(['Alfa', 'Beta']);
    await autosave(next);
    expect(fake.log.filter((l) => l === 'setSetting seeded')).toHaveLength(1);
  });

  it('starts empty when storage has no site but was seeded before, and does not read the older key', async () => {
    localStorage.setItem(LEGACY_KEY, JSON.stringify({ sites: storedSites() }));
    const fake = fakeStorage({ settings: { seeded: '2026-01-01T00:00:00.000Z' } });
    const store = await started(fake);
    expect(store.sites).toEqual([]);
    expect(store.startSiteId).toBeNull();
    expect(fake.log).not.toContain('setSetting seeded');
    const calls = callsFrom(fake);
    await autosave(store);
    // Nothing was stored, so the settings are written; no record, so no info.
    expect(calls()).toEqual(['setSetting options', 'setSetting templates', 'setSetting session']);
  });

  it('a program closed before the first pass after seeding starts empty next time, without the older key', async () => {
    const fake = fakeStorage();
    const first = await started(fake);
    expect(first.sites).toHaveLength(2);
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS - 1);
    expect(first.timer).not.toBeNull();
    first.dispose(); // the window closes: the pending pass is dropped
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(fake.log.filter((l) => /^(save|delete)/.test(l))).toEqual([]);
    expect(fake.settings.get('seeded')).toMatch(ISO);

    localStorage.setItem(LEGACY_KEY, JSON.stringify({ sites: storedSites() }));
    const next = await started(fake);
    expect(next.sites).toEqual([]);
    expect(fake.log.filter((l) => l === 'setSetting seeded')).toHaveLength(1);
  });

  it('remembers loaded data as saved: a pass over unchanged data makes no call at all', async () => {
    const fake = fakeStorage({ sites: storedSites(), settings: settledSettings() });
    const store = await started(fake);
    const calls = callsFrom(fake);
    await autosave(store);
    expect(calls()).toEqual([]);
    expect(store.save.status).toBe('saved');
  });

  it('shows a borehole never opened from its loaded data, and the live record once it is opened', async () => {
    const sites = storedSites();
    sites[0].boreholes[0].layers[0].to = 4.5;
    const [, a2] = sites[0].boreholes;
    const session = JSON.stringify({ tabs: [a2.id], active: null });
    const store = await started(fakeStorage({ sites, settings: settledSettings({ session }) }));
    const [a1, liveA2] = store.sites[0].boreholes;
    const b1 = store.sites[1].boreholes[0];

    // The same data, but not the live record, so reading it observes nothing.
    expect(store.asLoaded(a1)).not.toBe(a1);
    expect(store.asLoaded(a1)).toEqual(JSON.parse(JSON.stringify(a1)));
    expect(store.boreholeDepth(a1)).toBe(4.5);
    // A borehole in a restored tab is open from the start.
    expect(store.asLoaded(liveA2)).toBe(liveA2);

    // Opened, it is read live: its edits show.
    store.open(a1.id);
    expect(store.asLoaded(a1)).toBe(a1);
    a1.layers[0].to = 6;
    expect(store.boreholeDepth(a1)).toBe(6);
    // Opened through a tab the watcher sees, as a restored session does.
    store.tabs.push(b1.id);
    flushSync();
    expect(store.asLoaded(b1)).toBe(b1);
    // Boreholes made after the load are live from the start.
    const added = store.addBorehole(store.sites[1]);
    expect(store.asLoaded(added)).toBe(added);
  });

  it('restores the session without the tabs of boreholes that no longer exist', async () => {
    const sites = storedSites();
    const [a1, a2] = sites[0].boreholes;
    const session = JSON.stringify({ tabs: [a1.id, 'gone', a2.id], active: 'gone' });
    const store = await started(fakeStorage({ sites, settings: settledSettings({ session }) }));
    expect(store.tabs).toEqual([a1.id, a2.id]);
    expect(store.active).toBe(a1.id);
    expect(store.current?.borehole.name).toBe('A-1');

    const kept = JSON.stringify({ tabs: [a1.id, a2.id], active: a2.id });
    const again = await started(fakeStorage({ sites, settings: settledSettings({ session: kept }) }));
    expect([again.tabs, again.active]).toEqual([[a1.id, a2.id], a2.id]);
  });

  it('merges stored options over the defaults and writes the completed options back', async () => {
    const stored = { paper: 'A3', margin: 15, header: { show: false }, future: 'x' };
    const fake = fakeStorage({ sites: storedSites(), settings: settledSettings({ options: JSON.stringify(stored) }) });
    const store = await started(fake);
    expect(store.options.paper).toBe('A3');
    expect(store.options.header.company).toBe('Zemvik s.r.o.');
    expect(store.options.footer).toEqual(defaultOptions().footer);
    const calls = callsFrom(fake);
    await autosave(store);
    expect(calls()).toEqual(['setSetting options']);
    const written = JSON.parse(fake.settings.get('options')!);
    expect(written).toMatchObject({ paper: 'A3', margin: 15, future: 'x', header: { show: false, company: 'Zemvik s.r.o.' } });
    expect(written.columns).toHaveLength(15);
  });

  it.each([
    ['options that are not an object', { options: '[1,2]' }, [], [], null],
    ['templates that are not a list', { templates: '{"name":"x"}' }, [], [], null],
    ['templates with unusable entries', { templates: '[1,{"name":"Moje","options":{}},{"name":2,"options":{}}]' }, ['Moje'], [], null],
    ['a session that is not an object', { session: '[1,2]' }, [], [], null],
    ['a session without lists', { session: '{"tabs":"x","active":5}' }, [], [], null],
    // Empty texts are remembered as stored (so they are not parsed) and replaced by the first pass.
    ['an empty options text', { options: '' }, [], [], null],
    ['an empty templates text', { templates: '' }, [], [], null],
    ['an empty session text', { session: '' }, [], [], null],
  ])('reads %s as far as it makes sense and rewrites it', async (_what, settings, templates, tabs, active) => {
    const fake = fakeStorage({ sites: storedSites(), settings: settledSettings(settings) });
    const store = await started(fake);
    expect(store.ready).toBe(true);
    expect(store.options).toEqual(defaultOptions());
    expect(store.templates.map((t) => t.name)).toEqual(templates);
    expect([store.tabs, store.active]).toEqual([tabs, active]);
    const [key, text] = Object.entries(settings)[0];
    expect(store.lastSettings.get(key)).toBe(text);
    const calls = callsFrom(fake);
    await autosave(store);
    expect(calls()).toEqual([`setSetting ${key}`]);
    expect(store.lastSettings.get(key)).toBe(fake.settings.get(key));
  });

  it.each([
    ['a failing storage call', (f: FakeStorage) => (f.failWhen = (line) => (line === 'loadAll' ? new Error('disk I/O error') : null)), 'Error: disk I/O error'],
    ['a stored setting that is not JSON', (f: FakeStorage) => f.settings.set('session', '{tabs'), expect.stringMatching(/^SyntaxError: /)],
  ])('ends the load on %s: loadError is set and nothing is ever saved', async (_what, spoil, message) => {
    const fake = fakeStorage({ sites: storedSites(), settings: settledSettings() });
    spoil(fake);
    const store = await started(fake);
    expect(store.ready).toBe(false);
    expect(store.loadError).toEqual(message);
    const calls = callsFrom(fake);
    store.options.margin = 33;
    await autosave(store);
    await store.flush();
    expect(calls()).toEqual([]);
  });

  it('drops a pass requested before the load has finished, so stored settings survive', async () => {
    const stored = settledSettings({ options: JSON.stringify({ ...defaultOptions(), margin: 15 }) });
    const fake = fakeStorage({ sites: storedSites(), settings: stored });
    const release = hold(fake);
    const store = new Store(fake, { start: true });
    stores.push(store);
    await store.flush(); // as the print key would, while the load still waits
    release();
    await store.started;
    expect(fake.log.filter((l) => !l.startsWith('getSetting') && l !== 'info' && l !== 'loadAll')).toEqual([]);
    expect(store.options.margin).toBe(15);
    await autosave(store);
    expect(fake.settings.get('options')).toBe(stored.options);
  });
});

describe('save passes', () => {
  async function loaded() {
    const fake = fakeStorage({ sites: storedSites(), settings: settledSettings() });
    const store = await started(fake);
    await autosave(store);
    return { fake, store };
  }

  /** Opens boreholes as the user does before editing them, and lets the session be saved. */
  async function opened(store: Store, ...boreholes: Borehole[]): Promise<void> {
    for (const b of boreholes) store.open(b.id);
    await autosave(store);
  }

  it('an edited layer description sends one borehole 250 ms after the last change, without "saving"', async () => {
    const { fake, store } = await loaded();
    await opened(store, store.sites[0].boreholes[0]);
    store.save.at = '';
    const calls = callsFrom(fake);
    const layer = store.sites[0].boreholes[0].layers[0];
    for (const text of ['J', 'Jí', 'Jíl']) {
      layer.description = text;
      flushSync();
      await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS - 10);
    }
    expect(calls()).toEqual([]);

    const release = hold(fake);
    await vi.advanceTimersByTimeAsync(10);
    expect(store.running).toBe(true);
    expect(store.save.status).toBe('saved');
    release();
    await idle(store);
    expect(calls()).toEqual(['saveBorehole A-1@0', 'info']);
    expect([...fake.boreholes.values()][0].borehole.layers[0].description).toBe('Jíl');
    expect(store.save).toEqual({ status: 'saved', at: expect.stringMatching(/^\d\d:\d\d$/), error: '' });
  });

  it('a renamed site sends one site and reads "saving" during the pass', async () => {
    const { fake, store } = await loaded();
    const calls = callsFrom(fake);
    store.save.error = 'old';
    store.sites[1].name = 'Gama';
    const release = hold(fake);
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    expect(store.save.status).toBe('saving');
    release();
    await idle(store);
    expect(calls()).toEqual(['saveSite Gama@1', 'info']);
    expect(store.save.status).toBe('saved');
  });

  it.each([
    ['opening a tab', (s: Store) => s.open(s.sites[0].boreholes[1].id), ['setSetting session']],
    ['changing an option', (s: Store) => (s.options.margin = 12), ['setSetting options']],
    ['saving a template', (s: Store) => s.saveTemplate('Moje'), ['setSetting templates']],
    ['adding a borehole', (s: Store) => s.addBorehole(s.sites[0]), ['saveBorehole J-3@2', 'info']],
    ['reordering boreholes', (s: Store) => s.sites[0].boreholes.reverse(), ['saveBorehole A-2@0', 'saveBorehole A-1@1', 'info']],
    ['deleting a layer', (s: Store) => s.sites[0].boreholes[0].layers.splice(0, 1), ['saveBorehole A-1@0', 'info']],
    ['moving a borehole to another site', (s: Store) => {
      const [moved] = s.sites[0].boreholes.splice(1, 1);
      s.sites[1].boreholes.unshift(moved);
    }, ['saveBorehole A-2@0', 'saveBorehole B-1@1', 'info']],
    ['a change undone in the same step', (s: Store) => {
      s.sites[0].name = 'Jiná';
      s.sites[0].name = 'Alfa';
    }, []],
    ['changing zoom, panel, selection and dialogs', (s: Store) => {
      s.zoom = 1.5;
      s.panel = 'output';
      s.selectedLayer[s.sites[0].boreholes[0].id] = 0;
      s.palette = true;
      s.paletteQuery = 'J-';
      s.shortcuts = true;
      s.helpMenu = true;
      s.about = true;
      s.startSiteId = s.sites[1].id;
      s.lastClosed = s.sites[0].boreholes[0].id;
      s.closedLast = true;
    }, []],
  ])('%s writes only what belongs to it', async (_what, change, expected) => {
    const { fake, store } = await loaded();
    await opened(store, store.sites[0].boreholes[0]);
    const calls = callsFrom(fake);
    change(store);
    flushSync();
    if (_what.startsWith('changing zoom')) expect(store.timer).toBeNull();
    await autosave(store);
    expect(calls()).toEqual(expected);
  });

  it.each([
    ['closing a tab', (s: Store) => s.close(s.tabs[0])],
    ['closing every tab', (s: Store) => s.closeMany(s.tabs)],
    ['switching to the other tab', (s: Store) => s.cycle(1)],
  ])('%s writes only the session, without reading the storage information', async (_what, change) => {
    const { fake, store } = await loaded();
    store.open(store.sites[0].boreholes[0].id);
    store.open(store.sites[1].boreholes[0].id);
    await autosave(store);
    const calls = callsFrom(fake);
    const info = store.dbInfo;
    change(store);
    await autosave(store);
    expect(calls()).toEqual(['setSetting session']);
    expect(JSON.parse(fake.settings.get('session')!)).toEqual({ tabs: store.tabs, active: store.active });
    expect(store.dbInfo).toBe(info);
  });

  it.each([
    ['a field of the borehole', (b: Borehole) => (b.purpose = 'průzkum')],
    ['a field of a layer', (b: Borehole) => (b.layers[0].description = 'Jíl')],
    ['a record added to a list', (b: Borehole) => b.samples.push(newSample(null))],
  ])('an open borehole is saved after an edit of %s, and again after a later edit inside what the first one added', async (_what, change) => {
    const { fake, store } = await loaded();
    const borehole = store.sites[0].boreholes[0];
    await opened(store, borehole);
    const calls = callsFrom(fake);
    change(borehole);
    await autosave(store);
    expect(calls()).toEqual(['saveBorehole A-1@0', 'info']);
    borehole.layers.push(newLayer(null));
    await autosave(store);
    borehole.layers[borehole.layers.length - 1].description = 'Písek';
    await autosave(store);
    expect(calls()).toEqual(['saveBorehole A-1@0', 'info', 'saveBorehole A-1@0', 'info', 'saveBorehole A-1@0', 'info']);
    expect([...fake.boreholes.values()][0].borehole.layers.at(-1)!.description).toBe('Písek');
  });

  it('a pass requested in the same step as an edit (as printing does) writes the edit', async () => {
    const { fake, store } = await loaded();
    await opened(store, store.sites[1].boreholes[0]);
    const calls = callsFrom(fake);
    store.sites[1].boreholes[0].layers.push(newLayer(null));
    await store.flush();
    expect(calls()).toEqual(['saveBorehole B-1@0', 'info']);
    expect([...fake.boreholes.values()].find((b) => b.borehole.name === 'B-1')!.borehole.layers).toHaveLength(1);
  });

  it('adding a site in front rewrites every site but none of their boreholes', async () => {
    const { fake, store } = await loaded();
    const calls = callsFrom(fake);
    store.addSite();
    await autosave(store);
    expect(calls()).toEqual(['saveSites Nová lokalita@0 Alfa@1 Beta@2', 'info']);
  });

  it.each([
    ['one site is refused', (line: string) => (line.includes('Alfa@1') ? new Error('CHECK constraint failed') : null),
      ['saveSites Nová lokalita@0 Alfa@1 Beta@2', 'saveSite Nová lokalita@0', 'saveSite Alfa@1', 'saveSite Beta@2', 'info'],
      'lokalita „Alfa“: CHECK constraint failed', ['Alfa@0', 'Nová lokalita@0', 'Beta@2'],
      ['saveSite Alfa@1']],
    ['the file is locked', () => new Error('database is locked'),
      ['saveSites Nová lokalita@0 Alfa@1 Beta@2'],
      'database is locked', ['Alfa@0', 'Beta@1'],
      ['saveSites Nová lokalita@0 Alfa@1 Beta@2']],
  ])('when %s, the sites written together go one by one or not at all, and the retry writes exactly the rest', async (_what, refuse, tried, error, stored, retried) => {
    const { fake, store } = await loaded();
    const calls = callsFrom(fake);
    store.addSite();
    fake.failWhen = refuse;
    await autosave(store);
    expect(calls()).toEqual(tried);
    expect(store.save).toMatchObject({ status: 'error', error });
    const sites = () => [...fake.sites.values()].sort((a, b) => a.position - b.position).map((s) => `${s.site.name}@${s.position}`);
    expect(sites()).toEqual(stored);

    fake.failWhen = null;
    const before = calls().length;
    await vi.advanceTimersByTimeAsync(SAVE_RETRY_MS);
    await idle(store);
    expect(calls().slice(before)).toEqual([...retried, 'info']);
    expect(sites()).toEqual(['Nová lokalita@0', 'Alfa@1', 'Beta@2']);
    expect(store.save.status).toBe('saved');
  });

  it('deletes the boreholes of a deleted site one by one, then the site, after the writes', async () => {
    const { fake, store } = await loaded();
    const calls = callsFrom(fake);
    const alfa = store.sites[0];
    store.deleteBorehole(store.sites[1], store.sites[1].boreholes[0].id);
    store.deleteSite(alfa.id);
    store.addSite();
    await autosave(store);
    expect(calls()).toEqual([
      // Beta keeps its position 1, so only the new site is written.
      'saveSite Nová lokalita@0',
      'deleteBorehole A-1', 'deleteBorehole A-2', 'deleteBorehole B-1',
      'deleteSite Alfa',
      'info',
    ]);
    expect([...fake.sites.values()].map((s) => s.site.name)).toEqual(['Beta', 'Nová lokalita']);
    expect(fake.boreholes.size).toBe(0);
  });

  it('a pass that only deletes does not read the storage information', async () => {
    const { fake, store } = await loaded();
    const calls = callsFrom(fake);
    store.deleteSite(store.sites[1].id);
    await autosave(store);
    expect(calls()).toEqual(['deleteBorehole B-1', 'deleteSite Beta']);
  });

  it('requests during a running pass collapse into exactly one further pass', async () => {
    const { fake, store } = await loaded();
    const calls = callsFrom(fake);
    store.sites[0].name = 'Alfa 2';
    const release = hold(fake);
    const first = store.flush();
    await macrotask();
    expect(store.running).toBe(true);
    store.sites[1].name = 'Beta 2';
    // These return at once, without waiting for the running pass.
    await Promise.all([store.flush(), store.flush(), store.flush()]);
    expect(calls()).toEqual(['saveSite Alfa 2@0']);
    release();
    await first;
    await idle(store);
    expect(calls()).toEqual(['saveSite Alfa 2@0', 'info', 'saveSite Beta 2@1', 'info']);
    expect(store.timer).toBeNull();
  });

  it('works on a copy: an edit made during a pass is written by the next pass', async () => {
    const { fake, store } = await loaded();
    await opened(store, store.sites[0].boreholes[0]);
    const calls = callsFrom(fake);
    store.sites[0].boreholes[0].name = 'A-1 nová';
    const release = hold(fake);
    flushSync();
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    store.sites[0].boreholes[0].name = 'A-1 novější';
    release();
    await idle(store);
    expect(calls()).toEqual(['saveBorehole A-1 nová@0', 'info']);
    await autosave(store);
    expect(calls().slice(2)).toEqual(['saveBorehole A-1 novější@0', 'info']);
  });

  it('a record that fails is named, the rest of the pass goes on, and the failed one is tried again by itself', async () => {
    const { fake, store } = await loaded();
    await opened(store, ...store.sites.flatMap((s) => s.boreholes));
    const calls = callsFrom(fake);
    const infoBefore = store.dbInfo;
    store.save.at = '10:00';
    // Every record changes; the second borehole write fails.
    store.sites.forEach((s) => {
      s.notes = 'x';
      s.boreholes.forEach((b) => (b.notes = 'x'));
    });
    store.options.margin = 11;
    fake.failWhen = (line) => (line === 'saveBorehole A-2@1' ? new Error('UNIQUE constraint failed: layers.id') : null);
    await autosave(store);
    expect(calls()).toEqual([
      'saveSites Alfa@0 Beta@1', 'saveBorehole A-1@0', 'saveBorehole A-2@1', 'saveBorehole B-1@0',
      'setSetting options', 'info',
    ]);
    expect(store.save).toEqual({
      status: 'error',
      at: '10:00',
      error: 'vrt „A-2“ (lokalita „Alfa“): UNIQUE constraint failed: layers.id',
    });
    expect(store.dbInfo).not.toBe(infoBefore);
    expect([...fake.boreholes.values()].map((b) => [b.borehole.name, b.borehole.notes])).toEqual([
      ['A-1', 'x'], ['A-2', ''], ['B-1', 'x'],
    ]);

    // The retry, without any further change, sends exactly what is still unsaved.
    await vi.advanceTimersByTimeAsync(SAVE_RETRY_MS - 10);
    expect(calls()).toHaveLength(6);
    await vi.advanceTimersByTimeAsync(10);
    await idle(store);
    expect(calls().slice(6)).toEqual(['saveBorehole A-2@1']);
    expect(store.save.status).toBe('error');

    fake.failWhen = null;
    await vi.advanceTimersByTimeAsync(SAVE_RETRY_MS);
    await idle(store);
    expect(calls().slice(7)).toEqual(['saveBorehole A-2@1', 'info']);
    expect(store.save).toEqual({ status: 'saved', at: expect.stringMatching(/^\d\d:\d\d$/), error: '' });
    // Saved: nothing more is tried.
    await vi.advanceTimersByTimeAsync(5 * SAVE_RETRY_MS);
    expect(calls()).toHaveLength(9);
  });

  const locked = () => new Error('database is locked');
  const full = () => new Error('database or disk is full');
  const gone = 'soubor databáze /data/stralo.db byl smazán: změny se už nemají kam uložit a zůstávají jen v okně';
  it.each([
    ['the database file was deleted', () => new Error(gone),
      ['saveBorehole A-1@0'],
      gone],
    ['a locked file refuses the first record', () => locked(),
      ['saveBorehole A-1@0'],
      'database is locked'],
    ['the file is locked from the second record on', (line: string) => (line === 'saveBorehole A-1@0' ? null : locked()),
      ['saveBorehole A-1@0', 'saveBorehole A-2@1'],
      'database is locked'],
    ['a full disk refuses every record', () => full(),
      ['saveBorehole A-1@0', 'saveBorehole A-2@1', 'saveBorehole B-1@0', 'setSetting options'],
      'vrt „A-1“ (lokalita „Alfa“): database or disk is full (neuložených záznamů: 4)'],
    ['one record is refused', (line: string) => (line === 'saveBorehole A-2@1' ? full() : null),
      ['saveBorehole A-1@0', 'saveBorehole A-2@1', 'saveBorehole B-1@0', 'setSetting options', 'info'],
      'vrt „A-2“ (lokalita „Alfa“): database or disk is full'],
  ])('when %s, the pass tries exactly what it should, and the retry saves everything once storage takes it', async (_what, refuse, tried, error) => {
    const { fake, store } = await loaded();
    await opened(store, ...store.sites.flatMap((s) => s.boreholes));
    const calls = callsFrom(fake);
    store.sites.forEach((s) => s.boreholes.forEach((b) => (b.notes = 'během zámku')));
    store.options.margin = 11;
    fake.failWhen = refuse;
    await autosave(store);
    // A busy answer ends the pass at once: every further call would wait out
    // the busy timeout only to fail the same way. Other refusals leave the
    // rest of the pass going.
    expect(calls()).toEqual(tried);
    expect(store.save).toMatchObject({ status: 'error', error });
    const kept = [...fake.boreholes.values()].filter((b) => b.borehole.notes === 'během zámku').length;

    // Still refused: the retry comes back every few seconds by itself.
    for (let i = 0; i < 2; i++) await vi.advanceTimersByTimeAsync(SAVE_RETRY_MS);
    await idle(store);
    expect(store.save.status).toBe('error');

    fake.failWhen = null; // the lock is gone, the space freed
    const before = calls().length;
    await vi.advanceTimersByTimeAsync(SAVE_RETRY_MS);
    await idle(store);
    expect(store.save.status).toBe('saved');
    expect(calls().slice(before).filter((c) => c.startsWith('save'))).toHaveLength(3 - kept);
    expect([...fake.boreholes.values()].filter((b) => b.borehole.notes === 'během zámku')).toHaveLength(3);
    expect(fake.settings.get('options')).toBe(JSON.stringify(store.options));
  });

  it('steady changes every 50 ms reach storage within a second and then every second, each pass with the latest text', async () => {
    const { fake, store } = await loaded();
    const borehole = store.sites[0].boreholes[0];
    await opened(store, borehole);
    let elapsed = 0;
    const sent: [number, number][] = []; // when a pass sent the borehole, and how much of the text
    const save = fake.saveBorehole;
    fake.saveBorehole = (siteId, b, position) => {
      sent.push([elapsed, b.notes.length]);
      return save(siteId, b, position);
    };
    for (; elapsed < 3000; elapsed += 50) {
      borehole.notes += 'a';
      flushSync();
      await vi.advanceTimersByTimeAsync(50);
    }
    await idle(store);
    expect(sent.length).toBeGreaterThanOrEqual(3);
    expect(sent[0][0]).toBeLessThan(1000);
    for (let i = 1; i < sent.length; i++) expect(sent[i][0] - sent[i - 1][0]).toBeLessThanOrEqual(1000);
    // Each pass carries every change made before it began.
    for (const [at, length] of sent) expect(length).toBe(at / 50 + 1);
  });

  it('replacing all data by the demonstration writes the new sites, then deletes the old ones', async () => {
    const { fake, store } = await loaded();
    const calls = callsFrom(fake);
    store.open(store.sites[0].boreholes[0].id);
    store.resetToDemo();
    await autosave(store);
    expect(calls()).toEqual([
      'saveSites Bytový dům Libeň@0 Monitoring skládky Kladno@1',
      'saveBorehole J-1@0', 'saveBorehole J-2@1', 'saveBorehole HV-1@0',
      'deleteBorehole A-1', 'deleteBorehole A-2', 'deleteBorehole B-1',
      'deleteSite Alfa', 'deleteSite Beta',
      'info',
    ]);
    expect(fake.settings.get('seeded')).toBe('2026-01-01T00:00:00.000Z');
  });

  it('survives a reload: what a pass wrote loads back as saved', async () => {
    const { fake, store } = await loaded();
    await opened(store, store.sites[0].boreholes[0]);
    store.sites[0].boreholes[0].layers.push(newLayer(store.sites[0].boreholes[0].layers[0]));
    store.open(store.sites[1].boreholes[0].id);
    await autosave(store);

    const reloaded = await started(fake);
    expect(reloaded.sites.map((s) => s.boreholes.map((b) => b.layers.length))).toEqual([[2, 0], [0]]);
    expect([reloaded.tabs, reloaded.active]).toEqual([store.tabs, store.active]);
    const calls = callsFrom(fake);
    await autosave(reloaded);
    expect(calls()).toEqual([]);
  });
});

describe('a large project', () => {
  afterEach(() => vi.restoreAllMocks());

  /** 100 sites of 10 boreholes with 50 layers each. */
  function largeProject(): Site[] {
    return Array.from({ length: 100 }, (_, s) => {
      const site = newSite(`Lokalita ${s}`);
      site.boreholes = Array.from({ length: 10 }, (_, b) => {
        const borehole = newBorehole(`J-${s}-${b}`);
        for (let l = 0; l < 50; l++) {
          const layer = newLayer(borehole.layers[l - 1] ?? null);
          layer.description = `vrstva ${l}`;
          borehole.layers.push(layer);
        }
        return borehole;
      });
      return site;
    });
  }

  async function largeLoaded() {
    const fake = fakeStorage({ sites: largeProject(), settings: settledSettings() });
    const store = await started(fake);
    await autosave(store);
    const site = store.sites[57];
    const borehole = site.boreholes[3];
    store.open(borehole.id);
    await autosave(store);
    return { fake, store, site, borehole };
  }

  it.each([
    ['a layer description', (_s: Site, b: Borehole) => (b.layers[20].description = 'jíl tuhý'), ['saveBorehole J-57-3@3', 'info'], false],
    ['the site name and a layer', (s: Site, b: Borehole) => {
      s.name = 'Obchvat';
      b.layers[0].to = 0.4;
    }, ['saveSite Obchvat@57', 'saveBorehole J-57-3@3', 'info'], true],
  ])('after an edit of %s, a pass fingerprints and writes only the touched records', async (_what, edit, expected, siteEdited) => {
    const { fake, store, site, borehole } = await largeLoaded();
    const siteCalls = vi.spyOn(fingerprint, 'site');
    const boreholeCalls = vi.spyOn(fingerprint, 'borehole');
    const calls = callsFrom(fake);
    edit(site, borehole);
    await autosave(store);
    expect(calls()).toEqual(expected);
    expect(boreholeCalls.mock.calls.map(([, , b]) => b.id)).toEqual([borehole.id]);
    expect(siteCalls.mock.calls.map(([s]) => s.id)).toEqual(siteEdited ? [site.id] : []);
    expect(fake.boreholes.get(borehole.id)!.borehole).toEqual(JSON.parse(JSON.stringify(borehole)));
  });

  it.each([
    ['closed in the same step', (s: Store, b: Borehole) => {
      b.layers[5].description = 'písek';
      s.close(b.id);
    }],
    ['edited in the step that opened it', (s: Store, _b: Borehole) => {
      const other = s.sites[3].boreholes[8];
      s.open(other.id);
      other.layers[5].description = 'písek';
    }],
  ])('an edit of a borehole %s is written', async (_what, step) => {
    const { fake, store, borehole } = await largeLoaded();
    const calls = callsFrom(fake);
    step(store, borehole);
    await autosave(store);
    const written = calls().filter((c) => c.startsWith('saveBorehole'));
    expect(written).toHaveLength(1);
    const id = written[0].startsWith('saveBorehole J-57-3') ? borehole.id : store.sites[3].boreholes[8].id;
    expect(fake.boreholes.get(id)!.borehole.layers[5].description).toBe('písek');
  });

  it('deleting the first site writes the new positions of all the others in one call', async () => {
    const { fake, store } = await largeLoaded();
    const first = store.sites[0];
    const calls = callsFrom(fake);
    store.deleteSite(first.id);
    await autosave(store);
    const names = store.sites.map((s, i) => `${s.name}@${i}`);
    expect(calls()).toEqual([
      `saveSites ${names.join(' ')}`,
      ...first.boreholes.map((b) => `deleteBorehole ${b.name}`),
      `deleteSite ${first.name}`,
      'info',
    ]);
    expect([...fake.sites.values()].sort((a, b) => a.position - b.position).map((s) => `${s.site.name}@${s.position}`)).toEqual(names);
    // Saved as written: the next pass writes only what changes next.
    const before = calls().length;
    store.sites[1].name = 'Obchvat';
    await autosave(store);
    expect(calls().slice(before)).toEqual(['saveSite Obchvat@1', 'info']);
  });

  it('opening and closing tabs over the project writes nothing but the session', async () => {
    const { fake, store } = await largeLoaded();
    const calls = callsFrom(fake);
    for (const site of store.sites.slice(0, 5)) for (const b of site.boreholes) store.open(b.id);
    await autosave(store);
    store.closeMany([...store.tabs]);
    await autosave(store);
    expect(calls()).toEqual(['setSetting session', 'setSetting session']);
  });
});

describe('a start in two parts', () => {
  /**
   * A start whose lists come when `come()` is called. The first site's
   * boreholes come whole; the second has B-1 (a layer) and B-2 (two layers).
   */
  async function twoPartStart(settings: (sites: Site[]) => Record<string, string> = () => settledSettings(), listsText?: (text: string) => string) {
    const sites = storedSites();
    sites[1].boreholes[0].layers.push({ ...newLayer(null), to: 2, description: 'jíl' });
    const b2 = newBorehole('B-2');
    b2.layers.push({ ...newLayer(null), to: 1.5, description: 'písek' }, { ...newLayer(null), to: 7 });
    sites[1].boreholes.push(b2);
    let come!: () => void;
    const fake = fakeStorage({ sites, settings: settings(sites) });
    startInTwoParts(fake, new Promise<void>((resolve) => (come = resolve)), listsText);
    const store = new Store(fake, { start: true, notify: () => {} });
    stores.push(store);
    return { fake, store, sites, come };
  }

  /** Asks for the second part, as the page does after its first frame, and lets it come. */
  async function listsCome(store: Store, come: () => void): Promise<void> {
    store.loadRest();
    come();
    await store.whenListsIn();
    // The rest is read in slices between frames.
    await vi.advanceTimersByTimeAsync(100);
  }

  it('shows the sites and depths at once and every borehole whole once its lists have come', async () => {
    const { store, sites, come } = await twoPartStart();
    await store.started;
    expect([store.ready, store.listsIn]).toEqual([true, false]);
    const [a1] = store.sites[0].boreholes;
    const [b1, b2] = store.sites[1].boreholes;
    expect([a1, b1, b2].map((b) => store.boreholeDepth(b))).toEqual([boreholeDepth(sites[0].boreholes[0]), 2, 7]);
    expect([a1, b1, b2].map((b) => store.listsReadable(b))).toEqual([true, false, false]);
    // A borehole made meanwhile is the store's own and whole.
    expect(store.listsReadable(store.addBorehole(store.sites[1]))).toBe(true);

    await listsCome(store, come);
    expect(store.listsIn).toBe(true);
    expect(store.listsReadable(b2)).toBe(true);
    expect(store.boreholeDepth(b2)).toBe(7);
    sites.forEach((site, s) => site.boreholes.forEach((b, i) => expect(JSON.stringify(store.asLoaded(store.sites[s].boreholes[i]))).toBe(JSON.stringify(b))));
  });

  it('holds a pass until the lists have come, then saves a borehole moved meanwhile with all its records', async () => {
    const { fake, store, come } = await twoPartStart();
    await store.started;
    const [b1, b2] = store.sites[1].boreholes;
    store.deleteBorehole(store.sites[1], b1.id);
    await autosave(store).catch(() => {});
    expect(fake.log.filter((l) => l.startsWith('save') || l.startsWith('delete'))).toEqual([]);

    await listsCome(store, come);
    await idle(store);
    expect(fake.log.filter((l) => l.startsWith('save') || l.startsWith('delete'))).toEqual(['saveBorehole B-2@0', 'deleteBorehole B-1']);
    expect(fake.boreholes.get(b2.id)?.borehole.layers.map((l) => l.description)).toEqual(['písek', '']);
  });

  it('opens a borehole asked for early once its lists have come, and its edits are saved', async () => {
    const { fake, store, come } = await twoPartStart();
    await store.started;
    const b2 = store.sites[1].boreholes[1];
    store.open(b2.id);
    expect(store.tabs).toEqual([]);

    await listsCome(store, come);
    expect([store.tabs, store.active]).toEqual([[b2.id], b2.id]);
    await autosave(store);
    store.current!.borehole.layers[0].description = 'písek jemný';
    await autosave(store);
    expect(fake.boreholes.get(b2.id)?.borehole.layers[0].description).toBe('písek jemný');
  });

  it('a start with open tabs waits for the lists, so the open boreholes are whole from the first frame', async () => {
    const session = (sites: Site[]) => settledSettings({ session: JSON.stringify({ tabs: [sites[1].boreholes[1].id], active: sites[1].boreholes[1].id }) });
    const { store, come } = await twoPartStart(session);
    await vi.advanceTimersByTimeAsync(20);
    expect(store.ready).toBe(false);
    come();
    await store.started;
    expect(store.ready).toBe(true);
    expect(store.current?.borehole.layers.map((l) => l.to)).toEqual([1.5, 7]);
  });

  it.each([
    ['the second part fails: the whole load gives the lists', () => { throw new Error('stale'); }, null, ''],
    ['neither part can be had: the start ends as a failed load', () => { throw new Error('stale'); }, new Error('disk I/O error'), 'Error: disk I/O error'],
  ])('%s', async (_, listsText, wholeError, loadError) => {
    const { fake, store, come } = await twoPartStart(undefined, listsText);
    await store.started;
    fake.failWhen = (line) => (line === 'loadAll' ? wholeError : null);
    store.loadRest();
    come();
    await store.whenListsIn().catch(() => {});
    expect(store.loadError).toBe(loadError);
    expect(store.listsIn).toBe(loadError === '');
    if (loadError === '') expect(store.asLoaded(store.sites[1].boreholes[1]).layers.length).toBe(2);
  });
});
