// The definitions every page carries (all hatch and well fill patterns, whether
// used or not, so a page can be copied alone) and the font list of the page.

import type { SvgNode } from '../lithology/lithology';
import { lithologyPatternDef, lithologyTypes, wellFillPatternDef, wellFillPatterns } from '../lithology/lithology';

const cache = new Map<string, SvgNode[]>();

/**
 * The 22 lithology patterns in catalogue order, then the 4 well fills; ids
 * start with the page prefix. The tiles carry only their ink, the same in
 * both colour modes: backgrounds are drawn under the hatched shapes.
 */
export function patternDefs(prefix: string): SvgNode[] {
  let defs = cache.get(prefix);
  if (!defs) {
    defs = lithologyTypes.map((t) => lithologyPatternDef(t, `${prefix}-${t.code}`));
    for (const fill of [wellFillPatterns.gravel, wellFillPatterns.bentonite, wellFillPatterns.cement, wellFillPatterns.backfill]) {
      defs.push(wellFillPatternDef(fill, `${prefix}-w-${fill.kind}`));
    }
    cache.set(prefix, defs);
  }
  return defs;
}

const families: Record<string, string> = {
  sans: 'Arial, Helvetica, sans-serif',
  serif: '"Times New Roman", Times, serif',
  condensed: '"Arial Narrow", "Roboto Condensed", Arial, sans-serif',
};

/** The font-family value of a page; an unknown choice draws as sans. */
export function pageFontFamily(fontFamily: string): string {
  return families[fontFamily] ?? families.sans;
}
