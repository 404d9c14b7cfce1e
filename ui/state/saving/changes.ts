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

  /** The places each watched site last noted for its boreholes. */
  private boreholesOf = new Map<Site, BoreholePlace[]>();

  /**
   * Notes where every site is now and marks dirty those that are new, moved
   * or replaced since they were saved. Reads only the list and the sites'
   * ids, never their boreholes: the boreholes of each site are noted by
   * `syncBoreholes` when that site's list changes, so a change of the site
   * list costs in proportion to the sites, not to every borehole.
   */
  syncSites(sites: readonly Site[], saved: SavedRecords): void {
    const sitePlaces = new Map<string, SitePlace>();
    sites.forEach((site, position) => {
      const id = site.id;
      sitePlaces.set(id, { position, site });
      const before = this.sitePlaces.get(id);
      if (!before || before.position !== position || before.site !== site || !saved.sites.has(id)) this.dirtySites.add(id);
    });
    this.sitePlaces = sitePlaces;
    this.structureChanged = true;
  }

  /**
   * Notes where the boreholes of one site are now and marks dirty those that
   * are new, moved or replaced since they were saved. Reads only the list
   * and the ids, never a record's contents.
   */
  syncBoreholes(site: Site, saved: SavedRecords): void {
    this.dropBoreholes(site);
    const id = site.id;
    const places = site.boreholes.map((borehole, position): BoreholePlace => {
      const bid = borehole.id;
      const place = { siteId: id, position, borehole };
      this.boreholePlaces.set(bid, place);
      const last = saved.boreholes.get(bid);
      if (!last || last.siteId !== id || last.position !== position || last.record !== borehole) this.dirtyBoreholes.add(bid);
      return place;
    });
    this.boreholesOf.set(site, places);
    this.structureChanged = true;
  }

  /**
   * Forgets the places a site noted for its boreholes (the site left the
   * list). A borehole that another site has noted since keeps that place.
   */
  dropBoreholes(site: Site): void {
    for (const place of this.boreholesOf.get(site) ?? []) {
      const id = place.borehole.id;
      if (this.boreholePlaces.get(id) === place) this.boreholePlaces.delete(id);
    }
    this.boreholesOf.delete(site);
    this.structureChanged = true;
  }

  /** Notes the whole structure afresh: every site and every borehole. */
  syncStructure(sites: readonly Site[], saved: SavedRecords): void {
    const listed = new Set(sites);
    for (const site of [...this.boreholesOf.keys()]) if (!listed.has(site)) this.dropBoreholes(site);
    this.syncSites(sites, saved);
    for (const site of sites) this.syncBoreholes(site, saved);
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
