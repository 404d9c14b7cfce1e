// The start-up load: reads the sites (whole or in two parts), the settings
// and the first-start state from storage and puts them into the store.
import type { Site } from '../../../records/records';
import { wellFormedDeep } from '../../../records/wellFormed';
import { normalizeOptions, type OutputOptions, type Template } from '../../../sheet/options';
import { demoSites } from '../../demo/demo';
import type { SavedRecords } from '../../saving/fingerprints';
import { SETTING_KEYS, type SettingKey } from '../../saving/savePass';
import { withReachableTemplateNames } from '../../templateNames';
import { isObject } from '../../siteReader';
import { legacyNotice, legacySites } from './legacyCopy';
import type { LoadedBoreholes } from './loadedBoreholes.svelte';
import type { DbInfo, StorageAdapter } from '../storageAdapter';

/** The user templates of a stored value, each under a name of its own; entries that cannot be templates are left out. */
export function storedTemplates(value: unknown): Template[] {
  if (!Array.isArray(value)) return [];
  return withReachableTemplateNames(
    value.filter((t): t is Template => isObject(t) && typeof t.name === 'string' && isObject(t.options)),
  );
}

/** The open tabs of a stored session; anything of another shape reads as no tabs. */
export function storedSession(value: unknown): { tabs: string[]; active: string | null } {
  if (!isObject(value)) return { tabs: [], active: null };
  const tabs = Array.isArray(value.tabs) ? value.tabs.filter((t): t is string => typeof t === 'string') : [];
  const active = typeof value.active === 'string' ? value.active : null;
  return { tabs: [...new Set(tabs)], active };
}

/** The store as the load fills it. */
export interface LoadTarget {
  dbInfo: DbInfo | null;
  sites: Site[];
  options: OutputOptions;
  templates: Template[];
  tabs: string[];
  active: string | null;
  /** A notice to show once the page is ready. */
  startNotice: string;
  readonly loaded: LoadedBoreholes;
  readonly autosave: { readonly saved: SavedRecords; seedAfterSave: boolean };
  /** Records the live sites as saved and loaded from `parsed`, the same sites before they became reactive. */
  rememberSaved(sites: readonly Site[], parsed: readonly Site[]): void;
  pruneTabs(): void;
}

/**
 * Loads everything the store starts from. Text that is not JSON ends the
 * load (and the frame shows it); valid JSON of the wrong shape is read as
 * far as it makes sense and rewritten by the first pass.
 */
export async function loadStart(store: LoadTarget, adapter: StorageAdapter): Promise<void> {
  // Every read of the load goes out at once: the storage answers them in
  // order all the same, with no round trip to wait for between them. They
  // are taken in the order below, so the first failure is the one
  // reported; until then the others count as handled.
  const infoRead = adapter.info();
  const sitesRead = adapter.loadStart ? adapter.loadStart() : adapter.loadAll().then((sites) => ({ sites, lists: null }));
  const seededRead = adapter.getSetting('seeded');
  const settingReads = SETTING_KEYS.map((key) => adapter.getSetting(key));
  for (const read of [infoRead, sitesRead, seededRead, ...settingReads]) read.catch(() => {});

  store.dbInfo = await infoRead;
  const { sites: loaded, lists } = await sitesRead;
  const seeded = await seededRead;

  if (loaded.length === 0 && !seeded) {
    // First start: nothing is remembered as saved, so the first pass writes it all.
    const legacy = legacySites();
    if (legacy) {
      // The user's own data, never buried under demonstration sites. When
      // nothing of it could be read the store starts empty and unmarked,
      // so the next start reads the copy (and says so) again.
      store.sites = legacy.sites;
      store.autosave.seedAfterSave = legacy.sites.length > 0;
      if (legacy.unread.length > 0) store.startNotice = legacyNotice(legacy.unread);
    } else {
      store.sites = demoSites();
      await adapter.setSetting('seeded', new Date().toISOString());
    }
  } else {
    store.sites = loaded;
    // The live records, so the watches know them as the ones saved.
    store.rememberSaved(store.sites, loaded);
    if (lists) store.loaded.setPending(lists);
  }

  const texts: Partial<Record<SettingKey, string>> = {};
  for (const [i, key] of SETTING_KEYS.entries()) {
    const text = await settingReads[i];
    if (text !== null && text !== undefined) {
      store.autosave.saved.settings.set(key, text);
      texts[key] = text;
    }
  }
  // A stored text may hold lone surrogates (an older version wrote them).
  if (texts.options) store.options = normalizeOptions(wellFormedDeep(JSON.parse(texts.options)));
  if (texts.templates) store.templates = storedTemplates(wellFormedDeep(JSON.parse(texts.templates)));
  if (texts.session) {
    const session = storedSession(JSON.parse(texts.session));
    store.tabs = session.tabs;
    store.active = session.active;
    store.pruneTabs();
  }
  // Open boreholes are watched and edited in full from the first frame.
  if (!store.loaded.listsIn && (store.tabs.length > 0 || store.active !== null)) await store.loaded.whenListsIn();
}
