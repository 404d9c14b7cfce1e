// Storage of the browser demonstration: the IndexedDB database "stralo-demo".
// Every operation runs in one transaction and settles when that transaction
// completes, so a resolved save is really stored.
import type { Borehole, Site } from '../../records/records';
import { wellFormedDeep } from '../../records/wellFormed';
import { IMPORT_GONE_TEXT, type Batch, type DbInfo, type ImportSession, type SiteAt, type SiteFields, type StorageAdapter } from './storageAdapter';

export const DB_NAME = 'stralo-demo';
export const DB_VERSION = 1;
export const DEMO_PATH = 'IndexedDB v tomto prohlížeči (ukázka)';

const SITES = 'sites';
const BOREHOLES = 'boreholes';
const META = 'meta';
const DELETED = 'deleted';

interface SiteRecord extends SiteFields {
  position: number;
  updatedAt: string;
}

interface BoreholeRecord {
  id: string;
  siteId: string;
  position: number;
  data: Borehole;
  updatedAt: string;
}

/** A plain data copy: what survives a trip through JSON. */
function plain<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

function now(): string {
  return new Date().toISOString();
}

/** Browser errors become Errors whose message carries the name, as users see it. */
function asError(e: unknown): Error {
  if (e && typeof e === 'object' && 'name' in e && 'message' in e) {
    const { name, message } = e as { name: string; message: string };
    return new Error(message ? `${name}: ${message}` : name);
  }
  return new Error(String(e ?? 'neznámá chyba úložiště'));
}

function openDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = factory.open(DB_NAME, DB_VERSION);
    } catch (e) {
      reject(asError(e));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(SITES)) db.createObjectStore(SITES, { keyPath: 'id' });
      if (!db.objectStoreNames.contains(BOREHOLES)) {
        db.createObjectStore(BOREHOLES, { keyPath: 'id' }).createIndex('siteId', 'siteId');
      }
      if (!db.objectStoreNames.contains(META)) db.createObjectStore(META);
      if (!db.objectStoreNames.contains(DELETED)) db.createObjectStore(DELETED);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(asError(request.error));
    request.onblocked = () => reject(new Error('Databázi prohlížeče blokuje jiná otevřená karta.'));
  });
}

/** Records (sites and boreholes) an import's publish writes between two chances to paint. */
const PUBLISH_STEP = 100;

function byPosition<T extends { position: number }>(a: T, b: T): number {
  return a.position - b.position;
}

/**
 * The browser adapter. The factory defaults to the page's IndexedDB and is
 * looked up on the first operation, so a page without it fails its first
 * call instead of failing to load.
 */
