// The one application store: every record in memory, the output options and
// templates, the open tabs, the selection and the view flags, and the
// operations on them. Every view is a function of it; records are edited in
// place and any change, however deep, re-renders what reads it. Saving is the
// autosave's (saving/), the start-up load the loader's (storage/startLoad).
import { newBorehole, newSite, type Borehole, type Site } from '../records/records';
import { builtInTemplates, isBuiltInTemplateName, normalizeOptions, type OutputOptions, type Template } from '../sheet/options';
import { demoSites } from './demo/demo';
import { storage } from './storage/storage';
import { afterPaint } from './afterPaint';
import { Autosave, type SaveState } from './saving/autosave.svelte';
import { LoadedBoreholes } from './storage/start/loadedBoreholes.svelte';
import { loadStart } from './storage/start/startLoad';
import type { DbInfo, StorageAdapter } from './storage/storageAdapter';
import type { ImportBatch } from './exchange/exchangeText';

export interface BoreholeLocation {
  /** The site that holds the borehole. */
  site: Site;
  /** The live borehole record in the store. */
  borehole: Borehole;
  /** Its index in the site's boreholes. */
  index: number;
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

/** Imported sites shown in one frame. */
const IMPORT_SITES_A_FRAME = 25;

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

  /** The active borehole's location, or null (also when the id names no borehole). */
  current = $derived.by((): BoreholeLocation | null => (this.active ? this.find(this.active) : null));

  /** The boreholes as loaded, and the lists of a start in two parts still to come. */
  readonly loaded = new LoadedBoreholes();
  /** Saves what changed: its watches on this store mark what did. */
  readonly autosave: Autosave;

  /** Settles when the start-up load has ended, whether it succeeded or not. */
  readonly started: Promise<void>;

  private readonly notify: (text: string) => void;
  /** A notice of the start-up load, shown once the page is ready. */
  startNotice = '';

  constructor(adapter: StorageAdapter = storage, opts: StoreOptions = {}) {
    this.autosave = new Autosave(adapter, this);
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

  // ---- the boreholes as loaded (the loader's, here for the views) ----

  /** A borehole's depth (the deepest recorded value), without observing a borehole that was never opened. */
  boreholeDepth(borehole: Borehole): number {
    return this.loaded.depth(borehole);
  }

  /**
   * True when the borehole's lists can be read now; false only early in a
   * start in two parts, before they have come.
   */
  listsReadable(borehole: Borehole): boolean {
    return this.loaded.readable(borehole);
  }

  /** False until the lists of a start in two parts have come: until then they cannot be read. */
  get listsIn(): boolean {
    return this.loaded.listsIn;
  }

  /**
   * Settles once every borehole's lists can be read: at once, except early in
   * a start in two parts, whose second part it then asks for.
   */
  whenListsIn(): Promise<void> {
    return this.loaded.whenListsIn();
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

  /**
   * A borehole's data to show without observing it: the record as loaded
   * while the borehole was never opened, else the live record.
   */
  asLoaded(borehole: Borehole): Borehole {
    return this.loaded.asLoaded(borehole);
  }

  // ---- tabs ----

  /** The boreholes open for editing: every tab and the active one. */
  openBoreholes(): Borehole[] {
    const ids = new Set(this.tabs);
    if (this.active !== null) ids.add(this.active);
    const open: Borehole[] = [];
    for (const id of ids) {
      const location = this.find(id);
      if (location) open.push(location.borehole);
    }
    return open;
  }

  /** A borehole is open for editing: from now on it is read live and compared by its fingerprint. */
  opened(borehole: Borehole): void {
    this.autosave.saved.keepFingerprint(borehole);
    this.loaded.forget(borehole);
  }

  open(id: string): void {
    // Made now, before an edit in this same step could reach the record.
    const location = this.find(id);
    const shown = location && this.asLoaded(location.borehole);
    const pending = this.loaded.pending;
    if (shown && pending?.isPending(shown)) {
      // Opened once its lists have come; read before the live record is
      // touched, so every edit goes through the store's own records.
      if (!pending.arrived) {
        void this.whenListsIn().then(
          () => this.open(id),
          () => {},
        );
        return;
      }
      void shown.layers;
    }
    if (location) this.opened(location.borehole);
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
   * readSites) in front of the others. The batches are staged in storage
   * as they come and published together, so storage holds every site of
   * the import or none, whatever stops it; the user's saves in between go
   * on as always. The sites are shown only once published, and then count
   * as saved and read as loaded data, just as a start's load does. When
   * storing fails, the staging is dropped and the store is left as it was.
   * Resolves with the added sites.
   */
  async addImported(batches: AsyncIterable<ImportBatch>): Promise<Site[]> {
    const adapter = this.autosave.adapter;
    const added: Site[] = [];
    const byId = new Map<string, Site>();
    const session = await adapter.beginImport();
    try {
      for await (const batch of batches) {
        await session.stage({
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
      await session.publish();
    } catch (e) {
      await session.abort().catch(() => {});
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

  /** The built-in templates (built afresh) followed by the user's. */
  allTemplates(): Template[] {
    return [...builtInTemplates(), ...this.templates];
  }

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
    await loadStart(this, this.autosave.adapter);
    if (this.startSiteId === null) this.startSiteId = this.sites[0]?.id ?? null;
    this.ready = true;
    this.autosave.start();
    if (this.startNotice) this.notify(this.startNotice);
  }

  /**
   * Records the live sites and boreholes as saved where they are, and the
   * data they were made from (`parsed`, the same sites before they became
   * reactive), which the views read until a borehole is opened. The first
   * of the sites is at position `first`.
   */
  rememberSaved(sites: readonly Site[], parsed: readonly Site[], first = 0): void {
    this.autosave.saved.remember(sites, parsed, first);
    this.loaded.remember(sites, parsed);
  }

  // ---- saving (the autosave's, here for the views and the close path) ----

  get save(): SaveState {
    return this.autosave.state;
  }

  set save(state: SaveState) {
    this.autosave.state = state;
  }

  /** The quiet-time timer of the next pass; null when none is pending. */
  get timer(): unknown {
    return this.autosave.timer;
  }

  /** One more pass is asked for after the running one. */
  get again(): boolean {
    return this.autosave.again;
  }

  /** True while a save pass runs. */
  get running(): boolean {
    return this.autosave.running;
  }

  /** Each setting's text as last saved or loaded. */
  get lastSettings(): Map<string, string> {
    return this.autosave.saved.settings;
  }

  schedule(): void {
    this.autosave.schedule();
  }

  flush(): Promise<void> {
    return this.autosave.flush();
  }

  flushDb(): Promise<void> {
    return this.autosave.flushDb();
  }

  saveNow(): Promise<boolean> {
    return this.autosave.saveNow();
  }

  /** Stops the watches and drops a pending pass (for tests and teardown). */
  dispose(): void {
    this.autosave.dispose();
  }
}

export const store = new Store();
