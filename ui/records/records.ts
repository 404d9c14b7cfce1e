// Borehole records as the interface keeps them in its store, with their
// factories, identifiers and the derived depths. Every record carries every
// field (the four central-database fields of a site excepted), so callers may
// read any field without checking for absence.

export interface Site {
  id: string;
  code: string;
  name: string;
  client: string;
  locality: string;
  coordSystem: string;
  heightSystem: string;
  notes: string;
  boreholes: Borehole[];
  /** "local" (made on this computer) or "central". */
  origin: string;
  // Present only on sites that came from storage; passed through untouched.
  remoteId?: string | null;
  remoteRev?: string | null;
  pulledAt?: string | null;
  updatedAt?: string | null;
}

export interface Borehole {
  id: string;
  name: string;
  purpose: string;
  x: number | null;
  y: number | null;
  elevation: number | null;
  /** ISO calendar date or the empty text. */
  dateStart: string;
  dateEnd: string;
  method: string;
  diameter: string;
  inclination: string;
  contractor: string;
  driller: string;
  loggedBy: string;
  checkedBy: string;
  notes: string;
  layers: Layer[];
  samples: Sample[];
  water: WaterLevel[];
  tests: InSituTest[];
  coreRuns: CoreRun[];
  well: WellElement[];
  remarks: Remark[];
}

export interface Layer {
  id: string;
  /** Base depth in metres; the top is the previous layer's base. */
  to: number | null;
  /** A code of the lithology catalogue. */
  lithology: string;
  description: string;
  classification: string;
  consistency: string;
  weathering: string;
  stratigraphy: string;
}

export interface Sample {
  id: string;
  from: number | null;
  to: number | null;
  /** "disturbed", "undisturbed", "core" or "water". */
  type: string;
  label: string;
}

export interface WaterLevel {
  id: string;
  depth: number | null;
  /** "struck" or "standing". */
  kind: string;
  /** ISO calendar date or the empty text. */
  date: string;
}

export interface InSituTest {
  id: string;
  depth: number | null;
  /** Free text, "SPT" by default. */
  kind: string;
  /** Blow count N. */
  value: number | null;
}

export interface CoreRun {
  id: string;
  from: number | null;
  to: number | null;
  /** Percent, 0 to 100. */
  recovery: number | null;
  rqd: number | null;
}

export interface WellElement {
  id: string;
  from: number | null;
  to: number | null;
  /** "casing", "screen", "gravel", "bentonite", "cement" or "backfill". */
  kind: string;
}

export interface Remark {
  id: string;
  depth: number | null;
  text: string;
}

const HEX = '0123456789abcdef';

/** A new version 4 UUID in lower case. */
export function newId(): string {
  const c = (globalThis as { crypto?: Crypto }).crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID().toLowerCase();
  return fallbackUuid();
}

/** The template form, for platforms without a cryptographic UUID generator. */
export function fallbackUuid(random: () => number = Math.random): string {
  return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g, (ch) => {
    const r = Math.floor(random() * 16) & 15;
    return HEX[ch === 'x' ? r : (r & 3) | 8];
  });
}

/** Rounds to hundredths; halves go toward positive infinity. */
export function round2(n: number): number {
  return Math.round(n * 100) / 100;
}

/** Today's date in UTC as an ISO calendar date. */
function todayUtc(): string {
  return new Date().toISOString().slice(0, 10);
}

export function newSite(name: string): Site {
  return {
    id: newId(),
    code: '',
    name,
    client: '',
    locality: '',
    coordSystem: 'S-JTSK',
    heightSystem: 'Bpv',
    notes: '',
    boreholes: [],
    origin: 'local',
  };
}

export function newBorehole(name: string): Borehole {
  return {
    id: newId(),
    name,
    purpose: '',
    x: null,
    y: null,
    elevation: null,
    dateStart: todayUtc(),
    dateEnd: '',
    method: 'Rotační jádrové',
    diameter: '',
    inclination: 'svislý',
    contractor: '',
    driller: '',
    loggedBy: '',
    checkedBy: '',
    notes: '',
    layers: [],
    samples: [],
    water: [],
    tests: [],
    coreRuns: [],
    well: [],
    remarks: [],
  };
}

/** A layer one metre below the given one, continuing its lithology and stratigraphy. */
export function newLayer(prev?: Layer | null): Layer {
  return {
    id: newId(),
    to: round2((prev?.to ?? 0) + 1),
    lithology: prev ? prev.lithology : 'CL',
    description: '',
    classification: '',
    consistency: '',
    weathering: '',
    stratigraphy: prev ? prev.stratigraphy : '',
  };
}

/** A layer with given values; note that stratigraphy comes before weathering. */
export function demoLayer(
  to: number | null,
  lithology: string,
  description: string,
  classification = '',
  consistency = '',
  stratigraphy = '',
  weathering = '',
): Layer {
  return {
    id: newId(),
    to,
    lithology,
    description,
    classification,
    consistency,
    weathering,
    stratigraphy,
  };
}

// The child factories continue the list from its last record. Their default
// depths are sums, rounded to centimetres as layer bases are, so a new row
// shows 3,3 rather than the double sum 3,3000000000000003.

export function newSample(last?: Sample | null): Sample {
  const p = last?.to ?? 0;
  return { id: newId(), from: round2(p + 1), to: round2(p + 1.2), type: last ? last.type : 'disturbed', label: '' };
}

export function newWaterLevel(borehole: Borehole): WaterLevel {
  return { id: newId(), depth: 0, kind: 'struck', date: borehole.dateStart };
}

export function newInSituTest(last?: InSituTest | null): InSituTest {
  const p = last?.depth ?? 0;
  return { id: newId(), depth: round2(p + 1.5), kind: last ? last.kind : 'SPT', value: 0 };
}

export function newCoreRun(last?: CoreRun | null): CoreRun {
  const p = last?.to ?? 0;
  // The run starts where the last one ended, exactly as the user typed it.
  return { id: newId(), from: p, to: round2(p + 1.5), recovery: 100, rqd: null };
}

export function newWellElement(last: WellElement | null | undefined, borehole: Borehole): WellElement {
  const layers = borehole.layers;
  const base = layers.length > 0 ? (layers[layers.length - 1].to ?? 0) : 0;
  return { id: newId(), from: last?.to ?? 0, to: base, kind: 'casing' };
}

export function newRemark(): Remark {
  return { id: newId(), depth: 0, text: '' };
}

/** The top of the layer at index i: 0 for the first, else the previous base (null stays null). */
export function layerTop(layers: readonly Layer[], i: number): number | null {
  return i === 0 ? 0 : layers[i - 1].to;
}

/**
 * The deepest recorded depth: bases of layers, samples, core runs and well
 * elements, and depths of water levels and tests (null counts as 0).
 * Remarks and `from` values do not count.
 */
export function boreholeDepth(b: Borehole): number {
  let max = -Infinity;
  for (const r of b.layers) max = Math.max(max, r.to ?? 0);
  for (const r of b.samples) max = Math.max(max, r.to ?? 0);
  for (const r of b.coreRuns) max = Math.max(max, r.to ?? 0);
  for (const r of b.well) max = Math.max(max, r.to ?? 0);
  for (const r of b.water) max = Math.max(max, r.depth ?? 0);
  for (const r of b.tests) max = Math.max(max, r.depth ?? 0);
  return max === -Infinity ? 0 : max;
}
