import { describe, expect, it, vi } from 'vitest';
import { newBorehole, newLayer, newSite } from '../../records/records';
import { twoPartAnswer } from './fakeStorage';
import { createDesktopStorage, type Invoke } from './desktopStorage';

vi.mock('./bridge', () => ({
  hasBridge: () => false,
  invoke: () => Promise.reject(new Error('no bridge in tests')),
  takeStartLoad: () => null,
  fetchStartLists: () => Promise.reject(new Error('no bridge in tests')),
}));

function fakeBridge(answer: unknown = null) {
  const calls: { cmd: string; args: Record<string, unknown> | undefined }[] = [];
  const call = (async (cmd: string, args?: Record<string, unknown>) => {
    calls.push({ cmd, args });
    return answer;
  }) as Invoke;
  return { calls, storage: createDesktopStorage(call) };
}

describe('desktop storage', () => {
  const { boreholes: _b, ...site } = newSite('S');
  const borehole = newBorehole('J-1');

  it.each([
    ['info', () => [], 'db_info', undefined],
    ['loadAll', () => [], 'db_load_all', undefined],
    ['saveSite', () => [site, 2], 'db_save_site', { site, position: 2 }],
    ['saveSites', () => [[{ site, position: 2 }]], 'db_save_sites', { sites: [{ site, position: 2 }] }],
    ['saveBorehole', () => ['site-1', borehole, 0], 'db_save_borehole', { siteId: 'site-1', borehole, position: 0 }],
    ['deleteSite', () => ['s-9'], 'db_delete_site', { id: 's-9' }],
    ['deleteBorehole', () => ['b-9'], 'db_delete_borehole', { id: 'b-9' }],
    ['getSetting', () => ['options'], 'db_get_setting', { key: 'options' }],
    ['setSetting', () => ['session', '{"tabs":[],"active":null}'], 'db_set_setting', {
      key: 'session',
      value: '{"tabs":[],"active":null}',
    }],
  ] as const)('%s sends %s with exactly the host\'s argument keys', async (op, args, cmd, expected) => {
    const { calls, storage } = fakeBridge();
    await (storage[op] as (...a: unknown[]) => Promise<unknown>)(...args());
    expect(calls).toHaveLength(1);
    expect(calls[0].cmd).toBe(cmd);
    if (expected === undefined) expect(calls[0].args).toBeUndefined();
    else {
      expect(calls[0].args).toStrictEqual(expected);
      expect(Object.keys(calls[0].args!)).toEqual(Object.keys(expected));
    }
  });

  it('runs an import through the host\'s staging commands under the id that its begin answered', async () => {
    const { calls, storage } = fakeBridge('f00d');
    const session = await storage.beginImport();
    const batch = { sites: [{ site, position: 0 }], boreholes: [{ siteId: site.id, borehole, position: 0 }] };
    await session.stage(batch);
    await session.publish();
    await session.abort();
    expect(calls).toStrictEqual([
      { cmd: 'db_import_begin', args: undefined },
      { cmd: 'db_import_stage', args: { importId: 'f00d', sites: batch.sites, boreholes: batch.boreholes } },
      { cmd: 'db_import_publish', args: { importId: 'f00d' } },
      { cmd: 'db_import_abort', args: { importId: 'f00d' } },
    ]);
  });

  it('resolves with the command value and rejects with its error text', async () => {
    const info = { path: 'stralo.db', nextToExe: false, sqliteVersion: '3.40.1', schemaVersion: 1, sites: 0, boreholes: 0, layers: 0, inUserFolder: false };
    expect(await fakeBridge(info).storage.info()).toEqual(info);
    expect(await fakeBridge(null).storage.getSetting('x')).toBeNull();
    expect(await fakeBridge('').storage.getSetting('x')).toBe('');

    const failing = createDesktopStorage((async () => {
      throw new Error('database is locked');
    }) as Invoke);
    await expect(failing.saveSite(site, 0)).rejects.toThrow('database is locked');
  });

  it('takes the load that the page asked for as it opened, once, in one part or two, and asks the host after that', async () => {
    const site = newSite('Při otevření');
    site.boreholes = [newBorehole('J-1')];
    site.boreholes[0].layers = [{ ...newLayer(null), to: 3 }];
    const later = [newSite('Později')];
    const { heads, lists } = twoPartAnswer([site]);
    const calls: string[] = [];
    for (const [opened, parts] of [[[site], 1], [heads, 2]] as const) {
      let asked: Promise<unknown> | null = Promise.resolve(opened);
      const storage = createDesktopStorage(
        (async (cmd: string) => {
          calls.push(cmd);
          return later;
        }) as Invoke,
        () => {
          const taken = asked;
          asked = null;
          return taken as Promise<never> | null;
        },
        async () => lists.split('\n'),
      );
      const first = await storage.loadStart!();
      expect(calls).toEqual([]);
      expect(first.sites.map((s) => s.name)).toEqual(['Při otevření']);
      expect(first.lists === null).toBe(parts === 1);
      await first.lists?.come();
      expect(JSON.stringify(first.sites)).toBe(JSON.stringify([site]));
      expect((await storage.loadStart!()).sites).toBe(later);
      expect(await storage.loadAll()).toBe(later);
      expect(calls.splice(0)).toEqual(['db_load_all', 'db_load_all']);
    }
  });
});
