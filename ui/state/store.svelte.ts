// The one application store: every record in memory, the output options and
// templates, the open tabs, the selection and the view flags, plus the start-up
// load and the debounced incremental autosave. Every view is a function of it;
// records are edited in place and any change, however deep, re-renders what
// reads it.
import { flushSync, untrack } from 'svelte';
import { boreholeDepth, newBorehole, newSite, type Borehole, type Site } from '../records/records';
import { wellFormedDeep } from '../records/wellFormed';
import { builtInTemplates, isBuiltInTemplateName, normalizeOptions, type OutputOptions, type Template } from '../sheet/options';
import { demoSites } from './demo/demo';
import { readSites } from './siteReader';
import { storage } from './storage/storage';
import { withReachableTemplateNames } from './templateNames';
import { watchDeep } from './watchDeep.svelte';
import { afterPaint } from './afterPaint';
import { PendingLists } from './storage/startLists';
import { isBusy, type DbInfo, type SiteFields, type StorageAdapter } from './storage/storageAdapter';
import type { ImportBatch } from './output/exchangeText';

export interface BoreholeLocation {
  /** The site that holds the borehole. */
  site: Site;
  /** The live borehole record in the store. */
  borehole: Borehole;
  /** Its index in the site's boreholes. */
  index: number;
}

export type SaveStatus = 'idle' | 'saving' | 'saved' | 'error';

export interface SaveState {
  status: SaveStatus;
  /** Local time of the last successful pass, "HH:MM"; empty before the first. */
  at: string;
  /** Text of the last failed pass; empty after a success. */
  error: string;
}

export type PanelId = 'layers' | 'samples' | 'water' | 'tests' | 'core' | 'well' | 'remarks' | 'header' | 'output';

/** The inspector panels in rail order. */
export const panelList: readonly { id: PanelId; label: string }[] = [
  { id: 'layers', label: 'Vrstvy' },
  { id: 'samples', label: 'Vzorky' },
  { id: 'water', label: 'Voda' },
  { id: 'tests', label: 'SPT' },
  { id: 'core', label: 'Jádro' },
  { id: 'well', label: 'Výstroj' },
  { id: 'remarks', label: 'Poznámky' },
  { id: 'header', label: 'Hlavička' },
  { id: 'output', label: 'Vzhled' },
];

/** Settings written by the save pass, in the order it writes them. */
export const SETTING_KEYS = ['options', 'templates', 'session'] as const;
export type SettingKey = (typeof SETTING_KEYS)[number];

/** Key of the older local-storage copy, read once at first start and never written. */
export const LEGACY_KEY = 'stralo-v1';

/** The longest slice of reading the boreholes' lists between frames after a start in two parts. */
const LIST_SLICE_MS = 8;

/** Quiet time after the last change before a pass runs. */
export const SAVE_DELAY_MS = 250;
/** The longest a change waits for its pass while changes keep coming. */
export const SAVE_MAX_WAIT_MS = 1000;
/** A failed pass is tried again after this long, until one succeeds. */
export const SAVE_RETRY_MS = 3000;

/** Imported sites shown in one frame. */
const IMPORT_SITES_A_FRAME = 25;

/** Change fingerprint of a site at a position (its boreholes and `updatedAt` left out). */
export function siteFingerprint(site: Site | SiteFields, position: number): string {
  const { boreholes: _b, updatedAt: _u, ...fields } = site as Site;
  return JSON.stringify([fields, position]);
}

/** Change fingerprint of a borehole: the owning site, its position and the whole record. */
export function boreholeFingerprint(siteId: string, position: number, borehole: Borehole): string {
  return JSON.stringify([siteId, position, borehole]);
}

/** The fingerprints the store makes, in one place (tests count them). */
export const fingerprint = { site: siteFingerprint, borehole: boreholeFingerprint };

/**
 * A borehole as last saved or loaded: where it was, the live record it was
 * saved from, and its fingerprint then. The fingerprint is kept only while
 * the borehole is open for editing; otherwise it is null, which stands for
 * "the content of `record` as it was then": a borehole that is not open is
 * never edited, so only its place or its record can have changed since.
 */
export interface SavedBorehole {
  siteId: string;
  position: number;
  record: Borehole;
  fingerprint: string | null;
}

