// @vitest-environment jsdom
// The desktop export written by the host from the database: it starts only
// once every change is saved, names exactly the store's document, and falls
// back to the page's own writing when something stays unsaved.
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { newBorehole, newLayer, newSite, type Borehole, type Site } from '../../records/records';
import { fakeStorage, type FakeStorage } from '../storage/fakeStorage';
import type { HostExportArgs } from './hostExport';

const bridge = vi.hoisted(() => ({
  calls: [] as { cmd: string; args?: Record<string, unknown> }[],
  answers: {} as Record<string, unknown>,
  /** Called with the arguments of db_export_file as the host would see them. */
  onExport: null as ((args: HostExportArgs) => void) | null,
}));

vi.mock('../storage/bridge', () => ({
  hasBridge: () => true,
  takeStartLoad: () => null,
  fetchStartLists: () => Promise.reject(new Error('no bridge in tests')),
  invoke: async (cmd: string, args?: Record<string, unknown>) => {
    bridge.calls.push({ cmd, args });
    if (cmd === 'db_export_file') bridge.onExport?.(JSON.parse(JSON.stringify(args)) as HostExportArgs);
    const answer = bridge.answers[cmd];
    if (answer instanceof Error) throw answer;
    return answer ?? (cmd === 'fs_write_open' ? 7 : null);
  },
  appendToFile: async (handle: number, text: string) => {
    bridge.calls.push({ cmd: 'fs_write_append', args: { handle, text } });
  },
  invokeReply: async () => 'null',
}));
vi.mock('../storage/storage', () => ({ storage: null, isWebDemo: false }));

import { documentText, EXPORT_TOO_LARGE, exportAll, exportSite, MAX_EXCHANGE_BYTES } from './exchange';
import { Store } from '../store.svelte';

let alerts: string[] = [];
const stores: Store[] = [];

beforeEach(() => {
  bridge.calls = [];
  bridge.answers = { dialog_save: '/tmp/out.stralo.json' };
  bridge.onExport = null;
  alerts = [];
  window.alert = (text?: unknown) => void alerts.push(String(text));
});

afterEach(() => {
  for (const s of stores.splice(0)) s.dispose();
});

/** A stored site with the storage keys (as storage answers, boreholes last) and one borehole. */
function storedSite(name: string): Site {
  const b = newBorehole(`${name}-1`);
  b.layers.push({ ...newLayer(null), description: 'Hlína "písčitá"\t\\ \u0001 žluť', to: 0.1 });
  b.x = 1e21;
  b.y = -0.5;
  const { boreholes: _b, ...own } = newSite(name);
  return { ...own, remoteId: null, remoteRev: null, pulledAt: null, updatedAt: '2026-12-01T10:00:00.000Z', boreholes: [b] };
}

async function started(fake: FakeStorage): Promise<Store> {
  const store = new Store(fake, { start: true, notify: () => {} });
  stores.push(store);
  await store.started;
  return store;
}

/** Storage holding the given sites, as the database would after a save. */
function storageWith(sites: Site[]): FakeStorage {
  const fake = fakeStorage({ settings: { seeded: '2026-01-01T00:00:00.000Z' } });
  sites.forEach(({ boreholes, ...site }, position) => {
    fake.sites.set(site.id, { site, position });
    boreholes.forEach((borehole: Borehole, i) => fake.boreholes.set(borehole.id, { siteId: site.id, borehole, position: i }));
  });
  return fake;
}

/**
 * The file the host writes for these arguments from what storage holds at
 * that moment, made with the script's own JSON.stringify: the head and tail
 * as given, each site's fields as named, its boreholes as stored.
 */
function hostFile(args: HostExportArgs, fake: FakeStorage): string {
  const doc = JSON.parse(`${args.head}]${args.tail}`) as Record<string, unknown>;
  doc.sites = args.sites.map(({ fields }) =>
    Object.fromEntries(
      fields.map(([key, value]) => {
        if (key !== 'boreholes') return [key, value];
        const ids = value as string[];
        const stored = [...fake.boreholes.values()].filter((b) => b.siteId === fields.find(([k]) => k === 'id')![1]);
        expect(stored.sort((a, b) => a.position - b.position).map((b) => b.borehole.id)).toEqual(ids);
        return [key, stored.map((b) => JSON.parse(JSON.stringify(b.borehole)) as Borehole)];
      }),
    ),
  );
  return JSON.stringify(doc, null, 2);
}

/** What the page itself wrote through fs_write_append, once the file was finished. */
function pageFile(): string {
  expect(bridge.calls.at(-1)).toEqual({ cmd: 'fs_write_close', args: { handle: 7 } });
  return bridge.calls.filter((c) => c.cmd === 'fs_write_append').map((c) => c.args!.text as string).join('');
}

