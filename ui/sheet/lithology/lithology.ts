// The lithology catalogue, the lookup of a layer's code, the SVG pattern
// definitions of the hatch tiles and the legend entries of a borehole.

import type { Borehole } from '../../records/records';
import { hatchPatterns, wellFillPatterns, DEFAULT_HATCH_WIDTH } from './hatches';
import type { HatchPattern, WellFill } from './hatches';
import type { ColorMode, OutputOptions } from '../options';
import { sheetTexts } from '../texts';

export { hatchPatterns, wellFillPatterns };
export type { HatchPattern, HatchPath, HatchPatternName, WellFill, WellFillKind } from './hatches';

export interface LithologyType {
  /** Upper case, unique. */
  code: string;
  cs: string;
  en: string;
  /** Fill colour, #rrggbb. */
  color: string;
  pattern: HatchPattern;
}

/** All ink on the sheet. */
export const INK = '#111';
/** Coal keeps a dark tile in both colour modes. */
export const COAL_BACKGROUND = '#222';

function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const v of Object.values(value)) deepFreeze(v);
  }
  return value;
}

const lith = (code: string, cs: string, en: string, color: string, pattern: HatchPattern): LithologyType => ({
  code, cs, en, color, pattern,
});

const p = hatchPatterns;

/** The catalogue in the order of the editor's choice list and of the page's pattern definitions. */
export const lithologyTypes: readonly LithologyType[] = deepFreeze([
  lith('TOP', 'Ornice', 'Topsoil', '#8a6a4a', p.topsoil),
  lith('FILL', 'Navážka', 'Made ground (fill)', '#c8c8c8', p.fill),
  lith('PEAT', 'Rašelina', 'Peat', '#a07850', p.peat),
  lith('CL', 'Jíl', 'Clay', '#b9cf9b', p.clay),
  lith('SICL', 'Hlína, prach', 'Silt / loess loam', '#e3d3a5', p.silt),
  lith('SACL', 'Jíl písčitý', 'Sandy clay', '#cfd99b', p.sandyClay),
  lith('CLSA', 'Písek jílovitý', 'Clayey sand', '#efe08f', p.clayeySand),
  lith('SA', 'Písek', 'Sand', '#fbe98a', p.sand),
  lith('SAGR', 'Štěrk písčitý', 'Sandy gravel', '#f6c77a', p.sandyGravel),
  lith('GR', 'Štěrk', 'Gravel', '#f2b45f', p.gravel),
  lith('BO', 'Kameny, balvany', 'Cobbles and boulders', '#e2a55c', p.boulders),
  lith('WR', 'Zvětralá hornina, eluvium', 'Weathered rock (eluvium)', '#d8b9a0', p.weathered),
  lith('SST', 'Pískovec', 'Sandstone', '#f0d27a', p.sandstone),
  lith('SLST', 'Prachovec', 'Siltstone', '#cfc7a6', p.siltstone),
  lith('CLST', 'Jílovec', 'Claystone', '#a9b99a', p.claystone),
  lith('SH', 'Břidlice', 'Shale', '#8f969c', p.shale),
  lith('LST', 'Vápenec', 'Limestone', '#bcd3dc', p.limestone),
  lith('CGL', 'Slepenec', 'Conglomerate', '#e8c08a', p.conglomerate),
  lith('GRA', 'Žula', 'Granite', '#efb9b3', p.granite),
  lith('GN', 'Rula', 'Gneiss', '#d9a7b8', p.gneiss),
  lith('BAS', 'Čedič', 'Basalt', '#7d7f86', p.basalt),
  lith('COAL', 'Uhlí', 'Coal', '#2b2b2b', p.coal),
]);
deepFreeze(wellFillPatterns);

const byCode = new Map<string, LithologyType>(lithologyTypes.map((t) => [t.code, t]));
const FILL = byCode.get('FILL')!;

/** The catalogue entry of a code; anything unknown (empty, none, XYZ) is made ground (FILL). */
export function lithologyOf(code: string | null | undefined): LithologyType {
  return (typeof code === 'string' && byCode.get(code)) || FILL;
}

/**
 * Plain description of one SVG element, rendered by the sheet components:
 * `tag` is the element name, `attrs` its attributes (names as written in SVG),
 * `children` its child elements in order.
 */
