// Derived values and the duplication of the site overview.
import { boreholeDepth, newId, type Borehole, type Site } from '../../records/records';
import { lithologyOf } from '../../sheet/lithology/lithology';
import { matchesTokens, searchTokens, siteSearchText } from '../palette/search';

/** The sites whose search text holds every token of the filter, in list order. */
export function filterSites<S extends Site>(sites: readonly S[], filter: string): S[] {
  const tokens = searchTokens(filter);
  if (tokens.length === 0) return [...sites];
  return sites.filter((s) => matchesTokens(siteSearchText(s), tokens));
}

/** The rows of a list to draw: from `first` up to `end` (not included). */
export interface RowWindow {
  first: number;
  end: number;
}

/**
 * The rows of a list of `count` rows of equal height that a view scrolled
 * to `scrollTop` shows, and `beyond` more on each side, so a short scroll
 * finds its rows drawn already.
 */
export function rowWindow(count: number, scrollTop: number, viewHeight: number, rowHeight: number, beyond = 10): RowWindow {
  const first = Math.min(count, Math.max(0, Math.floor(scrollTop / rowHeight) - beyond));
  const end = Math.max(first, Math.min(count, Math.ceil((scrollTop + viewHeight) / rowHeight) + beyond));
  return { first, end };
}

/** The deepest borehole of a site, 0 without boreholes. */
export function siteDepth(site: Pick<Site, 'boreholes'>, depthOf: (b: Borehole) => number = boreholeDepth): number {
  return site.boreholes.reduce((max, b) => Math.max(max, depthOf(b)), 0);
}

export interface StripSegment {
  /** Width in percent of the strip. */
  width: number;
  color: string;
}

/** One coloured segment per layer, scaled to the borehole's depth. */
export function layerStrip(borehole: Borehole): StripSegment[] {
  const total = boreholeDepth(borehole) || 1;
  let top = 0;
  return borehole.layers.map((layer) => {
    const base = layer.to ?? top;
    const width = Math.max(0, ((base - top) / total) * 100);
    top = base;
    return { width, color: lithologyOf(layer.lithology).color };
  });
}

/**
 * The strip as one CSS background: each segment a band of its colour and
 * width, the rest of the strip clear. One element per borehole rather than
 * one per layer keeps a site of long boreholes quick to lay out.
 */
export function stripBackground(segments: readonly StripSegment[]): string {
  if (segments.length === 0) return 'none';
  const percent = (x: number) => `${Number(x.toFixed(4))}%`;
  let at = 0;
  const bands = segments.map(({ width, color }) => {
    const from = at;
    at += width;
    return `${color} ${percent(from)} ${percent(at)}`;
  });
  return `linear-gradient(to right, ${bands.join(', ')}, transparent ${percent(at)})`;
}

const CHILD_LISTS = ['layers', 'samples', 'water', 'tests', 'coreRuns', 'well', 'remarks'] as const;

/**
 * A detached copy of a borehole named "{name} (kopie)", with new ids for it and
 * every record in its seven lists, so saving it writes new rows only.
 */
export function copyBorehole(source: Borehole): Borehole {
  const copy = JSON.parse(JSON.stringify(source)) as Borehole;
  copy.id = newId();
  copy.name = `${source.name} (kopie)`;
  for (const list of CHILD_LISTS) {
    const records = (copy[list] ?? []) as { id: string }[];
    for (const r of records) r.id = newId();
  }
  return copy;
}

/** Appends a copy of the borehole to the end of the site's list; nothing opens. */
export function duplicateBorehole(site: Site, borehole: Borehole): Borehole {
  const copy = copyBorehole(borehole);
  site.boreholes.push(copy);
  return copy;
}