describe('export written by the host', () => {
  it('saves every change first and names exactly the store\'s document, storage keys only where the store has them', async () => {
    const fake = storageWith([storedSite('Alfa'), storedSite('Beta')]);
    const store = await started(fake);
    // A site made in this session, with a borehole, and an edit of an opened borehole.
    const made = store.addSite();
    made.name = 'Nová "lokalita"';
    store.addBorehole(made);
    const opened = store.sites.find((s) => s.name === 'Alfa')!.boreholes[0];
    store.open(opened.id);
    store.active = opened.id;
    flushSync();
    opened.layers[0].description = 'upraveno těsně před exportem';
    let file = '';
    bridge.onExport = (args) => {
      expect(args.path).toBe('/tmp/out.stralo.json');
      expect(args.maxBytes).toBe(MAX_EXCHANGE_BYTES);
      file = hostFile(args, fake);
    };

    expect(await exportAll(store)).toBe(true);
    expect(alerts).toEqual([]);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['dialog_save', 'db_export_file']);
    const expected = documentText({ app: 'Stralo', version: 2, sites: store.sites, options: store.options, templates: store.templates });
    expect(file).toBe(expected);
    expect(file).toContain('upraveno těsně před exportem');
    const doc = JSON.parse(file);
    expect(Object.keys(doc.sites[0])).toEqual(['id', 'code', 'name', 'client', 'locality', 'coordSystem', 'heightSystem', 'notes', 'boreholes', 'origin']);
    expect(Object.keys(doc.sites[1])).toContain('updatedAt');
  });

  it('one site: no options and no templates', async () => {
    const fake = storageWith([storedSite('Alfa')]);
    const store = await started(fake);
    let file = '';
    bridge.onExport = (args) => void (file = hostFile(args, fake));
    expect(await exportSite(store.sites[0], store)).toBe(true);
    expect(file).toBe(documentText({ app: 'Stralo', version: 2, sites: [store.sites[0]] }));
  });

  it.each([
    ['a record storage refuses', (fake: FakeStorage) => void (fake.failWhen = (line) => (line.startsWith('saveSite') ? new Error('database is locked') : null)), {}],
    ['boreholes the database does not hold as shown', () => {}, { db_export_file: new Error('not saved: the database does not hold the boreholes of site x as the window shows them') }],
  ])('after %s the page writes the file itself, the same document', async (_what, breakIt, answers) => {
    const fake = storageWith([storedSite('Alfa')]);
    const store = await started(fake);
    store.addSite().name = 'Neuložená';
    breakIt(fake);
    Object.assign(bridge.answers, answers);
    expect(await exportAll(store)).toBe(true);
    expect(alerts).toEqual([]);
    expect(bridge.calls.find((c) => c.cmd === 'fs_write_open')!.args).toEqual({ path: '/tmp/out.stralo.json', maxBytes: MAX_EXCHANGE_BYTES });
    expect(pageFile()).toBe(documentText({ app: 'Stralo', version: 2, sites: store.sites, options: store.options, templates: store.templates }));
  });

  it.each([
    ['a file past the limit', new Error('too large: the file has more than 268435456 bytes'), `Soubor se nepodařilo uložit: ${EXPORT_TOO_LARGE}`],
    ['a failed write', new Error('cannot write /tmp/out.stralo.json: No space left on device'), 'Soubor se nepodařilo uložit: cannot write /tmp/out.stralo.json: No space left on device'],
  ])('says why after %s, and the page does not write it instead', async (_what, error, notice) => {
    const store = await started(storageWith([storedSite('Alfa')]));
    bridge.answers.db_export_file = error;
    expect(await exportAll(store)).toBe(false);
    expect(alerts).toEqual([notice]);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['dialog_save', 'db_export_file']);
  });

  it('a cancelled dialog saves nothing and asks the host for nothing', async () => {
    const fake = storageWith([storedSite('Alfa')]);
    const store = await started(fake);
    bridge.answers.dialog_save = null;
    expect(await exportAll(store)).toBe(false);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['dialog_save']);
  });

  it('waits for a pass that is running and then saves what changed during it', async () => {
    const fake = storageWith([storedSite('Alfa')]);
    const store = await started(fake);
    let release!: () => void;
    fake.gate = new Promise((resolve) => (release = resolve));
    store.sites[0].name = 'První';
    flushSync();
    const running = store.flush();
    store.sites[0].name = 'Druhá';
    // What storage holds at the moment saveNow resolves.
    const saved = store.saveNow().then((ok) => [ok, fake.sites.get(store.sites[0].id)!.site.name]);
    await Promise.resolve();
    fake.gate = null;
    release();
    await running;
    expect(await saved).toEqual([true, 'Druhá']);
  });
});
