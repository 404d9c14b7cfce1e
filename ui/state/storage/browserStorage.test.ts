import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { newBorehole, newLayer, newSite, type Site } from '../../records/records';
import { createBrowserStorage, DB_NAME, DEMO_PATH } from './browserStorage';
import { IMPORT_GONE_TEXT, type Batch, type SiteFields } from './storageAdapter';

const ISO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

function fresh() {
  const factory = new IDBFactory();
  return { factory, storage: createBrowserStorage(() => factory) };
}

function fields(site: Site): SiteFields {
  const { boreholes: _b, ...rest } = site;
  return rest;
}

/** Reads every record of one object store, as [key, value] pairs in key order. */
async function dump(factory: IDBFactory, storeName: string): Promise<[IDBValidKey, unknown][]> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const r = factory.open(DB_NAME, 1);
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  return new Promise((resolve, reject) => {
    const tx = db.transaction(storeName, 'readonly');
    const keys = tx.objectStore(storeName).getAllKeys();
    const values = tx.objectStore(storeName).getAll();
    tx.oncomplete = () => {
      db.close();
      resolve(keys.result.map((k, i) => [k, values.result[i]]));
    };
    tx.onerror = () => reject(tx.error);
  });
}

/**
 * A factory whose database was left behind with a unique index on one of
 * its stores, so that a put which repeats the indexed value fails inside
 * its transaction, not when it is issued.
 */
async function withUniqueIndex(store: 'sites' | 'boreholes', keyPath: string): Promise<IDBFactory> {
  const factory = new IDBFactory();
  await new Promise<void>((resolve, reject) => {
    const r = factory.open(DB_NAME, 1);
    r.onupgradeneeded = () => {
      const db = r.result;
      const sites = db.createObjectStore('sites', { keyPath: 'id' });
      const boreholes = db.createObjectStore('boreholes', { keyPath: 'id' });
      boreholes.createIndex('siteId', 'siteId');
      (store === 'sites' ? sites : boreholes).createIndex('unique', keyPath, { unique: true });
      db.createObjectStore('meta');
      db.createObjectStore('deleted');
    };
    r.onsuccess = () => {
      r.result.close();
      resolve();
    };
    r.onerror = () => reject(r.error);
  });
  return factory;
}

