// An in-memory storage adapter for tests: it logs every call, keeps what was
// written, and can be told to fail a call or to hold calls until released.
import { boreholeDepth, type Borehole, type Site } from '../../records/records';
import { LIST_KEYS, PendingLists, type BoreholeHead, type Heads } from './start/startLists';
import { IMPORT_GONE_TEXT, type Batch, type DbInfo, type SiteFields, type StorageAdapter } from './storageAdapter';

export interface FakeStorage extends StorageAdapter {
  /** One line per call, e.g. "saveSite A@0", "saveSites A@0 B@1", "saveBorehole J-1@0", "setSetting session". */
  log: string[];
  sites: Map<string, { site: SiteFields; position: number }>;
  boreholes: Map<string, { siteId: string; borehole: Borehole; position: number }>;
  settings: Map<string, string>;
  /** When it returns an error for a call line, that call rejects with it. */
  failWhen: ((line: string, index: number) => Error | null) | null;
  /** While set, every call waits for it first. */
  gate: Promise<void> | null;
  /** The batches of the open import, not yet stored. */
  staged: Batch[];
}

const copy = <T>(v: T): T => JSON.parse(JSON.stringify(v)) as T;

export function fakeStorage(initial: { sites?: Site[]; settings?: Record<string, string> } = {}): FakeStorage {
  const fake: FakeStorage = {
    log: [],
    sites: new Map(),
    boreholes: new Map(),
    settings: new Map(Object.entries(initial.settings ?? {})),
    failWhen: null,
    gate: null,
    staged: [],
    info: () =>
      step('info', (): DbInfo => ({
        path: 'memory',
        nextToExe: false,
        sqliteVersion: '—',
        inUserFolder: false,
        schemaVersion: 1,
        sites: fake.sites.size,
        boreholes: fake.boreholes.size,
        layers: [...fake.boreholes.values()].reduce((n, b) => n + b.borehole.layers.length, 0),
      })),
    loadAll: () =>
      step('loadAll', () =>
        [...fake.sites.values()]
          .sort((a, b) => a.position - b.position)
          .map(({ site }) => ({
            ...copy(site),
            boreholes: [...fake.boreholes.values()]
              .filter((b) => b.siteId === site.id)
              .sort((a, b) => a.position - b.position)
              .map((b) => copy(b.borehole)),
          })),
      ),
    saveSite: (site, position) =>
      step(`saveSite ${site.name}@${position}`, () => {
        fake.sites.set(site.id, { site: copy(site), position });
      }),
    // All or none, as storage keeps one call.
    saveSites: (sites) =>
      step(`saveSites ${sites.map(({ site, position }) => `${site.name}@${position}`).join(' ')}`, () => {
        for (const { site, position } of sites) fake.sites.set(site.id, { site: copy(site), position });
      }),
    saveBorehole: (siteId, borehole, position) =>
      step(`saveBorehole ${borehole.name}@${position}`, () => {
        fake.boreholes.set(borehole.id, { siteId, borehole: copy(borehole), position });
      }),
    // An import's batches wait in `staged` until the publish stores them all.
    beginImport: () =>
      step('beginImport', () => {
        const id = ++openImport;
        const open = () => {
          if (openImport !== id) throw new Error(IMPORT_GONE_TEXT);
        };
        const end = () => {
          if (openImport === id) openImport = 0;
          fake.staged = [];
        };
        fake.staged = [];
        return {
          stage: (batch: Batch) =>
            step(`stageImport ${batch.sites.length}+${batch.boreholes.length}`, () => {
              open();
              fake.staged.push(copy(batch));
            }),
          publish: () =>
            step('publishImport', () => {
              open();
              const batches = fake.staged;
              end();
              for (const { sites } of batches) for (const { site, position } of sites) fake.sites.set(site.id, { site, position });
              for (const { boreholes } of batches) {
                for (const { siteId, borehole, position } of boreholes) fake.boreholes.set(borehole.id, { siteId, borehole, position });
              }
            }),
          abort: () =>
            step('abortImport', () => {
              if (openImport === id) end();
            }),
        };
      }),
    deleteSite: (id) =>
      step(`deleteSite ${fake.sites.get(id)?.site.name ?? id}`, () => {
        fake.sites.delete(id);
        for (const [bid, b] of fake.boreholes) if (b.siteId === id) fake.boreholes.delete(bid);
      }),
    deleteBorehole: (id) =>
      step(`deleteBorehole ${fake.boreholes.get(id)?.borehole.name ?? id}`, () => {
        fake.boreholes.delete(id);
      }),
    getSetting: (key) => step(`getSetting ${key}`, () => fake.settings.get(key) ?? null),
    setSetting: (key, value) =>
      step(`setSetting ${key}`, () => {
        fake.settings.set(key, value);
      }),
  };

  let openImport = 0;

  async function step<T>(line: string, act: () => T): Promise<T> {
    const index = fake.log.length;
    fake.log.push(line);
    if (fake.gate) await fake.gate;
    const error = fake.failWhen?.(line, index);
    if (error) throw error;
    return act();
  }

  for (const [position, site] of (initial.sites ?? []).entries()) {
    const { boreholes, ...fields } = copy(site);
    fake.sites.set(site.id, { site: fields, position });
    boreholes.forEach((b, i) => fake.boreholes.set(b.id, { siteId: site.id, borehole: b, position: i }));
  }
  return fake;
}

/** The lines of a text as the second part of a start-up load gives them. */
export const linesOf = (text: string): string[] => (text === '' ? [] : text.split('\n'));

/**
 * A start-up load of `sites` in two parts, as the desktop host answers it:
 * the heads (the first site's boreholes whole) and the lists' text.
 */
export function twoPartAnswer(sites: readonly Site[]): { heads: Heads; lists: string } {
  const lines: string[] = [];
  const heads = copy(sites).map((site, s) => ({
    ...site,
    boreholes: site.boreholes.map((b) => {
      const lists: Record<string, unknown> = { id: b.id };
      const head: Record<string, unknown> = {};
      for (const [key, value] of Object.entries(b)) {
        if ((LIST_KEYS as readonly string[]).includes(key)) lists[key] = value;
        else head[key] = value;
      }
      lines.push(JSON.stringify(lists));
      return s === 0 ? b : ({ ...head, depth: boreholeDepth(b) } as BoreholeHead);
    }),
  }));
  return { heads: { sites: heads }, lists: lines.join('\n') };
}

/**
 * Gives the fake the desktop start in two parts: the second part waits for
 * `lists` and then comes as `listsText` makes it from the right text (or
 * fails as it throws). Logged as "loadStart" and "startLists".
 */
export function startInTwoParts(
  fake: FakeStorage,
  lists: Promise<void>,
  listsText: (text: string) => string = (text) => text,
): void {
  fake.loadStart = async () => {
    fake.log.push('loadStart');
    const sites = await fake.loadAll();
    fake.log.pop();
    const answer = twoPartAnswer(sites);
    const pending = new PendingLists(
      answer.heads,
      async () => {
        fake.log.push('startLists');
        await lists;
        return linesOf(listsText(answer.lists));
      },
      () => fake.loadAll(),
    );
    return { sites: pending.sites, lists: pending };
  };
}
