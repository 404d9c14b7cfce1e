// The tab bar's view of the store: one entry per open borehole that still
// exists, marked where a new site group starts, and the runs of consecutive
// tabs of one site for the drop-down list.
import type { Site } from '../../records/records';
import { boreholeWarnings } from '../../state/warnings.svelte';
import type { Store } from '../../state/store.svelte';

export interface TabEntry {
  id: string;
  /** The borehole's name, or "?" when it is empty. */
  name: string;
  site: Site;
  groupStart: boolean;
  /** Number of validation warnings of the borehole. */
  warn: number;
}

export interface TabGroup {
  site: Site;
  items: TabEntry[];
}

export function tabEntries(s: Pick<Store, 'tabs' | 'find'>): TabEntry[] {
  const entries: TabEntry[] = [];
  for (const id of s.tabs) {
    const loc = s.find(id);
    if (!loc) continue;
    const previous = entries[entries.length - 1];
    entries.push({
      id,
      name: loc.borehole.name || '?',
      site: loc.site,
      groupStart: !previous || previous.site !== loc.site,
      warn: boreholeWarnings(loc.borehole).length,
    });
  }
  return entries;
}

/** Runs of consecutive entries of one site; a site whose tabs are apart forms several groups. */
export function tabGroups(entries: readonly TabEntry[]): TabGroup[] {
  const groups: TabGroup[] = [];
  for (const entry of entries) {
    const last = groups[groups.length - 1];
    if (last && last.site === entry.site) last.items.push(entry);
    else groups.push({ site: entry.site, items: [entry] });
  }
  return groups;
}

/** The locality (or the name) cut to 15 characters and "…" when longer than 16. */
export function shortSiteText(site: Pick<Site, 'locality' | 'name'>): string {
  const chars = Array.from(site.locality || site.name);
  return chars.length > 16 ? chars.slice(0, 15).join('') + '…' : chars.join('');
}

/** The group label before the first tab of a site run. */
export function groupLabel(site: Pick<Site, 'code' | 'locality' | 'name'>): string {
  const short = shortSiteText(site);
  return site.code ? `${site.code} · ${short}` : short;
}

/** The tab ids that follow `id` in the tab order. */
export function tabsRightOf(tabs: readonly string[], id: string): string[] {
  const i = tabs.indexOf(id);
  return i < 0 ? [] : tabs.slice(i + 1);
}

/** The open tabs whose borehole belongs to `site`. */
export function tabsOfSite(s: Pick<Store, 'tabs' | 'find'>, site: Site): string[] {
  return s.tabs.filter((id) => s.find(id)?.site === site);
}
