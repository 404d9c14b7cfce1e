// The exchange file written by the desktop host from the database
// (db_export_file): the page names what to write and the host reads it,
// one site at a time, so the project's text never crosses the bridge or
// sits whole in the page.
import type { Site } from '../../records/records';
import { invoke } from '../storage/bridge';
import type { Store } from '../store.svelte';
import { DOCUMENT_HEAD, documentTail } from './exchangeText';

/** The start of the host's answer when the database does not hold the boreholes named. */
const NOT_SAVED = 'not saved:';

export interface HostExportArgs {
  path: string;
  maxBytes: number;
  head: string;
  tail: string;
  sites: { fields: [string, unknown][] }[];
}

/**
 * A site as the host writes it: its own fields in the record's key order
 * (a site made in the window orders them otherwise than one from storage,
 * and only a site from storage has the storage keys), its boreholes as
 * their ids where `boreholes` stands.
 */
export function siteFields(site: Site, target: Pick<Store, 'asLoaded'>): [string, unknown][] {
  return Object.keys(site).map((key) =>
    key === 'boreholes'
      ? [key, site.boreholes.map((b) => target.asLoaded(b).id)]
      : [key, site[key as keyof Site]],
  );
}

export function hostExportArgs(
  path: string,
  sites: readonly Site[],
  rest: { options?: unknown; templates?: unknown },
  maxBytes: number,
  target: Pick<Store, 'asLoaded'>,
): HostExportArgs {
  return { path, maxBytes, head: DOCUMENT_HEAD, tail: documentTail(rest), sites: sites.map((site) => ({ fields: siteFields(site, target) })) };
}

/**
 * Has the host write the file from the database once every change is
 * saved. Resolves false, having written nothing, when something could not
 * be saved (the database holds other data than the window shows): the
 * caller then writes the file itself. A failed write rejects.
 */
export async function exportFromDatabase(
  path: string,
  sites: readonly Site[],
  rest: { options?: unknown; templates?: unknown },
  maxBytes: number,
  target: Store,
): Promise<boolean> {
  if (!(await target.saveNow())) return false;
  try {
    await invoke('db_export_file', { ...hostExportArgs(path, sites, rest, maxBytes, target) });
    return true;
  } catch (e) {
    if (e instanceof Error && e.message.startsWith(NOT_SAVED)) return false;
    throw e;
  }
}
