// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { newBorehole, newLayer, newSite, type Site } from '../../records/records';
import { defaultOptions } from '../../sheet/options';

const bridge = vi.hoisted(() => ({
  calls: [] as { cmd: string; args?: Record<string, unknown> }[],
  answers: {} as Record<string, unknown>,
}));

vi.mock('../storage/bridge', () => ({
  hasBridge: () => true,
  takeStartLoad: () => null,
  fetchStartLists: () => Promise.reject(new Error('no bridge in tests')),
  invoke: async (cmd: string, args?: Record<string, unknown>) => {
    bridge.calls.push({ cmd, args });
    const answer = bridge.answers[cmd];
    if (answer instanceof Error) throw answer;
    return answer ?? (cmd === 'fs_write_open' ? 7 : null);
  },
  appendToFile: async (handle: number, text: string) => {
    bridge.calls.push({ cmd: 'fs_write_append', args: { handle, text } });
    const answer = bridge.answers.fs_write_append;
    if (answer instanceof Error) throw answer;
  },
  invokeReply: async (cmd: string, args?: Record<string, unknown>) => {
    bridge.calls.push({ cmd, args });
    const answer = bridge.answers[cmd];
    if (answer instanceof Error) throw answer;
    // The host answers fs_read_json with the file's document itself.
    return cmd === 'fs_read_json' ? String(answer) : JSON.stringify(answer ?? null);
  },
}));

import {
  confirmResetToDemo,
  documentText,
  exportAll,
  exportSite,
  importSites,
  EXPORT_TOO_LARGE,
  jsonDepth,
  MAX_EXCHANGE_BYTES,
  RESET_QUESTION,
} from './exchange';
import { documentPieces } from './exchangeText';
import { fakeStorage } from '../storage/fakeStorage';
import { Store } from '../store.svelte';

let alerts: string[] = [];

beforeEach(() => {
  bridge.calls = [];
  bridge.answers = {};
  alerts = [];
  window.alert = (text?: unknown) => void alerts.push(String(text));
});

function site(name: string, code = ''): Site {
  const s = newSite(name);
  s.code = code;
  const b = newBorehole('J-1');
  b.layers.push(newLayer(null));
  s.boreholes.push(b);
  return s;
}

function storeWith(sites: Site[]): Store {
  const store = new Store(fakeStorage(), { start: false });
  store.sites = sites;
  return store;
}

/** What the export wrote through the shell: its pieces, joined, once the file was finished. */
function written(): { name: unknown; filters: unknown; text: string } {
  const dialog = bridge.calls.find((c) => c.cmd === 'dialog_save')!;
  expect(bridge.calls.at(-1)).toEqual({ cmd: 'fs_write_close', args: { handle: 7 } });
  const text = bridge.calls.filter((c) => c.cmd === 'fs_write_append').map((c) => c.args!.text as string).join('');
  return { name: dialog.args!.defaultName, filters: dialog.args!.filters, text };
}

/** Makes the next import read this text. */
function importFile(text: string): void {
  bridge.answers.dialog_open = '/tmp/import.stralo.json';
  bridge.answers.fs_read_json = text;
}