describe('browser storage', () => {
  it('stores sites and boreholes and loads them back by position with their child lists', async () => {
    const { storage } = fresh();
    const a = newSite('A');
    const b = newSite('B');
    const bh1 = newBorehole('J-1');
    bh1.layers.push(newLayer(null));
    const bh2 = newBorehole('J-2');
    // Written out of order: the positions decide the order on loading.
    await storage.saveSite(fields(b), 1);
    await storage.saveSite(fields(a), 0);
    await storage.saveBorehole(a.id, bh2, 1);
    await storage.saveBorehole(a.id, bh1, 0);

    const loaded = await storage.loadAll();
    expect(loaded.map((s) => s.name)).toEqual(['A', 'B']);
    expect(loaded[0].boreholes).toEqual([bh1, bh2]);
    expect(loaded[1].boreholes).toEqual([]);
    expect(loaded[0]).not.toHaveProperty('position');
    expect(loaded[0].updatedAt).toMatch(ISO);
    const { updatedAt: _u, boreholes: _b, ...rest } = loaded[0];
    expect(rest).toEqual(fields(a));

    expect(await storage.info()).toEqual({
      path: DEMO_PATH,
      nextToExe: false,
      sqliteVersion: '—',
      inUserFolder: false,
      schemaVersion: 1,
      sites: 2,
      boreholes: 2,
      layers: 1,
    });
  });

  it('keeps the key order for sites saved with the same position', async () => {
    const { storage } = fresh();
    const ids = ['c0000000-0000-4000-8000-000000000000', 'a0000000-0000-4000-8000-000000000000'];
    for (const id of ids) await storage.saveSite({ ...fields(newSite(id)), id }, 0);
    expect((await storage.loadAll()).map((s) => s.id)).toEqual([...ids].sort());
  });

  it('writes the stored records in their documented form', async () => {
    const { factory, storage } = fresh();
    const site = { ...fields(newSite('S')), origin: '' };
    const bh = newBorehole('J-1');
    await storage.saveSite(site, 3);
    await storage.saveBorehole(site.id, bh, 2);
    await storage.setSetting('seeded', '2026-10-12T08:30:00.000Z');

    const [[siteKey, siteValue]] = await dump(factory, 'sites');
    expect(siteKey).toBe(site.id);
    expect(siteValue).toMatchObject({ ...site, origin: 'local', position: 3 });
    expect((siteValue as { updatedAt: string }).updatedAt).toMatch(ISO);

    const [[bhKey, bhValue]] = await dump(factory, 'boreholes');
    expect(bhKey).toBe(bh.id);
    expect(Object.keys(bhValue as object)).toEqual(['id', 'siteId', 'position', 'data', 'updatedAt']);
    expect(bhValue).toMatchObject({ id: bh.id, siteId: site.id, position: 2, data: bh });

    expect(await dump(factory, 'meta')).toEqual([['seeded', '2026-10-12T08:30:00.000Z']]);
    expect(await storage.getSetting('seeded')).toBe('2026-10-12T08:30:00.000Z');
    expect(await storage.getSetting('options')).toBeNull();
  });

  it('deletes a site with its boreholes and leaves tombstones; saving again removes them', async () => {
    const { factory, storage } = fresh();
    const keep = newSite('keep');
    const gone = { ...newSite('gone'), remoteId: 'r-7' };
    const b1 = newBorehole('J-1');
    const b2 = newBorehole('J-2');
    const other = newBorehole('J-3');
    await storage.saveSite(fields(keep), 0);
    await storage.saveSite(fields(gone), 1);
    await storage.saveBorehole(gone.id, b1, 0);
    await storage.saveBorehole(gone.id, b2, 1);
    await storage.saveBorehole(keep.id, other, 0);

    await storage.deleteSite(gone.id);
    const loaded = await storage.loadAll();
    expect(loaded.map((s) => s.id)).toEqual([keep.id]);
    expect(loaded[0].boreholes.map((b) => b.id)).toEqual([other.id]);

    const tombstones = new Map(await dump(factory, 'deleted'));
    expect([...tombstones.keys()].sort()).toEqual(
      [`borehole:${b1.id}`, `borehole:${b2.id}`, `site:${gone.id}`].sort(),
    );
    expect(tombstones.get(`site:${gone.id}`)).toEqual({ deletedAt: expect.stringMatching(ISO), remoteId: 'r-7' });
    expect(tombstones.get(`borehole:${b1.id}`)).toEqual({ deletedAt: expect.stringMatching(ISO) });

    // A site that was never stored changes nothing, not even the tombstones.
    await storage.deleteSite('no-such-site');
    expect((await dump(factory, 'deleted')).length).toBe(3);

    // Saving the records again lifts their tombstones.
    await storage.saveSite(fields(gone), 1);
    await storage.saveBorehole(gone.id, b1, 0);
    expect((await dump(factory, 'deleted')).map(([k]) => k)).toEqual([`borehole:${b2.id}`]);
  });

  it('saves many sites in one transaction: all at their positions with their tombstones lifted, or none', async () => {
    const factory = await withUniqueIndex('sites', 'code');
    const storage = createBrowserStorage(() => factory);
    const [a, b, c, d] = ['A', 'B', 'C', 'D'].map((name) => ({ ...fields(newSite(name)), code: name }));
    for (const [i, site] of [a, b, c].entries()) await storage.saveSite(site, i);
    await storage.deleteSite(a.id);
    await storage.deleteSite(c.id);

    await storage.saveSites([]);
    await storage.saveSites([{ site: b, position: 0 }, { site: c, position: 1 }, { site: d, position: 2 }]);
    const stored = (await dump(factory, 'sites')).map(([, r]) => r as SiteFields & { position: number });
    expect(stored.map((r) => `${r.name}@${r.position}`).sort()).toEqual(['B@0', 'C@1', 'D@2']);
    expect((await dump(factory, 'deleted')).map(([k]) => k)).toEqual([`site:${a.id}`]);

    // The last site repeats a code: the renamed first one is not stored either.
    const refused = storage.saveSites([{ site: { ...b, name: 'B2' }, position: 0 }, { site: { ...a, code: 'D' }, position: 3 }]);
    await expect(refused).rejects.toThrow(/^ConstraintError/);
    expect((await storage.loadAll()).map((s) => s.name)).toEqual(['B', 'C', 'D']);
    expect((await dump(factory, 'deleted')).map(([k]) => k)).toEqual([`site:${a.id}`]);
  });

  it('writes a borehole tombstone even for an id that was never stored', async () => {
    const { factory, storage } = fresh();
    await storage.deleteBorehole('never-stored');
    expect(await dump(factory, 'deleted')).toEqual([
      ['borehole:never-stored', { deletedAt: expect.stringMatching(ISO) }],
    ]);
  });

  it('rejects a failed request with the browser\'s error name and message', async () => {
    const factory = await withUniqueIndex('sites', 'code');
    const storage = createBrowserStorage(() => factory);
    await storage.saveSite({ ...fields(newSite('A')), code: 'X' }, 0);
    const failed = await storage.saveSite({ ...fields(newSite('B')), code: 'X' }, 1).catch((e: Error) => e);
    expect(failed).toBeInstanceOf(Error);
    expect((failed as Error).message).toMatch(/^ConstraintError: \S/);
    expect((await storage.loadAll()).map((s) => s.name)).toEqual(['A']);
  });

  it('keeps an import out of every load until its publish stores all of it, or drops it', async () => {
    const { storage } = fresh();
    const own = newSite('Vlastní');
    await storage.saveSite(fields(own), 0);
    const sites = Array.from({ length: 3 }, (_, i) => newSite(`Import ${i}`));
    const batches: Batch[] = sites.map((site, i) => ({
      sites: [{ site: fields(site), position: i }],
      boreholes: Array.from({ length: 120 }, (_, j) => ({ siteId: site.id, borehole: newBorehole(`J-${j}`), position: j })),
    }));

    const dropped = await storage.beginImport();
    await dropped.stage(batches[0]);
    await dropped.abort();
    await expect(dropped.publish()).rejects.toThrow(IMPORT_GONE_TEXT);

    const replaced = await storage.beginImport();
    const session = await storage.beginImport();
    await expect(replaced.stage(batches[0])).rejects.toThrow(IMPORT_GONE_TEXT);
    for (const batch of batches) await session.stage(batch);
    expect((await storage.loadAll()).map((s) => s.name)).toEqual(['Vlastní']);
    // Saves go on meanwhile.
    await storage.saveSite({ ...fields(own), name: 'Vlastní, upravená' }, 3);
    await session.publish();
    const loaded = await storage.loadAll();
    expect(loaded.map((s) => `${s.name} ${s.boreholes.length}`)).toEqual(['Import 0 120', 'Import 1 120', 'Import 2 120', 'Vlastní, upravená 0']);
    await expect(session.stage(batches[0])).rejects.toThrow(IMPORT_GONE_TEXT);
  });

  it('stores nothing of an import whose publish fails at its last record', async () => {
    const factory = await withUniqueIndex('boreholes', 'data.name');
    const storage = createBrowserStorage(() => factory);
    const site = newSite('Import');
    // Far more writes than one step takes; the last borehole repeats a name.
    const boreholes = Array.from({ length: 400 }, (_, j) => ({ siteId: site.id, borehole: newBorehole(`J-${j === 399 ? 0 : j}`), position: j }));
    const session = await storage.beginImport();
    await session.stage({ sites: [{ site: fields(site), position: 0 }], boreholes });
    await expect(session.publish()).rejects.toThrow(/^ConstraintError/);
    expect(await storage.loadAll()).toEqual([]);
    expect(await dump(factory, 'boreholes')).toEqual([]);
  });

  it('remembers a failed opening: every later call fails with the same error', async () => {
    let attempts = 0;
    const working = new IDBFactory();
    const storage = createBrowserStorage(() => {
      attempts++;
      if (attempts === 1) throw new DOMException('IndexedDB je vypnutá.', 'SecurityError');
      return working;
    });
    const first = await storage.info().catch((e: Error) => e);
    const second = await storage.getSetting('seeded').catch((e: Error) => e);
    expect(first).toBeInstanceOf(Error);
    expect((first as Error).message).toBe('SecurityError: IndexedDB je vypnutá.');
    expect(second).toBe(first);
    expect(attempts).toBe(1);
  });

  it('opens the database once and shares the connection', async () => {
    const factory = new IDBFactory();
    let opens = 0;
    const counting = new Proxy(factory, {
      get(target, prop) {
        if (prop === 'open') {
          return (name: string, version?: number) => {
            opens++;
            return target.open(name, version);
          };
        }
        return Reflect.get(target, prop, target);
      },
    });
    const storage = createBrowserStorage(() => counting);
    await Promise.all([storage.getSetting('a'), storage.setSetting('b', 'x'), storage.loadAll()]);
    await storage.info();
    expect(opens).toBe(1);
  });
});
