// Hatch tiles of the lithology column and the well annulus. Coordinates are
// millimetres inside one tile; the pattern element repeats the tile.

/** One path of a tile: stroked with line width `w` (0.15 when absent), or filled when `fill` is set. */
export interface HatchPath {
  d: string;
  w?: number;
  fill?: boolean;
}

export interface HatchPattern {
  /** Tile width and height in mm. */
  w: number;
  h: number;
  paths: HatchPath[];
}

export const DEFAULT_HATCH_WIDTH = 0.15;

// Rounds away float noise such as 4.2 - 0.22 = 3.9800000000000004 so the
// path data stays short and stable.
function num(n: number): string {
  return String(Math.round(n * 1e6) / 1e6);
}

type Point = readonly [number, number];

/** A circle of two half arcs around (x, y). */
function circle([x, y]: Point, r: number): string {
  const d = num(2 * r);
  const rr = num(r);
  return `M${num(x - r)} ${num(y)}a${rr} ${rr} 0 1 0 ${d} 0a${rr} ${rr} 0 1 0 -${d} 0`;
}

/** Filled dots (radius 0.22 unless given). */
export function dots(points: readonly Point[], r = 0.22): string {
  return points.map((p) => circle(p, r)).join('');
}

/** Stroked rings. */
export function rings(points: readonly Point[], r: number): string {
  return points.map((p) => circle(p, r)).join('');
}

/** Horizontal dashes, each [x1, x2, y]. */
export function dashes(list: readonly (readonly [number, number, number])[]): string {
  return list.map(([x1, x2, y]) => `M${num(x1)} ${num(y)}H${num(x2)}`).join('');
}

const stroke = (d: string, w: number): HatchPath => ({ d, w });
const filled = (d: string): HatchPath => ({ d, fill: true });

export type HatchPatternName =
  | 'topsoil' | 'fill' | 'peat' | 'clay' | 'silt' | 'sandyClay' | 'clayeySand' | 'sand'
  | 'sandyGravel' | 'gravel' | 'boulders' | 'weathered' | 'sandstone' | 'siltstone'
  | 'claystone' | 'shale' | 'limestone' | 'conglomerate' | 'granite' | 'gneiss' | 'basalt' | 'coal';

const tile = (w: number, h: number, ...paths: HatchPath[]): HatchPattern => ({ w, h, paths });

