// Storage through the desktop shell's database commands. Each operation sends
// exactly the argument keys the host reads, and nothing else.
import type { Borehole, Site } from '../../records/records';
import { fetchStartLists, invoke, takeStartLoad } from './bridge';
import { isHeads, PendingLists, type Heads } from './start/startLists';
import type { Batch, DbInfo, ImportSession, SiteAt, SiteFields, StartLoad, StorageAdapter } from './storageAdapter';

export type Invoke = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

/**
 * `startLoad` gives the load that the page asked for as it opened, once; the
 * start takes it when there is one. When it is the first of two parts,
 * `startLists` gives the second.
 */
export function createDesktopStorage(
  call: Invoke = invoke,
  startLoad: () => Promise<Heads | Site[]> | null = takeStartLoad,
  startLists: () => Promise<string[]> = fetchStartLists,
): StorageAdapter {
  const loadAll = () => call<Site[]>('db_load_all');
  return {
    info: () => call<DbInfo>('db_info'),
    loadAll,
    loadStart: async (): Promise<StartLoad> => {
      const asked = startLoad();
      const answer = asked ? await asked : await loadAll();
      if (!isHeads(answer)) return { sites: answer, lists: null };
      const lists = new PendingLists(answer, startLists, loadAll);
      return { sites: lists.sites, lists };
    },
    saveSite: async (site: SiteFields, position: number) => {
      await call('db_save_site', { site, position });
    },
    saveSites: async (sites: SiteAt[]) => {
      await call('db_save_sites', { sites });
    },
    saveBorehole: async (siteId: string, borehole: Borehole, position: number) => {
      await call('db_save_borehole', { siteId, borehole, position });
    },
    // The host stages the batches in a temporary database of the connection
    // and publishes them in one transaction.
    beginImport: async (): Promise<ImportSession> => {
      const importId = await call<string>('db_import_begin');
      return {
        stage: async ({ sites, boreholes }: Batch) => {
          await call('db_import_stage', { importId, sites, boreholes });
        },
        publish: async () => {
          await call('db_import_publish', { importId });
        },
        abort: async () => {
          await call('db_import_abort', { importId });
        },
      };
    },
    deleteSite: async (id: string) => {
      await call('db_delete_site', { id });
    },
    deleteBorehole: async (id: string) => {
      await call('db_delete_borehole', { id });
    },
    getSetting: (key: string) => call<string | null>('db_get_setting', { key }),
    setSetting: async (key: string, value: string) => {
      await call('db_set_setting', { key, value });
    },
  };
}
