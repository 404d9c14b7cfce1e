// The autosave's watches on the store: they mark for the next pass what the
// user changed (the structure of sites and boreholes, a site's own fields, an
// open borehole at any depth, the settings) and ask for a pass.
import { untrack } from 'svelte';
import type { Borehole, Site } from '../../records/records';
import { watchDeep } from '../watchDeep.svelte';
import type { Changes } from './changes';
import type { SavedRecords } from './fingerprints';
import { SETTING_KEYS, type SettingKey } from './savePass';

/** The store as its watches read it. */
export interface WatchedStore {
  readonly sites: Site[];
  /** The boreholes open for editing: every tab and the active one. */
  openBoreholes(): Borehole[];
  /** A borehole was opened for editing: from now on it is read live. */
  opened(borehole: Borehole): void;
}

/** What the watches tell: where they mark changes and how they ask for a pass. */
export interface WatchTarget {
  readonly changes: Changes;
  readonly saved: SavedRecords;
  settingText(key: SettingKey): string;
  schedule(): void;
}

/** Starts and stops watches so that exactly the given records are watched. */
function keepWatches<T extends object>(watches: Map<T, () => void>, records: readonly T[], watch: (r: T) => () => void): void {
  const wanted = new Set(records);
  for (const [record, stop] of watches) {
    if (!wanted.has(record)) {
      stop();
      watches.delete(record);
    }
  }
  for (const record of wanted) if (!watches.has(record)) watches.set(record, watch(record));
}

export class Watches {
  /** The deep watches of the open boreholes, one effect root each. */
  private readonly openWatches = new Map<Borehole, () => void>();
  /** The watches of the sites' own fields, one effect root each. */
  private readonly siteWatches = new Map<Site, () => void>();
  private readonly stopEffects: () => void;

  /**
   * Watches the persistent part and runs once at once, so a pass follows
   * every start. The lists of sites and boreholes are watched for their
   * order and membership, each site for its own fields, and only the open
   * boreholes at every depth: a keystroke re-runs the watch of the one
   * borehole it changed and marks it for the next pass.
   */
  constructor(
    private readonly store: WatchedStore,
    private readonly target: WatchTarget,
  ) {
    const changed = () => untrack(() => target.schedule());
    this.stopEffects = $effect.root(() => {
      $effect(() => {
        for (const key of SETTING_KEYS) target.settingText(key);
        changed();
      });
      // The site list alone: each site's watch follows its own boreholes,
      // so a site added or deleted costs the sites, not every borehole.
      $effect(() => {
        const sites = store.sites;
        for (const site of sites) void site.id;
        untrack(() => {
          target.changes.syncSites(sites, target.saved);
          keepWatches(this.siteWatches, sites, (site) => this.watchSite(site));
        });
        changed();
      });
      $effect(() => {
        const open = store.openBoreholes();
        untrack(() => {
          for (const borehole of open) store.opened(borehole);
          keepWatches(this.openWatches, open, (borehole) => this.watchBorehole(borehole));
        });
      });
    });
  }

  /** True while the borehole is open and watched at every depth. */
  isOpen(borehole: Borehole): boolean {
    return this.openWatches.has(borehole);
  }

  /** Ends every watch. */
  stop(): void {
    this.stopEffects();
    for (const watches of [this.siteWatches, this.openWatches] as Map<object, () => void>[]) {
      for (const stop of watches.values()) stop();
      watches.clear();
    }
  }

  /**
   * Watches a site's own fields and the order and membership of its
   * boreholes until stopped; then its boreholes' places are forgotten.
   */
  private watchSite(site: Site): () => void {
    const { changes, saved } = this.target;
    let first = true;
    let firstList = true;
    const stop = $effect.root(() => {
      $effect(() => {
        for (const key of Object.keys(site)) if (key !== 'boreholes') void site[key as keyof Site];
        if (first) first = false;
        else
          untrack(() => {
            changes.dirtySites.add(site.id);
            this.target.schedule();
          });
      });
      $effect(() => {
        for (const borehole of site.boreholes) void borehole.id;
        untrack(() => {
          changes.syncBoreholes(site, saved);
          // The first run follows the site list's, which asked for a pass.
          if (firstList) firstList = false;
          else this.target.schedule();
        });
      });
    });
    return () => {
      stop();
      changes.dropBoreholes(site);
    };
  }

  /** Watches an open borehole at every depth until stopped. */
  private watchBorehole(borehole: Borehole): () => void {
    const { changes } = this.target;
    // An edit in the step that opened it came before the watch: the next
    // pass compares it once.
    changes.dirtyBoreholes.add(borehole.id);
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
        changes.dirtyBoreholes.add(borehole.id);
        this.target.schedule();
      });
    });
    return () => {
      stop();
      // An edit in the step that closed it may not have reached the watch:
      // the next pass compares it once more.
      changes.dirtyBoreholes.add(borehole.id);
    };
  }
}
