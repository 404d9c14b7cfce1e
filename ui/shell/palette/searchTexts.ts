// What the quick search keeps of boreholes to rule them out quickly. A
// borehole that was never opened is read from its data as loaded, which
// does not change while it stays closed: a small signature of its layers'
// searched texts is made once and kept beside that data, so a key costs a
// few bit tests per borehole instead of folding every layer of the project
// again, and nothing as large as the texts themselves is kept. A borehole
// open for editing is looked at afresh each time.
//
// The signature is a Bloom filter of the folded texts' characters and pairs
// of characters. Every character of a folded token that occurs in a layer
// has its bit set, and so does every pair, so a borehole whose signature
// lacks a bit of a token holds no layer with that token. A signature that
// has them all only makes the borehole worth reading layer by layer.
import type { Borehole, Layer } from '../../records/records';
import { foldDiacritics } from './search';

const BITS = 4096;
const MASK = BITS - 1;
const SEPARATOR = -1;

/** The searched text of one layer, folded. */
export function layerText(layer: Pick<Layer, 'description' | 'stratigraphy' | 'classification'>): string {
  return foldDiacritics(`${layer.description} ${layer.stratigraphy} ${layer.classification}`);
}

// The fold of single characters beyond ASCII, as foldDiacritics gives them
// (a letter may fold to more than one, a combining mark to none). Word-final
// sigma counts as sigma: folding a whole text may give either.
const foldedChars = new Map<number, number[]>();
function foldChar(code: number): number[] {
  let folded = foldedChars.get(code);
  if (!folded) {
    folded = [...foldDiacritics(String.fromCharCode(code))].map((c) => c.charCodeAt(0)).map((c) => (c === 0x3c2 ? 0x3c3 : c));
    foldedChars.set(code, folded);
  }
  return folded;
}

const pairBit = (a: number, b: number): number => (Math.imul(a, 0x9e3779b1) ^ Math.imul(b, 0x85ebca6b)) >>> 20 & MASK;
const charBit = (a: number): number => Math.imul(a + 0x7f4a7c15, 0xc2b2ae35) >>> 20 & MASK;

/** Calls `each` with the folded characters of a text, without making the folded text. */
function foldedCodes(text: string, each: (code: number) => void): void {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) each(c >= 0x41 && c <= 0x5a ? c + 32 : c);
    else for (const f of foldChar(c)) each(f);
  }
}

function addText(bits: Uint32Array, text: string): void {
  let previous = SEPARATOR;
  foldedCodes(text, (c) => {
    const ch = charBit(c);
    bits[ch >>> 5] |= 1 << (ch & 31);
    if (previous !== SEPARATOR) {
      const p = pairBit(previous, c);
      bits[p >>> 5] |= 1 << (p & 31);
    }
    previous = c;
  });
}

/** The bits a folded token needs (its characters and pairs of characters). */
export function tokenBits(token: string): number[] {
  const needed: number[] = [];
  let previous = SEPARATOR;
  for (let i = 0; i < token.length; i++) {
    const c = token.charCodeAt(i) === 0x3c2 ? 0x3c3 : token.charCodeAt(i);
    needed.push(charBit(c));
    if (previous !== SEPARATOR) needed.push(pairBit(previous, c));
    previous = c;
  }
  return needed;
}

export interface BoreholeTexts {
  /** Name and purpose, folded. */
  hole: string;
  /** The signature of the layers' searched texts (description, stratigraphy, classification). */
  layers: Uint32Array;
}

const kept = new WeakMap<Borehole, BoreholeTexts>();

function textsOf(b: Borehole): BoreholeTexts {
  const bits = new Uint32Array(BITS / 32);
  for (const layer of b.layers) {
    addText(bits, layer.description);
    addText(bits, layer.stratigraphy);
    addText(bits, layer.classification);
  }
  return { hole: foldDiacritics(`${b.name} ${b.purpose}`), layers: bits };
}

/**
 * What is kept of a borehole's data. `unchanging` says that the data is as
 * loaded and stays so (the borehole is closed); only then is it kept.
 */
export function boreholeTexts(b: Borehole, unchanging: boolean): BoreholeTexts {
  if (!unchanging) return textsOf(b);
  let texts = kept.get(b);
  if (!texts) kept.set(b, (texts = textsOf(b)));
  return texts;
}

/** False only when no layer of the borehole can hold every token (see tokenBits). */
export function layersMayMatch(texts: BoreholeTexts, needed: readonly (readonly number[])[]): boolean {
  const bits = texts.layers;
  for (const token of needed) for (const bit of token) if ((bits[bit >>> 5] & (1 << (bit & 31))) === 0) return false;
  return true;
}
