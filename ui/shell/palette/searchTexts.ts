// The folded search texts of boreholes, for the quick search. A borehole
// that was never opened is read from its data as loaded, which does not
// change while it stays closed: its texts are folded once and kept beside
// that data, so a key costs a few substring tests per borehole instead of
// folding every layer of the project again. A borehole open for editing is
// folded afresh each time.
import type { Borehole, Layer } from '../../records/records';
import { foldDiacritics } from './search';

const keptHoles = new WeakMap<Borehole, string>();
const keptLayers = new WeakMap<Borehole, string>();

/** The searched text of one layer, folded. */
export function layerText(layer: Pick<Layer, 'description' | 'stratigraphy' | 'classification'>): string {
  return foldDiacritics(`${layer.description} ${layer.stratigraphy} ${layer.classification}`);
}

const holeTextOf = (b: Borehole): string => foldDiacritics(`${b.name} ${b.purpose}`);

// Folding a borehole's texts a character at a time into one buffer makes one
// string per borehole, where folding them as text makes three copies on the
// way (decomposed, without marks, lower-cased) for the collector to clear.
// A character folds alone as it does inside a text, but for final sigma,
// which counts as sigma here (see prefilterTokens), and for the texts that
// FOLDED_WHOLE names.
// Per UTF-16 unit: 0 not yet known, else 1 + the one unit it folds to, or
// NONE when it folds to nothing, or MANY when to several (kept in `many`).
const NONE = 0x10001;
const MANY = 0x10002;
const folds = new Uint32Array(0x10000);
const many = new Map<number, number[]>();
function foldOf(code: number): number {
  const f = folds[code];
  if (f !== 0) return f;
  const units = [...foldDiacritics(String.fromCharCode(code))].map((c) => (c === 'ς' ? 0x3c3 : c.charCodeAt(0)));
  const known = units.length === 0 ? NONE : units.length === 1 ? 1 + units[0] : MANY;
  if (known === MANY) many.set(code, units);
  folds[code] = known;
  return known;
}

let buffer = new Uint16Array(1 << 14);
let length = 0;
function put(code: number): void {
  if (length === buffer.length) {
    const grown = new Uint16Array(buffer.length * 2);
    grown.set(buffer);
    buffer = grown;
  }
  buffer[length++] = code;
}

// Marks (which decomposition may reorder) and characters beyond the basic
// plane (whose case the units alone do not show): such a text folds whole.
const FOLDED_WHOLE = /\p{M}|[^\u0000-\uFFFF]|[\uD800-\uDFFF]/u;

function putFolded(text: string): void {
  if (FOLDED_WHOLE.test(text)) {
    const folded = foldDiacritics(text);
    for (let i = 0; i < folded.length; i++) put(folded.charCodeAt(i) === 0x3c2 ? 0x3c3 : folded.charCodeAt(i));
    return;
  }
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) {
      put(c >= 0x41 && c <= 0x5a ? c + 32 : c);
      continue;
    }
    const f = foldOf(c);
    if (f === MANY) for (const u of many.get(c)!) put(u);
    else if (f !== NONE) put(f - 1);
  }
}

function bufferText(): string {
  const pieces: string[] = [];
  for (let at = 0; at < length; at += 8192) {
    pieces.push(String.fromCharCode.apply(null, buffer.subarray(at, Math.min(length, at + 8192)) as unknown as number[]));
  }
  return pieces.join('');
}

/**
 * Every distinct searched value of the layers (description, stratigraphy,
 * classification), folded, one a line. A token holds no white space, so it
 * cannot run across two values: a layer can match only where each token
 * (see prefilterTokens) occurs in this text.
 */
function layersTextOf(b: Borehole): string {
  const values = new Set<string>();
  for (const layer of b.layers) {
    values.add(layer.description);
    values.add(layer.stratigraphy);
    values.add(layer.classification);
  }
  length = 0;
  for (const value of values) {
    if (length > 0) put(0x0a);
    putFolded(value);
  }
  return bufferText();
}

/** The tokens as layersText is searched for them (final sigma as sigma). */
export const prefilterTokens = (tokens: readonly string[]): string[] => tokens.map((t) => t.replace(/ς/g, 'σ'));

function kept(map: WeakMap<Borehole, string>, b: Borehole, unchanging: boolean, make: (b: Borehole) => string): string {
  if (!unchanging) return make(b);
  let text = map.get(b);
  if (text === undefined) map.set(b, (text = make(b)));
  return text;
}

/**
 * A borehole's name and purpose, folded. `unchanging` says that the data is
 * as loaded and stays so (the borehole is closed); only then is it kept.
 */
export const holeText = (b: Borehole, unchanging: boolean): string => kept(keptHoles, b, unchanging, holeTextOf);

/** The folded text of a borehole's layers (see layersTextOf); kept as holeText is. */
export const layersText = (b: Borehole, unchanging: boolean): string => kept(keptLayers, b, unchanging, layersTextOf);

/** True once the texts of this closed borehole are kept. */
export const textsKept = (b: Borehole): boolean => keptLayers.has(b) && keptHoles.has(b);