describe('export', () => {
  it('writes the whole project as version 2 with two-space indentation and no final line break', async () => {
    const store = storeWith([site('Alfa', 'A')]);
    store.saveTemplate('Moje');
    bridge.answers.dialog_save = '/tmp/out.stralo.json';
    expect(await exportAll(store)).toBe(true);
    const { name, filters, text } = written();
    expect(name).toBe('stralo-export.stralo.json');
    expect(filters).toEqual([{ name: 'Projekt Stralo', extensions: ['json'] }]);

    const doc = JSON.parse(text);
    expect(Object.keys(doc)).toEqual(['app', 'version', 'sites', 'options', 'templates']);
    expect(doc).toEqual({ app: 'Stralo', version: 2, sites: JSON.parse(JSON.stringify(store.sites)), options: defaultOptions(), templates: [{ name: 'Moje', options: defaultOptions() }] });
    expect(text).toBe(JSON.stringify(doc, null, 2));
    expect(text.startsWith('{\n  "app": "Stralo",\n  "version": 2,\n  "sites": [\n    {\n      "id": ')).toBe(true);
    expect(text).toContain('"samples": [],');
    expect(text.endsWith('}')).toBe(true);
    // Field order of the records is kept.
    expect(Object.keys(doc.sites[0])).toEqual(Object.keys(store.sites[0]));
  });

  it('made in pieces, the text is the whole document\'s at any piece size', () => {
    const sites = [site('Alfa', 'A'), site('Beta')];
    const rest = { options: defaultOptions(), templates: [] };
    const whole = JSON.stringify({ app: 'Stralo', version: 2, sites, ...rest }, null, 2);
    for (const size of [1, 200, 1 << 20]) expect([...documentPieces(sites, rest, size)].join('')).toBe(whole);
    expect([...documentPieces(sites, rest, 1)].length).toBe(3);
    expect(documentText({ app: 'Stralo', version: 2, sites: [] })).toBe('{\n  "app": "Stralo",\n  "version": 2,\n  "sites": []\n}');
  });

  it('a borehole never opened is written as loaded, an opened one as edited', async () => {
    const parsed = [site('Alfa')];
    parsed[0].boreholes.push({ ...newBorehole('J-2'), layers: [newLayer(null)] });
    const store = storeWith(JSON.parse(JSON.stringify(parsed)));
    store.rememberSaved(store.sites, parsed);
    store.open(store.sites[0].boreholes[1].id);
    store.sites[0].boreholes[1].layers[0].description = 'upraveno';
    bridge.answers.dialog_save = '/tmp/out.stralo.json';
    expect(await exportAll(store)).toBe(true);
    const doc = JSON.parse(written().text);
    expect(doc.sites[0].boreholes[0]).toEqual(parsed[0].boreholes[0]);
    expect(doc.sites[0].boreholes[1].layers[0].description).toBe('upraveno');
  });

  it.each([
    ['a failed write', new Error('cannot write /tmp/out.stralo.json: No space left on device'), 'Soubor se nepodařilo uložit: cannot write /tmp/out.stralo.json: No space left on device'],
    ['a file past the limit', new Error('too large: the file has more than 268435456 bytes'), `Soubor se nepodařilo uložit: ${EXPORT_TOO_LARGE}`],
  ])('says why after %s and leaves the chosen file to the host to keep', async (_what, error, notice) => {
    bridge.answers.dialog_save = '/tmp/out.stralo.json';
    bridge.answers.fs_write_append = error;
    expect(await exportAll(storeWith([site('Alfa')]))).toBe(false);
    expect(alerts).toEqual([notice]);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['dialog_save', 'fs_write_open', 'fs_write_append', 'fs_write_abort']);
    expect(bridge.calls[1].args).toEqual({ path: '/tmp/out.stralo.json', maxBytes: MAX_EXCHANGE_BYTES });
  });

  it.each([
    ['2026/041 A', 'Bytový dům', '2026_041_A.stralo.json'],
    ['', 'Monitoring skládky Kladno', 'Monitoring_skládky_Kladno.stralo.json'],
    ['', '', '.stralo.json'],
  ])('exports one site with code %j and name %j as %s, without options and templates', async (code, name, file) => {
    const s = site(name, code);
    bridge.answers.dialog_save = '/tmp/x';
    expect(await exportSite(s)).toBe(true);
    const out = written();
    expect(out.name).toBe(file);
    expect(out.filters).toEqual([{ name: 'Lokalita Stralo', extensions: ['json'] }]);
    expect(JSON.parse(out.text)).toEqual({ app: 'Stralo', version: 2, sites: [JSON.parse(JSON.stringify(s))] });
  });

  it('reports a cancelled dialog as false and writes nothing', async () => {
    expect(await exportSite(site('Alfa'))).toBe(false);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['dialog_save']);
    expect(alerts).toEqual([]);
  });
});

