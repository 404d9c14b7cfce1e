// The definitions every page carries (all hatch and well fill patterns, whether
// used or not, so a page can be copied alone) and the font list of the page.

import type { SvgNode } from '../lithology/lithology';
import { lithologyPatternDef, lithologyTypes, wellFillPatternDef, wellFillPatterns } from '../lithology/lithology';

const cache = new Map<string, SvgNode[]>();

/** The 22 lithology patterns in catalogue order, then the 4 well fills; ids start with the page prefix. */
export function patternDefs(prefix: string, colorMode: string): SvgNode[] {
  const mode = colorMode === 'bw' ? 'bw' : 'color';
  const key = `${prefix}|${mode}`;
  let defs = cache.get(key);
  if (!defs) {
    defs = lithologyTypes.map((t) => lithologyPatternDef(t, `${prefix}-${t.code}`, mode));
    for (const fill of [wellFillPatterns.gravel, wellFillPatterns.bentonite, wellFillPatterns.cement, wellFillPatterns.backfill]) {
      defs.push(wellFillPatternDef(fill, `${prefix}-w-${fill.kind}`, mode));
    }
    cache.set(key, defs);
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
