// The results of the quick search, built afresh on every change: open tabs,
// sites, boreholes, layer descriptions and a few commands. Sites and
// boreholes are read through the catalogue, and boreholes and layers from the
// data as loaded wherever a borehole was never opened (`asLoaded`), so a
// search observes none of their fields and builds nothing lasting beyond
// their folded texts.
import { layerTop, type Site } from '../../records/records';
import { lithologyOf } from '../../sheet/lithology/lithology';
import type { Store } from '../../state/store.svelte';
import { isClosed, searchCatalogue, type CatalogueSite } from './catalogue';
import { foldDiacritics, formatDepth, matchesTokens, searchTokens } from './search';
import { layerValueSearch, valueNumbers } from './layerValues';
import { BIT_TOKENS } from './numberedTexts';
import { holeTexts, layerText, numberedText, numberedTextSearch } from './searchTexts';

export type PaletteKind = 'tab' | 'site' | 'hole' | 'layer' | 'cmd';

export interface PaletteItem {
  /** Kind letter and the record id (or the command title). */
  key: string;
  group: string;
  kind: PaletteKind;
  title: string;
  meta: string;
  right?: string;
  /** Layers only: the lithology colour. */
  swatch?: string;
  run: () => void;
}

/** The parts of the store the quick search reads and acts on. */
export type PaletteStore = Pick<
  Store,
  | 'sites'
  | 'tabs'
  | 'active'
  | 'current'
  | 'panel'
  | 'selectedLayer'
  | 'palette'
  | 'paletteQuery'
  | 'shortcuts'
  | 'find'
  | 'open'
  | 'closeMany'
  | 'addSite'
  | 'addBorehole'
  | 'asLoaded'
  | 'boreholeDepth'
>;

export const MAX_SITES_EMPTY = 8;
export const MAX_SITES = 12;
export const MAX_HOLES = 30;
export const MAX_LAYERS = 10;

const siteLabel = (site: Site): string => site.code || site.name;

