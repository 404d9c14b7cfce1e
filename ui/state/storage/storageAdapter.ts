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

/**
 * The start of the desktop storage's text for a write refused because the
 * database file has been deleted while the window had it open.
 */
export const DELETED_TEXT = 'byl smazán: změny se už nemají kam uložit';

/**
 * Failures of the whole database file rather than of one record, by their
 * texts (SQLite's is kept by the host after its Czech sentence): a lock held
 * elsewhere, a deleted file. Every further call would fail the same way.
 */
const WHOLE_FILE_TEXTS = [BUSY_TEXT, DELETED_TEXT];

/** True when storage refused a call for a reason that holds for every call. */
export function failsTheWholeFile(e: unknown): boolean {
  return e instanceof Error && WHOLE_FILE_TEXTS.some((text) => e.message.includes(text));
}

/** The start-up load: the sites, and the lists still to come when they came in two parts. */
export interface StartLoad {
  sites: Site[];
  lists: PendingLists | null;
}

/** A site as it is written: every field but its boreholes. */
export type SiteFields = Omit<Site, 'boreholes'>;

/** A site's own fields with the position it is written at. */
export interface SiteAt {
  site: SiteFields;
  position: number;
}

/** Records of one batch of an import, each with its position. */
export interface Batch {
  sites: SiteAt[];
  boreholes: { siteId: string; borehole: Borehole; position: number }[];
}

/** The failure of a call for an import that another import replaced, or that has ended. */
export const IMPORT_GONE_TEXT = 'import už neprobíhá: mezitím začal jiný nebo skončil';

/**
 * An import on its way into storage, as one unit: its batches are staged
 * where no load sees them and where nothing of them outlives a program
 * that ends before the publish; `publish` then stores them all at once (as
 * saveSite and saveBorehole would) or none of them. `publish` and `abort`
 * both end the import; the user's own saves meanwhile are untouched.
 */
export interface ImportSession {
  stage(batch: Batch): Promise<void>;
  publish(): Promise<void>;
  abort(): Promise<void>;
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
  /** Saves each site as saveSite does, all in one transaction: every one of them or none. */
  saveSites(sites: SiteAt[]): Promise<void>;
  saveBorehole(siteId: string, borehole: Borehole, position: number): Promise<void>;
  /** Starts an import that storage keeps whole or not at all; one that was open is dropped. */
  beginImport(): Promise<ImportSession>;
  deleteSite(id: string): Promise<void>;
  deleteBorehole(id: string): Promise<void>;
  getSetting(key: string): Promise<string | null>;
  setSetting(key: string, value: string): Promise<void>;
}