export interface SvgNode {
  tag: string;
  attrs: Record<string, string | number>;
  children: SvgNode[];
}

/**
 * An SVG <pattern> for a tile: user-space units so tiles line up with the page
 * origin, one path per path element in ink, and no background. Viewers draw
 * each tile on its own, and the soft edges of neighbouring tile backgrounds
 * leave light lines between them; so a hatched shape is drawn over a plain
 * fill of its background instead (see hatchedRect).
 */
export function patternDef(tile: HatchPattern, id: string): SvgNode {
  const children: SvgNode[] = [];
  for (const path of tile.paths) {
    const attrs: Record<string, string | number> = path.fill
      ? { d: path.d, fill: INK, stroke: 'none' }
      : { d: path.d, fill: 'none', stroke: INK, 'stroke-width': path.w ?? DEFAULT_HATCH_WIDTH };
    children.push({ tag: 'path', attrs, children: [] });
  }
  return {
    tag: 'pattern',
    attrs: { id, patternUnits: 'userSpaceOnUse', width: tile.w, height: tile.h },
    children,
  };
}

/** Tile background of a lithology: coal stays dark, black-and-white sheets use white. */
export function lithologyBackground(type: LithologyType, colorMode: ColorMode | string): string {
  if (type.code === 'COAL') return COAL_BACKGROUND;
  return colorMode === 'bw' ? '#fff' : type.color;
}

/** Tile background of a well fill: white on black-and-white sheets. */
export function wellFillBackground(fill: WellFill, colorMode: ColorMode | string): string {
  return colorMode === 'bw' ? '#fff' : fill.color;
}

export function lithologyPatternDef(type: LithologyType, id: string): SvgNode {
  return patternDef(type.pattern, id);
}

export function wellFillPatternDef(fill: WellFill, id: string): SvgNode {
  return patternDef(fill.pattern, id);
}

export interface LegendItem {
  /** Unique within the list: "l-", "w-", "s-" or "e-" and the code. */
  key: string;
  kind: 'lith' | 'water' | 'sample' | 'well';
  /** Lithology code, water level kind, sample type or well element kind. */
  code: string;
  /** In the sheet language. */
  label: string;
}

const waterKinds = ['struck', 'standing'] as const;
const sampleTypes = ['disturbed', 'undisturbed', 'core', 'water'] as const;
const wellKinds = ['casing', 'screen', 'gravel', 'bentonite', 'cement', 'backfill'] as const;

/**
 * The legend of a borehole: lithologies in order of first appearance, then
 * the symbols in fixed order. The whole borehole counts, so every sheet of it
 * shows the same legend.
 */
export function collectLegendItems(borehole: Borehole, options: OutputOptions): LegendItem[] {
  const on = new Set<string>();
  for (const c of options.columns) if (c && c.on) on.add(c.id);
  const texts = sheetTexts(options.lang);
  const items: LegendItem[] = [];

  if (on.has('lithology')) {
    const seen = new Set<string>();
    for (const layer of borehole.layers) {
      const t = lithologyOf(layer.lithology);
      if (seen.has(t.code)) continue;
      seen.add(t.code);
      items.push({ key: `l-${t.code}`, kind: 'lith', code: t.code, label: options.lang === 'cs' ? t.cs : t.en });
    }
  }
  if (!options.legendSymbols) return items;

  if (on.has('water')) {
    for (const kind of waterKinds) {
      if (borehole.water.some((w) => w.kind === kind)) {
        items.push({ key: `w-${kind}`, kind: 'water', code: kind, label: texts.water[kind] });
      }
    }
  }
  if (on.has('samples')) {
    for (const type of sampleTypes) {
      if (borehole.samples.some((s) => s.type === type)) {
        items.push({ key: `s-${type}`, kind: 'sample', code: type, label: texts.sample[type] });
      }
    }
  }
  if (on.has('well')) {
    for (const kind of wellKinds) {
      if (borehole.well.some((e) => e.kind === kind)) {
        items.push({ key: `e-${kind}`, kind: 'well', code: kind, label: texts.well[kind] });
      }
    }
  }
  return items;
}
