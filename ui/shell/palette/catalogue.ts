// What the quick search reads of the project's structure: the sites with
// their folded texts and each borehole beside the data it is searched in.
// Gathered when the search opens and again only when sites, boreholes or tabs
// change, so that a key walks plain arrays rather than the store's reactive
// records (a read through those costs about a microsecond each, and 3,000
// boreholes are read several times per key).
import type { Borehole, Site } from '../../records/records';
import type { Store } from '../../state/store.svelte';
import { foldDiacritics, siteSearchText } from './search';
import { holeTextNumbers } from './searchTexts';

export interface CatalogueHole {
  /** The record in the store. */
  live: Borehole;
  /** The data searched and shown: as loaded while never opened, else `live`. */
  shown: Borehole;
  /** The numbers of a closed borehole's name and purpose (see holeTextNumbers); an open one's are read each time. */
  numbers: [name: number, purpose: number] | null;
}

export interface CatalogueSite {
  site: Site;
  /** Folded code, name, locality and client. */
  text: string;
  foldedCode: string;
  foldedName: string;
  holes: CatalogueHole[];
}

export function searchCatalogue(s: Pick<Store, 'sites' | 'tabs' | 'asLoaded'>): CatalogueSite[] {
  // Opening a borehole turns its searched data into the live record.
  void s.tabs.length;
  return s.sites.map((site) => ({
    site,
    text: siteSearchText(site),
    foldedCode: foldDiacritics(site.code),
    foldedName: foldDiacritics(site.name),
    holes: site.boreholes.map((live) => {
      const shown = s.asLoaded(live);
      return { live, shown, numbers: shown === live ? null : holeTextNumbers(shown) };
    }),
  }));
}

/** True when the borehole is searched in its data as loaded, which stays as it is. */
export const isClosed = (hole: CatalogueHole): boolean => hole.shown !== hole.live;