export function createBrowserStorage(factory?: () => IDBFactory): StorageAdapter {
  // Opened once per page; a failed opening is kept, so every later call
  // fails with the same error rather than retrying half-way.
  let opening: Promise<IDBDatabase> | null = null;
  const database = (): Promise<IDBDatabase> => {
    if (!opening) {
      try {
        opening = openDatabase(factory ? factory() : indexedDB);
      } catch (e) {
        opening = Promise.reject(asError(e));
      }
    }
    return opening;
  };

  /** Writes the site's record and removes its tombstone; answers the last request. */
  function putSite(tx: IDBTransaction, site: SiteFields, position: number): IDBRequest {
    const record = plain(site) as SiteRecord;
    delete (record as Partial<Site>).boreholes;
    record.origin = record.origin || 'local';
    record.position = position;
    record.updatedAt = now();
    tx.objectStore(SITES).put(record);
    return tx.objectStore(DELETED).delete(`site:${site.id}`);
  }

  function putBorehole(tx: IDBTransaction, siteId: string, borehole: Borehole, position: number): IDBRequest {
    const record: BoreholeRecord = { id: borehole.id, siteId, position, data: plain(borehole), updatedAt: now() };
    tx.objectStore(BOREHOLES).put(record);
    return tx.objectStore(DELETED).delete(`borehole:${borehole.id}`);
  }

  // The import open now; a newer one ends it.
  let openImport = 0;

  /**
   * An import staged in the page's memory (a page that goes away takes it
   * along) and published in one transaction. The transaction's writes go
   * out a step at a time, each step from the success of the one before, so
   * it stays one transaction while the page paints between steps.
   */
  function beginImport(): ImportSession {
    const id = ++openImport;
    let staged: Batch[] = [];
    const open = () => {
      if (openImport !== id) throw new Error(IMPORT_GONE_TEXT);
    };
    const end = () => {
      staged = [];
      if (openImport === id) openImport = 0;
    };
    return {
      stage: async (batch: Batch) => {
        open();
        staged.push(batch);
      },
      publish: async () => {
        open();
        const batches = staged;
        end();
        const writes: ((tx: IDBTransaction) => IDBRequest)[] = [];
        for (const { sites } of batches) for (const { site, position } of sites) writes.push((tx) => putSite(tx, site, position));
        for (const { boreholes } of batches) {
          for (const { siteId, borehole, position } of boreholes) writes.push((tx) => putBorehole(tx, siteId, borehole, position));
        }
        await run([SITES, BOREHOLES, DELETED], 'readwrite', (tx) => {
          let next = 0;
          const step = () => {
            let last: IDBRequest | null = null;
            for (const until = Math.min(writes.length, next + PUBLISH_STEP); next < until; next++) last = writes[next](tx);
            if (last && next < writes.length) last.onsuccess = step;
          };
          step();
          return () => undefined;
        });
      },
      abort: async () => {
        if (openImport === id) end();
      },
    };
  }

  /**
   * Runs `body` in one transaction over `stores` and resolves with what
   * `result` returns once the transaction has completed.
   */
  async function run<T>(
    stores: string[],
    mode: IDBTransactionMode,
    body: (tx: IDBTransaction) => () => T,
  ): Promise<T> {
    const db = await database();
    return new Promise<T>((resolve, reject) => {
      let tx: IDBTransaction;
      let result: () => T;
      try {
        tx = db.transaction(stores, mode);
        result = body(tx);
      } catch (e) {
        reject(asError(e));
        return;
      }
      tx.oncomplete = () => {
        try {
          resolve(result());
        } catch (e) {
          reject(asError(e));
        }
      };
      // A failed request reaches the transaction first, while the
      // transaction's own error is still unset: take the request's.
      tx.onerror = (event) => {
        const failed = event.target as { error?: DOMException | null } | null;
        reject(asError(failed?.error ?? tx.error));
      };
      tx.onabort = () => reject(asError(tx.error ?? { name: 'AbortError', message: 'Transakce byla přerušena.' }));
    });
  }

  return {
    info: () =>
      run([SITES, BOREHOLES], 'readonly', (tx) => {
        let sites = 0;
        let boreholes = 0;
        let layers = 0;
        const countSites = tx.objectStore(SITES).count();
        countSites.onsuccess = () => (sites = countSites.result);
        const all = tx.objectStore(BOREHOLES).getAll();
        all.onsuccess = () => {
          const rows = all.result as BoreholeRecord[];
          boreholes = rows.length;
          for (const row of rows) layers += Array.isArray(row.data?.layers) ? row.data.layers.length : 0;
        };
        return (): DbInfo => ({
          path: DEMO_PATH,
          nextToExe: false,
          sqliteVersion: '—',
          inUserFolder: false,
          schemaVersion: 1,
          sites,
          boreholes,
          layers,
        });
      }),

    loadAll: () =>
      run([SITES, BOREHOLES], 'readonly', (tx) => {
        let siteRows: SiteRecord[] = [];
        let boreholeRows: BoreholeRecord[] = [];
        const s = tx.objectStore(SITES).getAll();
        s.onsuccess = () => (siteRows = s.result as SiteRecord[]);
        const b = tx.objectStore(BOREHOLES).getAll();
        b.onsuccess = () => (boreholeRows = b.result as BoreholeRecord[]);
        return (): Site[] => {
          // getAll returns key order and the sort is stable, so equal
          // positions come back in the order of their ids.
          siteRows.sort(byPosition);
          boreholeRows.sort(byPosition);
          const bySite = new Map<string, Borehole[]>();
          for (const row of boreholeRows) {
            const list = bySite.get(row.siteId);
            if (list) list.push(row.data);
            else bySite.set(row.siteId, [row.data]);
          }
          // Records stored by an older version may hold lone surrogates.
          return wellFormedDeep(
            siteRows.map((row) => {
              const { position: _position, ...fields } = row;
              return { ...fields, boreholes: bySite.get(row.id) ?? [] } as Site;
            }),
          );
        };
      }),

    saveSite: (site: SiteFields, position: number) =>
      run([SITES, DELETED], 'readwrite', (tx) => {
        putSite(tx, site, position);
        return () => undefined;
      }),

    saveSites: (sites: SiteAt[]) =>
      run([SITES, DELETED], 'readwrite', (tx) => {
        for (const { site, position } of sites) putSite(tx, site, position);
        return () => undefined;
      }),

    saveBorehole: (siteId: string, borehole: Borehole, position: number) =>
      run([BOREHOLES, DELETED], 'readwrite', (tx) => {
        putBorehole(tx, siteId, borehole, position);
        return () => undefined;
      }),

    beginImport: async () => beginImport(),

    deleteSite: (id: string) =>
      run([SITES, BOREHOLES, DELETED], 'readwrite', (tx) => {
        const sites = tx.objectStore(SITES);
        const boreholes = tx.objectStore(BOREHOLES);
        const deleted = tx.objectStore(DELETED);
        const get = sites.get(id);
        get.onsuccess = () => {
          const site = get.result as SiteRecord | undefined;
          if (!site) return;
          const children = boreholes.index('siteId').getAllKeys(id);
          children.onsuccess = () => {
            const at = now();
            for (const key of children.result) {
              boreholes.delete(key);
              deleted.put({ deletedAt: at }, `borehole:${String(key)}`);
            }
            sites.delete(id);
            deleted.put({ deletedAt: at, remoteId: site.remoteId ?? null }, `site:${id}`);
          };
        };
        return () => undefined;
      }),

    deleteBorehole: (id: string) =>
      run([BOREHOLES, DELETED], 'readwrite', (tx) => {
        tx.objectStore(BOREHOLES).delete(id);
        tx.objectStore(DELETED).put({ deletedAt: now() }, `borehole:${id}`);
        return () => undefined;
      }),

    getSetting: (key: string) =>
      run([META], 'readonly', (tx) => {
        const get = tx.objectStore(META).get(key);
        return () => (get.result === undefined ? null : (get.result as string));
      }),

    setSetting: (key: string, value: string) =>
      run([META], 'readwrite', (tx) => {
        tx.objectStore(META).put(value, key);
        return () => undefined;
      }),
  };
}