describe('import', () => {
  it('puts new sites in front, skips existing ones and counts both', async () => {
    const a = site('Alfa');
    const b = site('Beta');
    const store = storeWith([a, b]);
    const c = site('Gama');
    importFile(documentText({ app: 'Stralo', version: 2, sites: [a, c, b] }));
    await importSites(store);
    expect(store.sites.map((s) => s.name)).toEqual(['Gama', 'Alfa', 'Beta']);
    expect(store.sites[0]).toEqual(c);
    expect(alerts).toEqual(['Importováno lokalit: 1, přeskočeno (už existují): 2.']);
    expect(bridge.calls[0]).toEqual({ cmd: 'dialog_open', args: { filters: [{ name: 'Projekt Stralo', extensions: ['json', 'json'] }] } });
  });

  it.each([
    [2, 0, 'Importováno lokalit: 2.'],
    [0, 2, 'Importováno lokalit: 0, přeskočeno (už existují): 2.'],
    [1, 0, 'Importováno lokalit: 1.'],
  ])('%i new and %i existing sites give the notice %j', async (fresh, existing, notice) => {
    const old = [site('S1'), site('S2')].slice(0, existing);
    const store = storeWith(old);
    const news = Array.from({ length: fresh }, (_, i) => site(`N${i}`));
    importFile(JSON.stringify({ sites: [...news, ...old] }));
    await importSites(store);
    expect(alerts).toEqual([notice]);
    expect(store.sites.length).toBe(fresh + existing);
  });

  it('ignores the options and templates of a whole-project file and a leading byte-order mark', async () => {
    const store = storeWith([]);
    store.options.margin = 13;
    const other = storeWith([site('Alfa')]);
    other.options.margin = 30;
    other.saveTemplate('Cizí');
    importFile('\uFEFF' + documentText({ app: 'Stralo', version: 2, sites: other.sites, options: other.options, templates: other.templates }));
    await importSites(store);
    expect(alerts).toEqual(['Importováno lokalit: 1.']);
    expect([store.options.margin, store.templates]).toEqual([13, []]);
  });

  it('completes missing fields and lists with the defaults and keeps only known fields', async () => {
    const store = storeWith([]);
    importFile(JSON.stringify({
      sites: [
        { id: 's1', name: 'Holá', remoteId: null, evil: { deep: 1 } },
        { name: 'Bez id', boreholes: [{ name: 'V-1', layers: [{ to: 2, description: '<b>jíl</b>' }, {}], water: [{ depth: 3 }] }] },
      ],
    }));
    await importSites(store);
    expect(alerts).toEqual(['Importováno lokalit: 2.']);
    const [bare, full] = store.sites;
    expect(bare).toEqual({ ...newSite('Holá'), id: 's1', remoteId: null });
    expect(Object.keys(bare)).toEqual([...Object.keys(newSite('')), 'remoteId']);
    expect(full.id).toMatch(/^[0-9a-f-]{36}$/);
    const v1 = full.boreholes[0];
    expect(Object.keys(v1)).toEqual(Object.keys(newBorehole('')));
    expect(v1).toMatchObject({ name: 'V-1', method: 'Rotační jádrové', inclination: 'svislý', x: null, samples: [] });
    expect(v1.layers.map(({ id: _i, ...l }) => l)).toEqual([
      { to: 2, lithology: 'CL', description: '<b>jíl</b>', classification: '', consistency: '', weathering: '', stratigraphy: '' },
      { to: null, lithology: 'CL', description: '', classification: '', consistency: '', weathering: '', stratigraphy: '' },
    ]);
    expect(v1.water.map(({ id: _i, ...w }) => w)).toEqual([{ depth: 3, kind: 'struck', date: '' }]);
  });

  it('gives fresh ids to records whose ids are taken, and to a site that repeats an id of the file', async () => {
    const existing = site('Alfa');
    const store = storeWith([existing]);
    const takenBorehole = existing.boreholes[0].id;
    const takenLayer = existing.boreholes[0].layers[0].id;
    importFile(JSON.stringify({
      sites: [
        { id: 'n1', name: 'Nová', boreholes: [
          { id: takenBorehole, name: 'kopie', layers: [{ id: takenLayer, to: 1 }, { id: 'L', to: 2 }, { id: 'L', to: 3 }] },
        ] },
        { id: 'n1', name: 'Nová podruhé' },
      ],
    }));
    await importSites(store);
    // The second n1 is not in the store: it is a site of its own, not one that exists already.
    expect(alerts).toEqual(['Importováno lokalit: 2.']);
    expect(store.sites.map((s) => s.name)).toEqual(['Nová', 'Nová podruhé', 'Alfa']);
    expect(store.sites[0].id).toBe('n1');
    expect(store.sites[1].id).not.toBe('n1');
    const copy = store.sites[0].boreholes[0];
    expect(copy.id).not.toBe(takenBorehole);
    const ids = copy.layers.map((l) => l.id);
    expect(ids[0]).not.toBe(takenLayer);
    expect(ids[1]).toBe('L');
    expect(new Set(ids).size).toBe(3);
    expect(store.sites[2].boreholes[0].id).toBe(takenBorehole);
  });

  it.each([
    ['text that is not JSON', '{"sites": [', /^Soubor se nepodařilo načíst: .+/],
    ['no sites list', '{"app":"Stralo","version":2}', 'Soubor se nepodařilo načíst: soubor neobsahuje žádné lokality'],
    ['a top-level null', 'null', 'Soubor se nepodařilo načíst: soubor neobsahuje žádné lokality'],
    ['a site that is not an object', '{"sites":[{"name":"ok"},"zlá"]}', 'Soubor se nepodařilo načíst: lokalita 2: záznam není objekt'],
    ['a borehole that is not an object', '{"sites":[{"boreholes":[null]}]}', 'Soubor se nepodařilo načíst: lokalita 1, vrt 1: záznam není objekt'],
    ['a number given as text', '{"sites":[{"boreholes":[{"layers":[{"to":"2,5"}]}]}]}', 'Soubor se nepodařilo načíst: lokalita 1, vrt 1, vrstva 1: pole „to“ má nesprávný typ'],
    ['a list that is not a list', '{"sites":[{"boreholes":{"a":1}}]}', 'Soubor se nepodařilo načíst: lokalita 1: pole „boreholes“ není seznam'],
    ['deep nesting', `{"sites":[{"notes":${'['.repeat(10000)}${']'.repeat(10000)}}]}`, 'Soubor se nepodařilo načíst: soubor je příliš hluboce vnořený'],
  ])('refuses %s with the failure notice and changes nothing', async (_what, text, notice) => {
    const store = storeWith([site('Alfa')]);
    const before = JSON.stringify(store.sites);
    importFile(text);
    await importSites(store);
    expect(alerts).toHaveLength(1);
    if (typeof notice === 'string') expect(alerts[0]).toBe(notice);
    else expect(alerts[0]).toMatch(notice);
    expect(JSON.stringify(store.sites)).toBe(before);
  });

  it('shows the failure notice when the picked file cannot be read or is too large, and nothing when the dialog is cancelled', async () => {
    const store = storeWith([]);
    await importSites(store);
    expect(alerts).toEqual([]);
    bridge.answers.dialog_open = '/tmp/x.json';
    bridge.answers.fs_read_json = new Error('stream did not contain valid UTF-8');
    await importSites(store);
    bridge.answers.fs_read_json = new Error('too large: the file has more than 268435456 bytes');
    await importSites(store);
    expect(alerts).toEqual([
      'Soubor se nepodařilo načíst: stream did not contain valid UTF-8',
      'Soubor se nepodařilo načíst: soubor je příliš velký (nejvýše 256 MB)',
    ]);
    expect(bridge.calls.find((c) => c.cmd === 'fs_read_json')!.args).toEqual({ path: '/tmp/x.json', maxBytes: MAX_EXCHANGE_BYTES });
    expect(store.sites).toEqual([]);
  });

  it('stages the new sites in batches and publishes them before it tells, and they then count as saved', async () => {
    const old = site('Stará');
    const fake = fakeStorage({ sites: [old] });
    const store = new Store(fake, { start: false });
    await store.init();
    await store.flushDb();
    // More sites than are shown in one frame.
    const news = Array.from({ length: 30 }, (_, i) => site(`N${i}`));
    importFile(JSON.stringify({ sites: news }));
    let storedWhenTold = -1;
    window.alert = (text?: unknown) => {
      storedWhenTold = fake.boreholes.size;
      alerts.push(String(text));
    };
    await importSites(store);
    expect(alerts).toEqual(['Importováno lokalit: 30.']);
    expect(storedWhenTold).toBe(31);
    expect(store.sites.map((s) => s.name)).toEqual([...news.map((s) => s.name), 'Stará']);
    expect(fake.log.filter((l) => l.startsWith('save') || l.includes('Import'))).toEqual(['beginImport', 'stageImport 30+30', 'publishImport']);
    // The next pass moves the older site behind them and writes nothing imported again.
    fake.log.length = 0;
    await store.flushDb();
    expect(fake.log.filter((l) => l.startsWith('save'))).toEqual(['saveSite Stará@30']);
    store.dispose();
  });

  it.each([
    ['its second batch', 'stageImport', 2],
    ['its publish', 'publishImport', 1],
  ])('stores none of the import when %s fails, changes nothing, and keeps the saves made meanwhile', async (_what, failing, nth) => {
    const own = site('Vlastní');
    const fake = fakeStorage({ sites: [own] });
    const store = new Store(fake, { start: false });
    await store.init();
    store.open(store.sites[0].boreholes[0].id);
    await store.flushDb();
    // Enough layers for two batches.
    const big = site('Velká');
    big.boreholes = Array.from({ length: 3 }, (_, i) => ({ ...newBorehole(`J-${i}`), layers: Array.from({ length: 3000 }, () => newLayer(null)) }));
    importFile(JSON.stringify({ sites: [big] }));
    let calls = 0;
    let saved: Promise<void> | null = null;
    fake.failWhen = (line) => {
      if (!line.startsWith(failing) || ++calls !== nth) return null;
      // The user edits one of the own boreholes while the import runs.
      store.sites[0].boreholes[0].name = 'upraveno při importu';
      saved = store.flushDb();
      return new Error('disk I/O error');
    };
    await importSites(store);
    await saved;
    expect(alerts).toEqual(['Soubor se nepodařilo načíst: disk I/O error']);
    expect(fake.log.filter((l) => l.includes('Import')).at(-1)).toBe('abortImport');
    expect(store.sites.map((s) => s.name)).toEqual(['Vlastní']);
    expect([...fake.sites.values()].map((s) => s.site.name)).toEqual(['Vlastní']);
    expect([...fake.boreholes.values()].map((b) => b.borehole.name)).toEqual(['upraveno při importu']);
    expect(fake.staged).toEqual([]);
  });

  it('measures nesting outside strings only', () => {
    const bytes = (text: string) => new TextEncoder().encode(text);
    expect(jsonDepth(bytes('{"a":"[[[[{{{{","b":[1,[2]]}'))).toBe(3);
    expect(jsonDepth(bytes('"\\"[[["'))).toBe(0);
  });
});

