// The change fingerprints of sites and boreholes, and what the autosave
// remembers of each record as it was last saved or loaded.
import type { Borehole, Site } from '../../records/records';
import type { SiteFields } from '../storage/storageAdapter';

/** Change fingerprint of a site at a position (its boreholes and `updatedAt` left out). */
export function siteFingerprint(site: Site | SiteFields, position: number): string {
  const { boreholes: _b, updatedAt: _u, ...fields } = site as Site;
  return JSON.stringify([fields, position]);
}

/** Change fingerprint of a borehole: the owning site, its position and the whole record. */
export function boreholeFingerprint(siteId: string, position: number, borehole: Borehole): string {
  return JSON.stringify([siteId, position, borehole]);
}

/** The fingerprints the autosave makes, in one place (tests count them). */
export const fingerprint = { site: siteFingerprint, borehole: boreholeFingerprint };

/** The site name kept in a site fingerprint. */
export function fingerprintName(fp: string): string {
  try {
    const [fields] = JSON.parse(fp) as [{ name?: unknown }];
    return typeof fields?.name === 'string' ? fields.name : '';
  } catch {
    return '';
  }
}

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

/** What storage holds as far as the autosave knows: each site's and borehole's last save, and each setting's text. */
export class SavedRecords {
  sites = new Map<string, string>();
  boreholes = new Map<string, SavedBorehole>();
  settings = new Map<string, string>();

  /**
   * Records the live sites and boreholes as saved where they are. A site's
   * fingerprint is made from `parsed` (the same sites before they became
   * reactive), so it is made without observing the site; a borehole's only
   * once it is opened. The first of the sites is at position `first`.
   */
  remember(sites: readonly Site[], parsed: readonly Site[], first: number): void {
    sites.forEach((site, at) => {
      this.sites.set(site.id, fingerprint.site(parsed[at], first + at));
      site.boreholes.forEach((record, i) => {
        this.boreholes.set(record.id, { siteId: site.id, position: i, record, fingerprint: null });
      });
    });
  }

  /** Gives an open borehole its saved fingerprint, made from the record as saved. */
  keepFingerprint(borehole: Borehole): void {
    const saved = this.boreholes.get(borehole.id);
    if (saved && saved.fingerprint === null && saved.record === borehole) {
      saved.fingerprint = fingerprint.borehole(saved.siteId, saved.position, borehole);
    }
  }
}