export const hatchPatterns: Readonly<Record<HatchPatternName, HatchPattern>> = {
  topsoil: tile(6, 4, stroke('M1 3l1-2l1 2M4 1.5l0.8-1l0.8 1', 0.15)),
  fill: tile(4, 4, stroke('M0 4L4 0M-1 1L1 -1M3 5L5 3M0 0L4 4M-1 3L1 5M3 -1L5 1', 0.15)),
  peat: tile(6, 3, stroke('M0.5 1h2M3.5 2.2h2M2 2.2l0.6-1', 0.18)),
  clay: tile(6, 2.4, stroke(dashes([[0.3, 2.7, 0.6], [3.3, 5.7, 1.8]]), 0.2)),
  silt: tile(
    6, 2.4,
    stroke(dashes([[0.3, 2.3, 0.6], [3.3, 5.3, 1.8]]), 0.2),
    filled(dots([[4.2, 0.6], [1.2, 1.8]])),
  ),
  sandyClay: tile(
    6, 3,
    stroke(dashes([[0.3, 2.7, 0.7]]), 0.2),
    filled(dots([[4.4, 0.7], [1.5, 2.2], [4.5, 2.2]])),
  ),
  clayeySand: tile(
    6, 3,
    filled(dots([[0.75, 0.75], [2.25, 0.75], [3.75, 0.75], [5.25, 0.75]])),
    stroke(dashes([[1, 5, 2.2]]), 0.2),
  ),
  sand: tile(3, 3, filled(dots([[0.75, 0.75], [2.25, 2.25]]) + dots([[2.25, 0.9], [0.8, 2.3]], 0.15))),
  sandyGravel: tile(
    5, 5,
    stroke(rings([[1.3, 1.3], [3.7, 3.7]], 0.7), 0.2),
    filled(dots([[3.8, 1.2], [1.2, 3.8]])),
  ),
  gravel: tile(5, 5, stroke(rings([[1.3, 1.3], [3.7, 3.7]], 0.75), 0.2)),
  boulders: tile(8, 8, stroke(rings([[2.2, 2.4]], 1.6) + rings([[6, 6.2]], 1.4), 0.22)),
  weathered: tile(
    5, 5,
    stroke('M0 5L5 0M-1 1L1 -1M4 6L6 4', 0.12),
    filled(dots([[1.2, 1.2], [3.8, 3.8]])),
  ),
  sandstone: tile(
    6, 4,
    stroke('M0 0H6M0 2H6M1.5 0V2M4.5 2V4', 0.15),
    filled(dots([[3.5, 1], [0.8, 3]]) + dots([[2.5, 3.1]], 0.15)),
  ),
  siltstone: tile(
    6, 4,
    stroke('M0 0H6M0 2H6M3 0V2M0 4V2', 0.15),
    stroke(dashes([[0.6, 2, 1], [3.6, 5, 3]]), 0.15),
    filled(dots([[4.5, 1], [1.5, 3]])),
  ),
  claystone: tile(
    6, 4,
    stroke('M0 0H6M0 2H6M3 0V2M0 4V2', 0.15),
    stroke(dashes([[0.6, 2.4, 1], [3.6, 5.4, 3]]), 0.15),
  ),
  shale: tile(6, 1.6, stroke(dashes([[0, 3.6, 0.4], [2.4, 6, 1.2]]), 0.15)),
  limestone: tile(6, 4, stroke('M0 0H6M0 2H6M3 0V2M0 2V4M6 2V4', 0.2)),
  conglomerate: tile(
    6, 4,
    stroke('M0 0H6M0 2H6M3 0V2M0 2V4', 0.12),
    stroke(rings([[1.5, 1], [4.5, 3]], 0.5), 0.18),
  ),
  granite: tile(4, 4, stroke('M1 0.4V1.6M0.4 1H1.6M3 2.4V3.6M2.4 3H3.6', 0.2)),
  gneiss: tile(6, 2.5, stroke('M0 1.2q1.5-1 3 0t3 0', 0.18)),
  basalt: tile(4, 4, stroke('M0.5 0.6l0.6 1l0.6-1M2.5 2.6l0.6 1l0.6-1', 0.18)),
  coal: tile(3, 3),
};

export type WellFillKind = 'gravel' | 'bentonite' | 'cement' | 'backfill';

export interface WellFill {
  kind: WellFillKind;
  /** Background in colour mode. */
  color: string;
  pattern: HatchPattern;
}

/** Annulus fills of the well column, keyed by well element kind, in the order gravel, bentonite, cement, backfill. */
export const wellFillPatterns: Readonly<Record<WellFillKind, WellFill>> = {
  gravel: {
    kind: 'gravel',
    color: '#f3d9a4',
    pattern: tile(
      2.4, 2.4,
      stroke('M0.2 0.6a0.4 0.4 0 1 0 0.8 0a0.4 0.4 0 1 0-0.8 0M1.4 1.8a0.4 0.4 0 1 0 0.8 0a0.4 0.4 0 1 0-0.8 0', 0.15),
    ),
  },
  bentonite: {
    kind: 'bentonite',
    color: '#9fb6c9',
    pattern: tile(1.6, 1.6, stroke('M0 1.6L1.6 0M-0.4 0.4L0.4 -0.4M1.2 2L2 1.2', 0.15)),
  },
  cement: {
    kind: 'cement',
    color: '#c9c9c9',
    pattern: tile(1.6, 1.6, filled('M0.3 0.3h0.25v0.25h-0.25zM1.1 1.1h0.25v0.25h-0.25z')),
  },
  backfill: {
    kind: 'backfill',
    color: '#e2d6c2',
    pattern: tile(3, 3, stroke('M0 0L3 3M3 0L0 3', 0.15)),
  },
};