describe('replacing all data by the demonstration', () => {
  it.each([
    ['Cancel', false],
    ['OK', true],
  ])('after %s', async (_answer, ok) => {
    const store = storeWith([site('Alfa')]);
    store.open(store.sites[0].boreholes[0].id);
    const asked: string[] = [];
    // The desktop window's confirm answers asynchronously.
    window.confirm = ((text: string) => {
      asked.push(text);
      return Promise.resolve(ok);
    }) as unknown as typeof window.confirm;
    expect(await confirmResetToDemo(store)).toBe(ok);
    expect(asked).toEqual([RESET_QUESTION]);
    if (ok) {
      expect(store.sites.map((s) => s.name)).toEqual(['Bytový dům Libeň', 'Monitoring skládky Kladno']);
      expect([store.tabs, store.active, store.startSiteId]).toEqual([[], null, store.sites[0].id]);
    } else {
      expect(store.sites.map((s) => s.name)).toEqual(['Alfa']);
      expect(store.tabs).toHaveLength(1);
    }
  });
});

describe('reading the sites of a large file', () => {
  it('reads each site only as the batches reach it: a faulty site late in the file drops what was staged before it', async () => {
    const fake = fakeStorage({ sites: [] });
    const store = new Store(fake, { start: false });
    await store.init();
    // Enough layers for several batches before the faulty site.
    const big = site('Velká');
    big.boreholes = Array.from({ length: 3 }, (_, i) => ({ ...newBorehole(`J-${i}`), layers: Array.from({ length: 3000 }, () => newLayer(null)) }));
    importFile(JSON.stringify({ sites: [big, 7] }));
    const before = [fake.sites.size, fake.boreholes.size, 0, store.sites.length];
    await importSites(store);
    expect(alerts).toEqual(['Soubor se nepodařilo načíst: lokalita 2: záznam není objekt']);
    const steps = fake.log.filter((l) => l.includes('Import'));
    expect(steps[0]).toBe('beginImport');
    expect(steps.filter((l) => l.startsWith('stageImport')).length).toBeGreaterThan(0);
    expect(steps.at(-1)).toBe('abortImport');
    expect([fake.sites.size, fake.boreholes.size, fake.staged.length, store.sites.length]).toEqual(before);
    store.dispose();
  });

  // Read in parts by workers of their own, the sites come out as one reading of the whole file gives them.
  describe('read in parts', () => {
    const given = new Set(['n1', 'n2', 'n3', 'B', 'B2', 'L', 'old-site', 'taken']);
    const file = JSON.stringify({
      sites: [
        { id: 'n1', name: 'první', boreholes: [{ id: 'B', layers: [{ id: 'L', to: 1 }, { id: 'L', to: 2 }] }, { id: 'taken' }] },
        { id: 'old-site', name: 'už je', boreholes: [{ id: 'B2' }] },
        { id: 'n2', name: 'druhá', boreholes: [{ id: 'B', layers: [{ id: 'L', to: 3 }] }] },
        { id: 'n1', name: 'n1 podruhé', boreholes: [{ id: 'B2', layers: [{ id: 'taken', to: 4 }] }] },
        { id: 'n3', name: 'třetí' },
      ],
    });
    async function readInParts(text: string, partBytes?: number) {
      const { importMessages } = await import('./importReader');
      const messages = importMessages({ source: { bytes: new TextEncoder().encode(text) }, siteIds: ['old-site'], takenIds: new Set(['taken']) }, partBytes);
      const sites: Site[] = [];
      let end: unknown = null;
      for await (const m of messages) {
        if (m.kind === 'batch') {
          for (const { site, position } of m.batch.sites) sites[position] = site;
          for (const { siteId, borehole } of m.batch.boreholes) sites.find((s) => s.id === siteId)!.boreholes.push(borehole);
        } else end = m;
      }
      return { sites, end };
    }
    // Ids as given stay; a fresh one reads "*".
    const asGiven = (value: unknown): unknown =>
      JSON.parse(JSON.stringify(value), (key, v) => (key === 'id' || key === 'siteId') && typeof v === 'string' && !given.has(v) ? '*' : v);

    it('gives the same sites, ids and counts at any size of part', async () => {
      const whole = await readInParts(file);
      expect(whole.end).toEqual({ kind: 'end', added: 4, skipped: 1 });
      expect(whole.sites.map((s) => s.name)).toEqual(['první', 'druhá', 'n1 podruhé', 'třetí']);
      for (const partBytes of [1, 150, 400]) {
        const parts = await readInParts(file, partBytes);
        expect(asGiven(parts)).toEqual(asGiven(whole));
        const ids = parts.sites.flatMap((s) => [s.id, ...s.boreholes.flatMap((b) => [b.id, ...b.layers.map((l) => l.id)])]);
        expect(new Set(ids).size).toBe(ids.length);
        expect(ids).not.toContain('taken');
      }
      // Kept where first given, fresh where repeated or taken.
      const mark = (id: string) => (given.has(id) ? id : '*');
      expect(whole.sites.map((s) => [mark(s.id), s.boreholes.map((b) => [mark(b.id), b.layers.map((l) => mark(l.id))])])).toEqual([
        ['n1', [['B', ['L', '*']], ['*', []]]],
        ['n2', [['*', ['*']]]],
        ['*', [['B2', ['*']]]],
        ['n3', []],
      ]);
    });

    it('reads a file without sites in one part', async () => {
      expect(await readInParts('{"sites": []}', 1)).toEqual({ sites: [], end: { kind: 'end', added: 0, skipped: 0 } });
    });

    it('names a faulty site by its place in the whole file', async () => {
      const faulty = file.replace('"name":"třetí"', '"name":7');
      for (const partBytes of [undefined, 1]) {
        await expect(readInParts(faulty, partBytes)).rejects.toThrow('lokalita 5: pole „name“ má nesprávný typ');
      }
    });
  });

  it('lets go of each parsed site once read, and reads the same sites as from the text', async () => {
    const { readExchange } = await import('./exchangeText');
    const { lettingGo, readSites } = await import('../siteReader');
    const site = { ...newSite('Obchvat'), boreholes: [{ ...newBorehole('J-1'), layers: [{ ...newLayer(), to: 2 }] }] };
    const text = JSON.stringify({ app: 'Stralo', version: 2, sites: [site, { ...site, id: 'other' }, 7] });
    const sitesOf = (t: string) => (JSON.parse(t) as { sites: unknown[] }).sites;
    const parsed = sitesOf(text);
    expect(() => readSites(lettingGo(parsed), new Set(), new Set())).toThrow('lokalita 3: záznam není objekt');
    expect(parsed).toEqual([null, null, null]);

    const fine = sitesOf(text.replace(',7]', ']'));
    const read = readSites(lettingGo(fine), new Set(['other']), new Set());
    expect(fine).toEqual([null, null]);
    expect(read.skipped).toBe(1);
    expect(read.added.map((s) => s.name)).toEqual(['Obchvat']);
    expect(read).toEqual(readExchange(text.replace(',7]', ']'), new Set(['other']), new Set()));
  });

});
