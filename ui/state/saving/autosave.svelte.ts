// The debounced incremental autosave: when a pass runs (a quiet time after
// the last change, an upper bound while changes keep coming, a retry after a
// failure), the pass itself, and the save status the views show.
import { flushSync, untrack } from 'svelte';
import type { Borehole, Site } from '../../records/records';
import type { OutputOptions, Template } from '../../sheet/options';
import type { DbInfo, StorageAdapter } from '../storage/storageAdapter';
import { Changes } from './changes';
import { SavedRecords } from './fingerprints';
import { errorText, writeChanged, type PassContext, type SettingKey } from './savePass';
import { Watches, type WatchedStore } from './watches.svelte';

/** Quiet time after the last change before a pass runs. */
export const SAVE_DELAY_MS = 250;
/** The longest a change waits for its pass while changes keep coming. */
export const SAVE_MAX_WAIT_MS = 1000;
/** A failed pass is tried again after this long, until one succeeds. */
export const SAVE_RETRY_MS = 3000;

export type SaveStatus = 'idle' | 'saving' | 'saved' | 'error';

export interface SaveState {
  status: SaveStatus;
  /** Local time of the last successful pass, "HH:MM"; empty before the first. */
  at: string;
  /** Text of the last failed pass; empty after a success. */
  error: string;
}

/** The store as the autosave reads and tells it. */
export interface SavedStore extends WatchedStore {
  /** False until the start-up load has ended: before, there is nothing of the user's to save. */
  readonly ready: boolean;
  readonly sites: Site[];
  readonly options: OutputOptions;
  readonly templates: Template[];
  readonly tabs: string[];
  readonly active: string | null;
  dbInfo: DbInfo | null;
  /** Settles once every borehole's lists can be read. */
  whenListsIn(): Promise<void>;
}

function localTime(d = new Date()): string {
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

export class Autosave implements PassContext {
  state = $state<SaveState>({ status: 'idle', at: '', error: '' });
  readonly saved = new SavedRecords();
  readonly changes = new Changes();
  /**
   * The sites came from the older local copy: "seeded" is written once a pass
   * has stored them, so a program closed before that reads the copy again.
   */
  seedAfterSave = false;
  /** The quiet-time timer of the next pass. */
  timer: ReturnType<typeof setTimeout> | null = null;
  /** Bounds the wait of the first change since the last pass; pending only while `timer` is. */
  private deadline: ReturnType<typeof setTimeout> | null = null;
  /** The next try after a failed pass. */
  private retry: ReturnType<typeof setTimeout> | null = null;
  /** One more pass is asked for after the running one. */
  again = false;
  /** Settles when the running pass ends; null while none runs. */
  private pass: Promise<void> | null = null;
  private watches: Watches | null = null;

  constructor(
    readonly adapter: StorageAdapter,
    private readonly store: SavedStore,
  ) {}

  /** True while a save pass runs. */
  get running(): boolean {
    return this.pass !== null;
  }

  /** Starts watching the store for changes; its first run schedules a pass. */
  start(): void {
    this.watches ??= new Watches(this.store, this);
  }

  /** Stops the watches and drops a pending pass (for tests and teardown). */
  dispose(): void {
    this.watches?.stop();
    this.watches = null;
    this.cancelTimers();
  }

  isWatched(borehole: Borehole): boolean {
    return this.watches?.isOpen(borehole) ?? false;
  }

  settingText(key: SettingKey): string {
    switch (key) {
      case 'options':
        return JSON.stringify(this.store.options);
      case 'templates':
        return JSON.stringify(this.store.templates);
      case 'session':
        return JSON.stringify({ tabs: this.store.tabs, active: this.store.active });
    }
  }

  writing(): void {
    this.state.status = 'saving';
  }

  infoAfter(info: DbInfo): void {
    this.store.dbInfo = info;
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
    if (!this.store.ready) return;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.flush(), SAVE_DELAY_MS);
    this.deadline ??= setTimeout(() => void this.flush(), SAVE_MAX_WAIT_MS);
  }

  /**
   * Runs a save pass now, or asks for one more after the running pass and
   * returns at once. A request before the load has finished is dropped: the
   * watches' first run after the load schedules a pass anyway.
   */
  async flush(): Promise<void> {
    this.cancelTimers();
    if (!this.store.ready) return;
    if (this.running) {
      this.again = true;
      return;
    }
    let ended!: () => void;
    this.pass = new Promise((resolve) => (ended = resolve));
    try {
      // A pass may compare any borehole (one moved, say), so all must be readable.
      await this.store.whenListsIn();
      await this.flushDb();
      this.state = { status: 'saved', at: localTime(), error: '' };
    } catch (e) {
      this.state = { status: 'error', at: this.state.at, error: errorText(e) };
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
    if (!this.store.ready) return false;
    // A pass that ends may start the one more it was asked for at once.
    while (this.pass) await this.pass;
    await this.flush();
    return this.state.status !== 'error';
  }

  /** One save pass: changed sites and boreholes, then deletions, then settings. */
  async flushDb(): Promise<void> {
    // Let the watches catch up with edits made in this very step. Called
    // while the interface is updating, they cannot: then the structure is
    // read here and every open borehole is compared.
    try {
      flushSync();
    } catch {
      untrack(() => {
        this.changes.syncStructure(this.store.sites, this.saved);
        for (const borehole of this.store.openBoreholes()) this.changes.dirtyBoreholes.add(borehole.id);
        for (const site of this.store.sites) this.changes.dirtySites.add(site.id);
      });
    }
    const taken = this.changes.take();
    try {
      await writeChanged(this, taken);
    } catch (e) {
      // What was written is recorded as saved and compares equal next time;
      // the rest is compared again by the next pass.
      this.changes.giveBack(taken);
      throw e;
    }
  }
}