/** Where a borehole is now: its site, its index there and the live record. */
interface BoreholePlace {
  siteId: string;
  position: number;
  borehole: Borehole;
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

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

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** How the status names a site or a borehole whose save failed. */
function siteLabel(name: string): string {
  return `lokalita „${name}“`;
}

function boreholeLabel(name: string, site: string): string {
  return site === '' ? `vrt „${name}“` : `vrt „${name}“ (lokalita „${site}“)`;
}

/** The site name kept in a site fingerprint. */
function fingerprintName(fp: string): string {
  try {
    const [fields] = JSON.parse(fp) as [{ name?: unknown }];
    return typeof fields?.name === 'string' ? fields.name : '';
  } catch {
    return '';
  }
}

/** The first failure of a pass, and how many calls failed in all when more did. */
export function failureText(failures: readonly string[]): string {
  return failures.length > 1 ? `${failures[0]} (neuložených záznamů: ${failures.length})` : failures[0];
}

function localTime(d = new Date()): string {
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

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

export interface StoreOptions {
  /** Start the start-up load from the constructor (the page does; tests choose). */
  start?: boolean;
  /** Shows a notice to the user; a message box of the page by default. */
  notify?: (text: string) => void;
}

function showNotice(text: string): void {
  // After the current step, so the page behind the box is drawn first.
  setTimeout(() => window.alert(text), 0);
}

// The page's store loads at once; under the test runner it stays pristine so
// component tests fill it themselves.
const startOnLoad = typeof window !== 'undefined' && import.meta.env?.MODE !== 'test';

export class Store {
  sites = $state<Site[]>([]);
  options = $state<OutputOptions>(builtInTemplates()[0].options);
  templates = $state<Template[]>([]);
  tabs = $state<string[]>([]);
  active = $state<string | null>(null);
  lastClosed = $state<string | null>(null);
  closedLast = $state(false);
  startSiteId = $state<string | null>(null);
  panel = $state<PanelId>('layers');
  /** Selected layer index per borehole id; entries stay when a borehole is deleted. */
  selectedLayer = $state<Record<string, number>>({});
  zoom = $state(1);
  palette = $state(false);
  paletteQuery = $state('');
  shortcuts = $state(false);
  helpMenu = $state(false);
  about = $state(false);
  ready = $state(false);
  loadError = $state('');
  dbInfo = $state<DbInfo | null>(null);
  save = $state<SaveState>({ status: 'idle', at: '', error: '' });

  /** The active borehole's location, or null (also when the id names no borehole). */
  current = $derived.by((): BoreholeLocation | null => (this.active ? this.find(this.active) : null));

  // Autosave bookkeeping; deliberately not observable. A pass looks only at
  // the sites and boreholes marked dirty since the last one, so its work
  // grows with what the user touched, not with the size of the project.
  lastSites = new Map<string, string>();
  lastBoreholes = new Map<string, SavedBorehole>();
  lastSettings = new Map<string, string>();
  dirtySites = new Set<string>();
  dirtyBoreholes = new Set<string>();
  /** Sites or boreholes were added, removed or moved: the next pass looks for deletions. */
  private structureChanged = true;
  /** Where each site and borehole is, as the structure watcher last saw it. */
  private sitePlaces = new Map<string, { position: number; site: Site }>();
  private boreholePlaces = new Map<string, BoreholePlace>();
  /** The deep watches of the open boreholes, one effect root each. */
  private openWatches = new Map<Borehole, () => void>();
  /** The watches of the sites' own fields, one effect root each. */
  private siteWatches = new Map<Site, () => void>();
  /**
   * The data behind each loaded borehole as it was parsed, before it became
   * reactive. The overview reads a borehole that was never opened from it,
   * so showing a site or the site table does not make every layer of the
   * project observable. Dropped for a borehole once it is opened: edits
   * happen only there.
   */
  private loadedRecords = new WeakMap<Borehole, Borehole>();
  /**
   * The boreholes of a start in two parts whose lists are still to read;
   * null once all are read (or when the load came whole).
   */
  private pendingLists: PendingLists | null = null;
  /** False until the lists of a start in two parts have come: until then they cannot be read. */
  listsIn = $state(true);
  /** Settles once every borehole's lists can be read; asked for once. */
  private listsCame: Promise<void> | null = null;
  /** The quiet-time timer of the next pass. */
  timer: ReturnType<typeof setTimeout> | null = null;
  /** Bounds the wait of the first change since the last pass; pending only while `timer` is. */
  private deadline: ReturnType<typeof setTimeout> | null = null;
  /** The next try after a failed pass. */
  private retry: ReturnType<typeof setTimeout> | null = null;
  again = false;
  /** Settles when the running pass ends; null while none runs. */
  private pass: Promise<void> | null = null;

  /** True while a save pass runs. */
  get running(): boolean {
    return this.pass !== null;
  }

  /** Settles when the start-up load has ended, whether it succeeded or not. */
  readonly started: Promise<void>;

  private readonly storage: StorageAdapter;
  private readonly notify: (text: string) => void;
  /**
   * The sites came from the older local copy: "seeded" is written once a pass
   * has stored them, so a program closed before that reads the copy again.
   */
  private seedAfterSave = false;
  /** A notice of the start-up load, shown once the page is ready. */
  private startNotice = '';
  private stopWatcher: (() => void) | null = null;

  constructor(adapter: StorageAdapter = storage, opts: StoreOptions = {}) {
    this.storage = adapter;
    this.notify = opts.notify ?? showNotice;
    const start = opts.start ?? startOnLoad;
    this.started = start
      ? this.init().catch((e: unknown) => {
          this.loadError = String(e);
        })
      : Promise.resolve();
  }

  // ---- lookup ----

  find(id: string): BoreholeLocation | null {
    for (const site of this.sites) {
      const index = site.boreholes.findIndex((b) => b.id === id);
      if (index >= 0) return { site, borehole: site.boreholes[index], index };
    }
    return null;
  }

  /** A borehole's depth (the deepest recorded value), without observing a borehole that was never opened. */
  boreholeDepth(borehole: Borehole): number {
    const shown = this.asLoaded(borehole);
    return this.pendingLists?.depthOf(shown) ?? boreholeDepth(shown);
  }

  /**
   * True when the borehole's lists can be read now; false only early in a
   * start in two parts, before they have come.
   */
  listsReadable(borehole: Borehole): boolean {
    return this.listsIn || !(this.pendingLists?.isPending(this.asLoaded(borehole)) ?? false);
  }

  /**
   * Settles once every borehole's lists can be read: at once, except early in
   * a start in two parts, whose second part it then asks for.
   */
  whenListsIn(): Promise<void> {
    const pending = this.pendingLists;
    if (!pending) return Promise.resolve();
    this.listsCame ??= pending.come().then(() => {
      this.listsIn = true;
      this.readListsWhileIdle(pending);
    });
    return this.listsCame;
  }

  /**
   * Asks for the rest of a start in two parts; the page does once its first
   * frame is on screen. A load that cannot be completed ends like one that
   * failed at once.
   */
  loadRest(): void {
    if (this.listsIn) return;
    this.whenListsIn().catch((e: unknown) => {
      this.loadError = String(e);
    });
  }

  /** Reads the boreholes' lists in short slices between frames, until all are read. */
  private readListsWhileIdle(pending: PendingLists): void {
    const slice = () => {
      if (this.pendingLists !== pending) return;
      const until = performance.now() + LIST_SLICE_MS;
      if (pending.readSome(() => performance.now() < until)) this.pendingLists = null;
      else setTimeout(slice, 0);
    };
    setTimeout(slice, 0);
  }

  /**
   * A borehole's data to show without observing it: the record as loaded
   * while the borehole was never opened, else the live record.
   */
  asLoaded(borehole: Borehole): Borehole {
    return this.loadedRecords.get(borehole) ?? borehole;
  }

  /** The built-in templates (built afresh) followed by the user's. */
  allTemplates(): Template[] {
    return [...builtInTemplates(), ...this.templates];
  }

  // ---- tabs ----

  open(id: string): void {
    // Made now, before an edit in this same step could reach the record.
    const location = this.find(id);
    const shown = location && this.asLoaded(location.borehole);
    if (shown && this.pendingLists?.isPending(shown)) {
      // Opened once its lists have come; read before the live record is
      // touched, so every edit goes through the store's own records.
      if (!this.pendingLists.arrived) {
        void this.whenListsIn().then(
          () => this.open(id),
          () => {},
        );
        return;
      }
      void shown.layers;
    }
    if (location) {
      this.keepFingerprint(location.borehole);
      this.loadedRecords.delete(location.borehole);
    }
    if (!this.tabs.includes(id)) {
      const siteId = this.find(id)?.site.id;
      let after = -1;
      if (siteId !== undefined) {
        this.tabs.forEach((tab, i) => {
          if (this.find(tab)?.site.id === siteId) after = i;
        });
      }
      const tabs = [...this.tabs];
      if (after >= 0) tabs.splice(after + 1, 0, id);
      else tabs.push(id);
      this.tabs = tabs;
    }
    this.active = id;
    this.closedLast = false;
    this.palette = false;
  }

  close(id: string): void {
    const i = this.tabs.indexOf(id);
    if (i < 0) return;
    const rest = this.tabs.filter((t) => t !== id);
    this.lastClosed = id;
    if (this.active === id) this.active = rest.length > 0 ? rest[Math.min(i, rest.length - 1)] : null;
    this.tabs = rest;
    if (rest.length === 0) {
      this.closedLast = true;
      const site = this.find(id)?.site;
      if (site) this.startSiteId = site.id;
    }
  }

  closeMany(ids: readonly string[]): void {
    for (const id of [...ids]) this.close(id);
  }

  reopen(): void {
    if (this.lastClosed && this.find(this.lastClosed)) this.open(this.lastClosed);
  }

  cycle(step: number): void {
    const n = this.tabs.length;
    if (n === 0 || this.active === null) return;
    const i = this.tabs.indexOf(this.active);
    if (i < 0) return;
    this.active = this.tabs[(((i + step) % n) + n) % n];
  }

  pruneTabs(): void {
    const kept = this.tabs.filter((id) => this.find(id) !== null);
    if (kept.length === this.tabs.length) return;
    // Only a dropped active tab moves the activity; an active id outside the
    // tabs is not this operation's to change.
    if (this.active !== null && this.tabs.includes(this.active) && !kept.includes(this.active)) {
      this.active = kept[0] ?? null;
    }
    this.tabs = kept;
  }

  // ---- quick search ----

  openPalette(query = ''): void {
    this.paletteQuery = query;
    this.palette = true;
    this.helpMenu = false;
  }

  // ---- sites and boreholes ----

  addSite(): Site {
    const site = newSite('Nová lokalita');
    this.sites = [site, ...this.sites];
    this.startSiteId = site.id;
    return this.sites[0];
  }

  /** Appends a borehole named "J-" and the site's former count plus one, and returns it. */
  addBorehole(site: Site): Borehole {
    const borehole = newBorehole(`J-${site.boreholes.length + 1}`);
    site.boreholes.push(borehole);
    return site.boreholes[site.boreholes.length - 1];
  }

  deleteSite(id: string): void {
    this.sites = this.sites.filter((s) => s.id !== id);
    if (this.startSiteId === id) this.startSiteId = this.sites[0]?.id ?? null;
    this.pruneTabs();
  }

  deleteBorehole(site: Site, id: string): void {
    const i = site.boreholes.findIndex((b) => b.id === id);
    if (i >= 0) site.boreholes.splice(i, 1);
    this.pruneTabs();
  }

  /** Replaces all data by fresh demonstration sites; options, templates and `lastClosed` stay. */
  resetToDemo(): void {
    this.tabs = [];
    this.active = null;
    this.sites = demoSites();
    this.startSiteId = this.sites[0]?.id ?? null;
  }

  /**
   * Puts sites read from an exchange file (complete plain records, see
   * readSites) in front of the others. Each batch is stored as it comes;
   * the sites are shown only once all of them are in storage, and then
   * count as saved and read as loaded data, just as a start's load does.
   * When storing fails, what was stored is removed again and the store is
   * left as it was. Resolves with the added sites.
   */
  async addImported(batches: AsyncIterable<ImportBatch>): Promise<Site[]> {
    const adapter = this.storage;
    const added: Site[] = [];
    const byId = new Map<string, Site>();
    try {
      for await (const batch of batches) {
        await adapter.saveBatch({
          sites: batch.sites.map(({ site, position }) => {
            const { boreholes: _b, ...fields } = site;
            return { site: fields, position };
          }),
          boreholes: batch.boreholes,
        });
        for (const { site } of batch.sites) {
          added.push(site);
          byId.set(site.id, site);
        }
        for (const { siteId, borehole } of batch.boreholes) byId.get(siteId)?.boreholes.push(borehole);
      }
    } catch (e) {
      for (const site of added) await adapter.deleteSite(site.id).catch(() => {});
      throw e;
    }
    // Shown a few sites a frame: making a few hundred sites observable and
    // drawing them at once would hold the window for a quarter second.
    for (let done = 0; done < added.length; ) {
      if (done > 0) await new Promise<void>((resolve) => afterPaint(resolve));
      const end = Math.min(added.length, done + IMPORT_SITES_A_FRAME);
      const shown = this.sites;
      this.sites = [...shown.slice(0, done), ...added.slice(done, end), ...shown.slice(done)];
      this.rememberSaved(this.sites.slice(done, end), added.slice(done, end), done);
      done = end;
    }
    if (added.length > 0) this.dbInfo = await adapter.info().catch(() => this.dbInfo);
    return added;
  }

  // ---- templates ----

  applyTemplate(name: string): void {
    const template = this.allTemplates().find((t) => t.name === name);
    if (!template) return;
    this.options = normalizeOptions($state.snapshot(template.options));
  }

  /**
   * Saves the current options as a user template under the trimmed name,
   * replacing a user template of that name. Names of built-in templates are
   * refused, since template lists are keyed by name. Returns whether it saved.
   */
  saveTemplate(name: string): boolean {
    const trimmed = name.trim();
    if (!trimmed) return false;
    if (isBuiltInTemplateName(trimmed)) return false;
    const options = $state.snapshot(this.options) as OutputOptions;
    this.templates = [...this.templates.filter((t) => t.name !== trimmed), { name: trimmed, options }];
    return true;
  }

  deleteTemplate(name: string): void {
    this.templates = this.templates.filter((t) => t.name !== name);
  }

  // ---- start-up ----

  async init(): Promise<void> {
    await this.loadFromDb();
    if (this.startSiteId === null) this.startSiteId = this.sites[0]?.id ?? null;
    this.ready = true;
    this.startWatcher();
    if (this.startNotice) this.notify(this.startNotice);

  }

  async loadFromDb(): Promise<void> {
    const adapter = this.storage;
    // Every read of the load goes out at once: the storage answers them in
    // order all the same, with no round trip to wait for between them. They
    // are taken in the order below, so the first failure is the one
    // reported; until then the others count as handled.
    const infoRead = adapter.info();
    const sitesRead = adapter.loadStart ? adapter.loadStart() : adapter.loadAll().then((sites) => ({ sites, lists: null }));
    const seededRead = adapter.getSetting('seeded');
    const settingReads = SETTING_KEYS.map((key) => adapter.getSetting(key));
    for (const read of [infoRead, sitesRead, seededRead, ...settingReads]) read.catch(() => {});

    this.dbInfo = await infoRead;
    const { sites: loaded, lists } = await sitesRead;
    const seeded = await seededRead;

    if (loaded.length === 0 && !seeded) {
      // First start: nothing is remembered as saved, so the first pass writes it all.
      const legacy = legacySites();
      if (legacy) {
        // The user's own data, never buried under demonstration sites. When
        // nothing of it could be read the store starts empty and unmarked,
        // so the next start reads the copy (and says so) again.
        this.sites = legacy.sites;
        this.seedAfterSave = legacy.sites.length > 0;
        if (legacy.unread.length > 0) this.startNotice = legacyNotice(legacy.unread);
      } else {
        this.sites = demoSites();
        await adapter.setSetting('seeded', new Date().toISOString());
      }
    } else {
      this.sites = loaded;
      // The live records, so the watcher knows them as the ones saved.
      this.rememberSaved(this.sites, loaded);
      if (lists) {
        this.pendingLists = lists;
        this.listsIn = false;
      }
    }

    const texts: Partial<Record<SettingKey, string>> = {};
    for (const [i, key] of SETTING_KEYS.entries()) {
      const text = await settingReads[i];
      if (text !== null && text !== undefined) {
        this.lastSettings.set(key, text);
        texts[key] = text;
      }
    }
    // Text that is not JSON ends the load (and the frame shows it); valid JSON
    // of the wrong shape is read as far as it makes sense and rewritten by the
    // first pass.
    // A stored text may hold lone surrogates (an older version wrote them).
    if (texts.options) this.options = normalizeOptions(wellFormedDeep(JSON.parse(texts.options)));
    if (texts.templates) this.templates = storedTemplates(wellFormedDeep(JSON.parse(texts.templates)));
    if (texts.session) {
      const session = storedSession(JSON.parse(texts.session));
      this.tabs = session.tabs;
      this.active = session.active;
      this.pruneTabs();
    }
    // Open boreholes are watched and edited in full from the first frame.
    if (!this.listsIn && (this.tabs.length > 0 || this.active !== null)) await this.whenListsIn();
  }

  /**
   * Records the live sites and boreholes as saved where they are, and the
   * data they were made from (`parsed`, the same sites before they became
   * reactive): a site's fingerprint is made from that, without observing
   * it. A borehole's fingerprint is made only once it is opened, so a large
   * project costs nothing here beyond its sites. The first of the sites is at
   * position `first`.
   */
  rememberSaved(sites: readonly Site[], parsed: readonly Site[], first = 0): void {
    sites.forEach((site, at) => {
      const position = first + at;
      const source = parsed[at];
      this.lastSites.set(site.id, fingerprint.site(source, position));
      site.boreholes.forEach((record, i) => {
        this.lastBoreholes.set(record.id, { siteId: site.id, position: i, record, fingerprint: null });
        this.loadedRecords.set(record, source.boreholes[i]);
      });
    });
  }

  /** Gives an open borehole its saved fingerprint, made from the record as saved. */
  private keepFingerprint(borehole: Borehole): void {
    const saved = this.lastBoreholes.get(borehole.id);
    if (saved && saved.fingerprint === null && saved.record === borehole) {
      saved.fingerprint = fingerprint.borehole(saved.siteId, saved.position, borehole);
    }
  }

  /** The boreholes open for editing: every tab and the active one. */
  private openBoreholes(): Borehole[] {
    const ids = new Set(this.tabs);
    if (this.active !== null) ids.add(this.active);
    const open: Borehole[] = [];
    for (const id of ids) {
      const location = this.find(id);
      if (location) open.push(location.borehole);
    }
    return open;
  }

  /**
   * Notes where every site and borehole is now and marks dirty those that are
   * new, moved or replaced. Reads only the lists and ids, never a record's
   * contents.
   */
  private syncStructure(): void {
    const sitePlaces = new Map<string, { position: number; site: Site }>();
    const boreholePlaces = new Map<string, BoreholePlace>();
    this.sites.forEach((site, position) => {
      const id = site.id;
      sitePlaces.set(id, { position, site });
      const before = this.sitePlaces.get(id);
      if (!before || before.position !== position || before.site !== site || !this.lastSites.has(id)) this.dirtySites.add(id);
      site.boreholes.forEach((borehole, i) => {
        const bid = borehole.id;
        boreholePlaces.set(bid, { siteId: id, position: i, borehole });
        const saved = this.lastBoreholes.get(bid);
        if (!saved || saved.siteId !== id || saved.position !== i || saved.record !== borehole) this.dirtyBoreholes.add(bid);
      });
    });
    this.sitePlaces = sitePlaces;
    this.boreholePlaces = boreholePlaces;
    this.structureChanged = true;
  }

  /** Watches a site's own fields (not its boreholes) until stopped. */
  private watchSite(site: Site): () => void {
    let first = true;
    return $effect.root(() => {
      $effect(() => {
        for (const key of Object.keys(site)) if (key !== 'boreholes') void site[key as keyof Site];
        if (first) first = false;
        else
          untrack(() => {
            this.dirtySites.add(site.id);
            this.schedule();
          });
      });
    });
  }

  /** Watches an open borehole at every depth until stopped. */
  private watchBorehole(borehole: Borehole): () => void {
    // An edit in the step that opened it came before the watch: the next
    // pass compares it once.
    this.dirtyBoreholes.add(borehole.id);
    // Each object and array of the record has a watch of its own, so a
    // keystroke re-runs the one of the value it changed, not a walk of the
    // whole borehole. A watch's first run only sets it up; an object or
    // array that appears later is also seen by its container's run.
    const set = new WeakSet<object>();
    const stop = $effect.root(() => {
      watchDeep(borehole, (what) => {
        if (!set.has(what)) {
          set.add(what);
          return;
        }
        this.dirtyBoreholes.add(borehole.id);
        this.schedule();
      });
    });
    return () => {
      stop();
      // An edit in the step that closed it may not have reached the watch:
      // the next pass compares it once more.
      this.dirtyBoreholes.add(borehole.id);
    };
  }

  /** Starts and stops watches so that exactly the given records are watched. */
  private static keepWatches<T extends object>(watches: Map<T, () => void>, records: readonly T[], watch: (r: T) => () => void): void {
    const wanted = new Set(records);
    for (const [record, stop] of watches) {
      if (!wanted.has(record)) {
        stop();
        watches.delete(record);
      }
    }
    for (const record of wanted) if (!watches.has(record)) watches.set(record, watch(record));
  }

  // ---- autosave ----

  private settingText(key: SettingKey): string {
    switch (key) {
      case 'options':
        return JSON.stringify(this.options);
      case 'templates':
        return JSON.stringify(this.templates);
      case 'session':
        return JSON.stringify({ tabs: this.tabs, active: this.active });
    }
  }

  /**
   * Watches the persistent part and runs once at once, so a pass follows
   * every start. The lists of sites and boreholes are watched for their
   * order and membership, each site for its own fields, and only the open
   * boreholes at every depth: a keystroke re-runs the watch of the one
   * borehole it changed and marks it for the next pass.
   */
  private startWatcher(): void {
    if (this.stopWatcher) return;
    const changed = () => untrack(() => this.schedule());
    const stopEffects = $effect.root(() => {
      $effect(() => {
        JSON.stringify(this.options);
        JSON.stringify(this.templates);
        JSON.stringify(this.tabs);
        void this.active;
        changed();
      });
      $effect(() => {
        for (const site of this.sites) for (const borehole of site.boreholes) void borehole.id;
        untrack(() => {
          this.syncStructure();
          Store.keepWatches(this.siteWatches, this.sites, (site) => this.watchSite(site));
        });
        changed();
      });
      $effect(() => {
        const open = this.openBoreholes();
        untrack(() => {
          for (const borehole of open) {
            this.keepFingerprint(borehole);
            this.loadedRecords.delete(borehole);
          }
          Store.keepWatches(this.openWatches, open, (borehole) => this.watchBorehole(borehole));
        });
      });
    });
    this.stopWatcher = () => {
      stopEffects();
      for (const watches of [this.siteWatches, this.openWatches] as Map<object, () => void>[]) {
        for (const stop of watches.values()) stop();
        watches.clear();
      }
    };
  }

  /** Stops the watcher and drops a pending pass (for tests and teardown). */
  dispose(): void {
    this.stopWatcher?.();
    this.stopWatcher = null;
    this.cancelTimers();
  }

  private cancelTimers(): void {
    for (const t of [this.timer, this.deadline, this.retry]) if (t !== null) clearTimeout(t);
    this.timer = this.deadline = this.retry = null;
  }

  /**
   * Runs a pass once changes have been quiet for a moment, and at the latest
   * a second after the first of them, so steady typing still reaches storage
   * while it goes on.
   */
  schedule(): void {
    // Before the load has finished there is nothing of the user's to save, and
    // a pass would write the initial state over the stored settings.
    if (!this.ready) return;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.flush(), SAVE_DELAY_MS);
    this.deadline ??= setTimeout(() => void this.flush(), SAVE_MAX_WAIT_MS);
  }

  /**
   * Runs a save pass now, or asks for one more after the running pass and
   * returns at once. A request before the load has finished is dropped: the
   * watcher's first run after the load schedules a pass anyway.
   */
  async flush(): Promise<void> {
    this.cancelTimers();
    if (!this.ready) return;
    if (this.running) {
      this.again = true;
      return;
    }
    let ended!: () => void;
    this.pass = new Promise((resolve) => (ended = resolve));
    try {
      // A pass may compare any borehole (one moved, say), so all must be readable.
      await this.whenListsIn();
      await this.flushDb();
      this.save = { status: 'saved', at: localTime(), error: '' };
    } catch (e) {
      this.save = { status: 'error', at: this.save.at, error: errorText(e) };
      // What failed is tried again by itself: a lock that goes away or space
      // that is freed needs no further edit to get the data saved.
      this.retry ??= setTimeout(() => void this.flush(), SAVE_RETRY_MS);
    } finally {
      this.pass = null;
      ended();
      if (this.again) {
        this.again = false;
        void this.flush();
      }
    }
  }

  /**
   * Waits for a running pass, then runs one that covers every change made
   * so far. Resolves whether it stored everything; false also before the
   * load has ended.
   */
  async saveNow(): Promise<boolean> {
    if (!this.ready) return false;
    // A pass that ends may start the one more it was asked for at once.
    while (this.pass) await this.pass;
    await this.flush();
    return this.save.status !== 'error';
  }

  /** One save pass: changed sites and boreholes, then deletions, then settings. */
  async flushDb(): Promise<void> {
    const adapter = this.storage;
    // Let the watcher catch up with edits made in this very step. Called
    // while the interface is updating, it cannot: then the structure is read
    // here and every open borehole is compared.
    try {
      flushSync();
    } catch {
      untrack(() => {
        this.syncStructure();
        for (const borehole of this.openBoreholes()) this.dirtyBoreholes.add(borehole.id);
        for (const site of this.sites) this.dirtySites.add(site.id);
      });
    }
    const dirtySites = this.dirtySites;
    const dirtyBoreholes = this.dirtyBoreholes;
    const lookForDeletions = this.structureChanged;
    this.dirtySites = new Set();
    this.dirtyBoreholes = new Set();
    this.structureChanged = false;
    try {
      await this.writeChanged(adapter, dirtySites, dirtyBoreholes, lookForDeletions);
    } catch (e) {
      // What was written is recorded as saved and compares equal next time;
      // the rest is compared again by the next pass.
      for (const id of dirtySites) this.dirtySites.add(id);
      for (const id of dirtyBoreholes) this.dirtyBoreholes.add(id);
      if (lookForDeletions) this.structureChanged = true;
      throw e;
    }
  }

  private async writeChanged(
    adapter: StorageAdapter,
    dirtySites: ReadonlySet<string>,
    dirtyBoreholes: ReadonlySet<string>,
    lookForDeletions: boolean,
  ): Promise<void> {
    // Copy what the pass writes at once: edits made while it runs belong to
    // the next pass.
    interface SiteWrite { position: number; fields?: SiteFields; fp?: string; boreholes: BoreholeWrite[] }
    interface BoreholeWrite { id: string; position: number; fp: string; record: Borehole }
    const writes = new Map<string, SiteWrite>();
    const writeOf = (siteId: string): SiteWrite | null => {
      const place = this.sitePlaces.get(siteId);
      if (!place) return null;
      let w = writes.get(siteId);
      if (!w) writes.set(siteId, (w = { position: place.position, boreholes: [] }));
      return w;
    };
    for (const id of dirtySites) {
      const place = this.sitePlaces.get(id);
      if (!place) continue;
      // A site's own fields are plain values: a shallow copy is a full one.
      const { boreholes: _b, ...fields } = place.site;
      const fp = fingerprint.site(fields, place.position);
      if (this.lastSites.get(id) === fp) continue;
      const w = writeOf(id)!;
      w.fields = fields as SiteFields;
      w.fp = fp;
    }
    const watched = new Set(this.openWatches.keys());
    for (const id of dirtyBoreholes) {
      const place = this.boreholePlaces.get(id);
      if (!place) continue;
      const saved = this.lastBoreholes.get(id);
      const samePlace = saved !== undefined && saved.siteId === place.siteId && saved.position === place.position && saved.record === place.borehole;
      // A record that was never opened since it was saved is unchanged where
      // it stayed; otherwise its fingerprint decides.
      if (samePlace && saved.fingerprint === null && !watched.has(place.borehole)) continue;
      const fp = fingerprint.borehole(place.siteId, place.position, place.borehole);
      if (saved?.fingerprint === fp) {
        if (!watched.has(place.borehole)) saved.fingerprint = null;
        continue;
      }
      writeOf(place.siteId)?.boreholes.push({ id, position: place.position, fp, record: place.borehole });
    }

    // Each call stands on its own: a record that storage refuses is named
    // and left for the next pass, and the rest of the pass goes on, so one
    // bad record never keeps the others from being saved. A locked file is
    // different: every further call would wait out the busy timeout in turn
    // and fail the same way, so the pass ends there and the retry takes up
    // everything still unsaved.
    const failures: string[] = [];
    const attempt = async (what: string | null, call: () => Promise<void>): Promise<boolean> => {
      try {
        await call();
        return true;
      } catch (e) {
        if (isBusy(e)) throw e;
        failures.push(what === null ? errorText(e) : `${what}: ${errorText(e)}`);
        return false;
      }
    };
    const siteName = (siteId: string) => this.sitePlaces.get(siteId)?.site.name ?? '';

    const siteIds = [...writes.keys()].sort((a, b) => writes.get(a)!.position - writes.get(b)!.position);
    let wrote = false;
    for (const siteId of siteIds) {
      const w = writes.get(siteId)!;
      const fields = w.fields;
      const siteFp = w.fp;
      if (fields && siteFp !== undefined) {
        if (!wrote) this.save.status = 'saving';
        const saved = await attempt(siteLabel(fields.name), async () => {
          await adapter.saveSite(fields, w.position);
          this.lastSites.set(siteId, siteFp);
        });
        wrote ||= saved;
      }
      w.boreholes.sort((a, b) => a.position - b.position);
      for (const b of w.boreholes) {
        const [, , copy] = JSON.parse(b.fp) as [string, number, Borehole];
        const saved = await attempt(boreholeLabel(copy.name, siteName(siteId)), async () => {
          await adapter.saveBorehole(siteId, copy, b.position);
          // The text is kept only while the borehole is open for editing.
          const kept = this.openWatches.has(b.record) ? b.fp : null;
          this.lastBoreholes.set(b.id, { siteId, position: b.position, record: b.record, fingerprint: kept });
        });
        wrote ||= saved;
      }
    }

    if (lookForDeletions) {
      for (const [id, saved] of [...this.lastBoreholes]) {
        if (this.boreholePlaces.has(id)) continue;
        await attempt(`smazání ${boreholeLabel(saved.record.name, '')}`, async () => {
          await adapter.deleteBorehole(id);
          this.lastBoreholes.delete(id);
        });
      }
      for (const [id, fp] of [...this.lastSites]) {
        if (this.sitePlaces.has(id)) continue;
        await attempt(`smazání ${siteLabel(fingerprintName(fp))}`, async () => {
          await adapter.deleteSite(id);
          this.lastSites.delete(id);
        });
      }
    }

    for (const key of SETTING_KEYS) {
      const text = this.settingText(key);
      if (this.lastSettings.get(key) !== text) {
        await attempt(null, async () => {
          await adapter.setSetting(key, text);
          this.lastSettings.set(key, text);
        });
      }
    }

    if (this.seedAfterSave && failures.length === 0) {
      await attempt(null, async () => {
        await adapter.setSetting('seeded', new Date().toISOString());
        this.seedAfterSave = false;
      });
    }

    if (wrote) {
      await attempt(null, async () => {
        this.dbInfo = await adapter.info();
      });
    }
    if (failures.length > 0) throw new Error(failureText(failures));
  }
}

export const store = new Store();
