// The older local-storage copy of the user's sites: read once at the first
// start into an empty database, and the notice about what could not be read.
import type { Site } from '../../../records/records';
import { isObject, readSites } from '../../siteReader';

/** Key of the older local-storage copy, read once at first start and never written. */
export const LEGACY_KEY = 'stralo-v1';

/** The user's sites kept under the older local-storage key, as far as they can be read. */
export interface LegacySites {
  sites: Site[];
  /** One line for each record or value that could not be read and was left out. */
  unread: string[];
}

/**
 * The list under the older local-storage key, or null when it holds no sites
 * (no key, text that is not JSON, no list or an empty one). A list with sites
 * is the user's data: it is read as an exchange file is, but a record or a
 * value that cannot be read is left out and named instead of dropping all.
 */
export function legacySites(): LegacySites | null {
  let parsed: unknown;
  try {
    const text = globalThis.localStorage?.getItem(LEGACY_KEY);
    if (!text) return null;
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(parsed) || !Array.isArray(parsed.sites) || parsed.sites.length === 0) return null;
  const unread: string[] = [];
  const { added } = readSites(parsed.sites, new Set(), new Set(), unread);
  return { sites: added, unread };
}

/** At most this many unread parts are named one by one in the notice. */
const UNREAD_NAMED = 8;

/** The one notice about the parts of the older local copy that were left out. */
export function legacyNotice(unread: readonly string[]): string {
  const named = unread.slice(0, UNREAD_NAMED).join('; ');
  const more = unread.length > UNREAD_NAMED ? ` a další (${unread.length - UNREAD_NAMED})` : '';
  return `Data ze starší verze programu se nepodařilo načíst celá. Vynecháno: ${named}${more}.`;
}
