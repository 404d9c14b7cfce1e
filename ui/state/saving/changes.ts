// What the next save pass must look at: the sites and boreholes marked dirty
// since the last pass, whether the structure changed, and where every record
// stood when the structure was last read.
import type { Borehole, Site } from '../../records/records';
import type { SavedRecords } from './fingerprints';

/** Where a borehole is now: its site, its index there and the live record. */
export interface BoreholePlace {
  siteId: string;
  position: number;
  borehole: Borehole;
}

/** Where a site is now: its index in the list and the live record. */
export interface SitePlace {
  position: number;
  site: Site;
}

/** The changes one pass takes over. */
export interface TakenChanges {
  sites: ReadonlySet<string>;
  boreholes: ReadonlySet<string>;
  /** Sites or boreholes were added, removed or moved: the pass looks for deletions. */
  lookForDeletions: boolean;
}

// Deliberately not observable. A pass looks only at the sites and boreholes
// marked dirty since the last one, so its work grows with what the user
// touched, not with the size of the project.
export class Changes {
  dirtySites = new Set<string>();
  dirtyBoreholes = new Set<string>();
  /** Sites or boreholes were added, removed or moved: the next pass looks for deletions. */
  structureChanged = true;
  /** Where each site and borehole is, as the structure was last read. */
  sitePlaces = new Map<string, SitePlace>();
  boreholePlaces = new Map<string, BoreholePlace>();

  /**
   * Notes where every site and borehole is now and marks dirty those that are
   * new, moved or replaced since they were saved. Reads only the lists and
   * ids, never a record's contents.
   */
  syncStructure(sites: readonly Site[], saved: SavedRecords): void {
    const sitePlaces = new Map<string, SitePlace>();
    const boreholePlaces = new Map<string, BoreholePlace>();
    sites.forEach((site, position) => {
      const id = site.id;
      sitePlaces.set(id, { position, site });
      const before = this.sitePlaces.get(id);
      if (!before || before.position !== position || before.site !== site || !saved.sites.has(id)) this.dirtySites.add(id);
      site.boreholes.forEach((borehole, i) => {
        const bid = borehole.id;
        boreholePlaces.set(bid, { siteId: id, position: i, borehole });
        const last = saved.boreholes.get(bid);
        if (!last || last.siteId !== id || last.position !== i || last.record !== borehole) this.dirtyBoreholes.add(bid);
      });
    });
    this.sitePlaces = sitePlaces;
    this.boreholePlaces = boreholePlaces;
    this.structureChanged = true;
  }

  /** Hands the changes so far to a pass and starts afresh. */
  take(): TakenChanges {
    const taken = { sites: this.dirtySites, boreholes: this.dirtyBoreholes, lookForDeletions: this.structureChanged };
    this.dirtySites = new Set();
    this.dirtyBoreholes = new Set();
    this.structureChanged = false;
    return taken;
  }

  /** Gives back what a failed pass took, so the next pass compares it again. */
  giveBack(taken: TakenChanges): void {
    for (const id of taken.sites) this.dirtySites.add(id);
    for (const id of taken.boreholes) this.dirtyBoreholes.add(id);
    if (taken.lookForDeletions) this.structureChanged = true;
  }
}
