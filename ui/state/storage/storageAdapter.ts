// The storage interface of the interface, shared by its two implementations
// (the desktop shell's database commands and the browser's IndexedDB) and by
// the store that uses whichever the page has.
import type { Borehole, Site } from '../../records/records';
import type { PendingLists } from './start/startLists';

/** Storage information as the about dialog shows it. */
export interface DbInfo {
  path: string;
  nextToExe: boolean;
  sqliteVersion: string;
  schemaVersion: number;
  sites: number;
  boreholes: number;
  layers: number;
  /**
   * The file lies in the per-user data folder because the program's folder
   * could not be written (false when STRALO_DB chose the path).
   */
  inUserFolder: boolean;
}

/**
 * SQLite's text for SQLITE_BUSY, which the desktop storage passes on when
 * another program holds the database's write lock past the busy timeout.
 */
export const BUSY_TEXT = 'database is locked';

/** True when storage refused a call because the database file is locked. */
export function isBusy(e: unknown): boolean {
  return e instanceof Error && e.message.includes(BUSY_TEXT);
}

/** The start-up load: the sites, and the lists still to come when they came in two parts. */
export interface StartLoad {
  sites: Site[];
  lists: PendingLists | null;
}

/** A site as it is written: every field but its boreholes. */
export type SiteFields = Omit<Site, 'boreholes'>;

/** Records written together by saveBatch, each with its position. */
export interface Batch {
  sites: { site: SiteFields; position: number }[];
  boreholes: { siteId: string; borehole: Borehole; position: number }[];
}

/**
 * Every operation is asynchronous; a failure rejects with an Error whose
 * message is the text shown to the user. Text that an operation answers is
 * well-formed (no lone surrogates), whatever storage holds.
 */
export interface StorageAdapter {
  info(): Promise<DbInfo>;
  /** All sites in storage order, each with its boreholes and their child lists. */
  loadAll(): Promise<Site[]>;
  /**
   * The start-up load, where it may come in two parts: then `lists` reads the
   * boreholes' lists, which come after the sites. Without it the start loads all.
   */
  loadStart?(): Promise<StartLoad>;
  saveSite(site: SiteFields, position: number): Promise<void>;
  saveBorehole(siteId: string, borehole: Borehole, position: number): Promise<void>;
  /** Writes the sites, then the boreholes, as saveSite and saveBorehole would: all of them or none. */
  saveBatch(batch: Batch): Promise<void>;
  deleteSite(id: string): Promise<void>;
  deleteBorehole(id: string): Promise<void>;
  getSetting(key: string): Promise<string | null>;
  setSetting(key: string, value: string): Promise<void>;
}
