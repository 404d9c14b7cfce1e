// Text helpers of the quick search and the site filter: searching ignores
// accents and case, so "sterk" finds "Štěrk" and "liben" finds "Libeň".

import { decimalText } from '../../sheet/numbers';

/** The search form of a text: decomposed, combining marks removed, lower-cased. */
export function foldDiacritics(text: string): string {
  return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}

/** A depth with exactly two decimals and a decimal comma: 2.5 gives "2,50". */
export function formatDepth(value: number): string {
  return decimalText(value, 2).replace('.', ',');
}

/** The folded tokens of a query: none for an empty or blank query. */
export function searchTokens(query: string): string[] {
  const folded = foldDiacritics(query.trim());
  return folded === '' ? [] : folded.split(/\s+/);
}

/** True when the (already folded) text contains every token; no tokens match everything. */
export function matchesTokens(foldedText: string, tokens: readonly string[]): boolean {
  return tokens.every((t) => foldedText.includes(t));
}

/** The folded search text of a site: code, name, locality and client. */
export function siteSearchText(site: { code: string; name: string; locality: string; client: string }): string {
  return foldDiacritics([site.code, site.name, site.locality, site.client].join(' '));
}