/** The entries for the store's query; `catalogue` as searchCatalogue gives it for the store. */
export function paletteItems(s: PaletteStore, catalogue: readonly CatalogueSite[] = searchCatalogue(s)): PaletteItem[] {
  const folded = foldDiacritics(s.paletteQuery.trim());
  const tokens = searchTokens(s.paletteQuery);
  const empty = tokens.length === 0;
  const items: PaletteItem[] = [];

  if (empty) {
    for (const id of s.tabs) {
      const loc = s.find(id);
      if (!loc) continue;
      items.push({
        key: 't' + id,
        group: 'Otevřené záložky',
        kind: 'tab',
        title: loc.borehole.name,
        meta: `${loc.site.code} · ${loc.site.name}`,
        right: id === s.active ? 'aktivní' : undefined,
        run: () => s.open(id),
      });
    }
  }

  const exact = empty ? undefined : catalogue.find((c) => c.foldedCode === folded || c.foldedName === folded);

  if (!exact) {
    const sites = empty
      ? catalogue.slice(0, MAX_SITES_EMPTY)
      : catalogue.filter((c) => matchesTokens(c.text, tokens)).slice(0, MAX_SITES);
    for (const { site } of sites) {
      items.push({
        key: 's' + site.id,
        group: 'Lokality',
        kind: 'site',
        title: site.name,
        meta: [site.code, site.locality, site.client].filter((t) => t !== '').join(' · '),
        right: `${site.boreholes.length} vrtů ›`,
        // The palette stays open; the new query normally makes this the exact site.
        run: () => {
          s.paletteQuery = siteLabel(site);
        },
      });
    }
  }

  if (!empty) {
    const group = exact ? `Vrty lokality ${siteLabel(exact.site)}` : 'Vrty';
    let count = 0;
    const textBits = numberedTextSearch(tokens);
    // Up to BIT_TOKENS tokens, a kept text answers for all of them at once (a bit each).
    const byBits = tokens.length <= BIT_TOKENS;
    for (const { site, text: siteText, holes } of exact ? [exact] : catalogue) {
      if (count >= MAX_HOLES) break;
      // A token holds no blank, so it is in the site's text or in the
      // borehole's: those the site's text lacks are looked for in each borehole.
      const left: string[] = [];
      let leftBits = 0;
      if (!exact) {
        tokens.forEach((t, k) => {
          if (siteText.includes(t)) return;
          left.push(t);
          if (k < BIT_TOKENS) leftBits |= 1 << k;
        });
      }
      for (const hole of holes) {
        if (count >= MAX_HOLES) break;
        const { live, shown: b, numbers } = hole;
        if (left.length > 0) {
          if (numbers && byBits) {
            if (((textBits(numbers[0]) | textBits(numbers[1])) & leftBits) !== leftBits) continue;
          } else {
            const [name, purpose] = numbers ? numbers.map(numberedText) : holeTexts(b);
            if (!left.every((t) => name.includes(t) || purpose.includes(t))) continue;
          }
        }
        count++;
        const id = b.id;
        items.push({
          key: 'h' + id,
          group,
          kind: 'hole',
          title: b.name,
          meta: `${site.code} · ${site.name}` + (b.purpose ? ` · ${b.purpose}` : ''),
          right: `${formatDepth(s.boreholeDepth(live))} m · ${s.tabs.includes(id) ? 'přepnout' : 'otevřít'}`,
          run: () => s.open(id),
        });
      }
    }
  }

  if (!empty && !exact) {
    let count = 0;
    const mayMatch = layerValueSearch(tokens);
    outer: for (const { site, holes } of catalogue) {
      for (const hole of holes) {
        const b = hole.shown;
        // A closed borehole is mostly ruled out by the values it holds; an
        // open one is searched as edited.
        if (isClosed(hole) && !mayMatch(b)) continue;
        for (let i = 0; i < b.layers.length; i++) {
          if (count >= MAX_LAYERS) break outer;
          const layer = b.layers[i];
          if (!matchesTokens(layerText(layer), tokens)) continue;
          count++;
          const id = b.id;
          const index = i;
          items.push({
            key: 'l' + layer.id,
            group: 'Vrstvy',
            kind: 'layer',
            title: `${b.name}  ${formatDepth(layerTop(b.layers, i) ?? 0)}–${formatDepth(layer.to ?? 0)} m`,
            meta: layer.description,
            swatch: lithologyOf(layer.lithology).color,
            right: site.code,
            run: () => {
              s.open(id);
              s.panel = 'layers';
              s.selectedLayer = { ...s.selectedLayer, [id]: index };
            },
          });
        }
      }
    }
  }

  const commands: { title: string; run: () => void }[] = [];
  const current = s.current;
  if (current) {
    const site = current.site;
    commands.push({
      title: `Nový vrt v lokalitě ${siteLabel(site)}`,
      run: () => s.open(s.addBorehole(site).id),
    });
  }
  commands.push(
    {
      title: 'Přehled lokalit',
      run: () => {
        s.palette = false;
        s.closeMany([...s.tabs]);
      },
    },
    {
      title: 'Nová lokalita',
      run: () => {
        s.palette = false;
        s.closeMany([...s.tabs]);
        s.addSite();
      },
    },
    {
      title: 'Klávesové zkratky',
      run: () => {
        s.palette = false;
        s.shortcuts = true;
      },
    },
  );
  for (const c of commands) {
    if (!empty && !matchesTokens(foldDiacritics(c.title), tokens)) continue;
    items.push({ key: 'c' + c.title, group: 'Příkazy', kind: 'cmd', title: c.title, meta: '', run: c.run });
  }

  return items;
}

/** Time the warming takes at a stretch before the page may draw a frame. */
const WARM_SLICE_MS = 8;

/**
 * Lists and folds the layer values of every closed borehole a slice at a
 * time while the quick search is open, so that the first keys that search
 * every layer find them ready rather than read the whole project at once.
 * Stops when `wanted` turns false or all are kept.
 */
export function warmSearchTexts(catalogue: readonly CatalogueSite[], wanted: () => boolean): void {
  const closed = catalogue.flatMap((c) => c.holes.filter(isClosed));
  let next = 0;
  const slice = () => {
    if (!wanted()) return;
    const until = performance.now() + WARM_SLICE_MS;
    while (next < closed.length && performance.now() < until) {
      valueNumbers(closed[next++].shown);
    }
    if (next < closed.length) setTimeout(slice, 0);
  };
  setTimeout(slice, 0);
}
