// The folded texts of boreholes, for the quick search. A borehole that was
// never opened is read from its data as loaded, which does not change while
// it stays closed. Boreholes share their names and purposes ("J-1",
// "inženýrskogeologický vrt"), so each distinct one is folded once, kept for
// the project under a number, and tested once per query (the layer values
// are kept apart, see layerValues). A borehole open for editing is folded
// afresh each time.
import type { Borehole, Layer } from '../../records/records';
import { foldDiacritics } from './search';

/** The searched text of one layer, folded. */
export function layerText(layer: Pick<Layer, 'description' | 'stratigraphy' | 'classification'>): string {
  return foldDiacritics(`${layer.description} ${layer.stratigraphy} ${layer.classification}`);
}

const numbers = new Map<string, number>();
const folded: string[] = [];

function numberOf(text: string): number {
  let n = numbers.get(text);
  if (n === undefined) {
    n = folded.length;
    numbers.set(text, n);
    folded.push(foldDiacritics(text));
  }
  return n;
}

/**
 * The numbers of a closed borehole's name and purpose. A token holds no
 * blank, so it is in the two joined by a space exactly when it is in one of
 * them.
 */
export const holeTextNumbers = (b: Borehole): [name: number, purpose: number] => [numberOf(b.name), numberOf(b.purpose)];

/** The folded text of a number from holeTextNumbers. */
export const numberedText = (n: number): string => folded[n];

/** A borehole's name and purpose, each folded afresh (an open borehole's). */
export const holeTexts = (b: Borehole): [name: string, purpose: string] => [foldDiacritics(b.name), foldDiacritics(b.purpose)];

// Per number: which of the query's first 31 tokens the text holds, worked
// out on first need in each query (`testedIn` says in which).
let bits = new Uint32Array(256);
let testedIn = new Int32Array(256);
let generation = 0;

function grow(size: number): void {
  const grownBits = new Uint32Array(Math.max(size, bits.length * 2));
  const grownTested = new Int32Array(grownBits.length);
  grownBits.set(bits);
  grownTested.set(testedIn);
  [bits, testedIn] = [grownBits, grownTested];
}

/**
 * Starts a query and returns, for a number from holeTextNumbers, a bit per
 * token (bit k for tokens[k], the first 31 only) that its text holds. One
 * query at a time: the result answers for the tokens last given here.
 */
export function numberedTextSearch(tokens: readonly string[]): (n: number) => number {
  generation++;
  const asked = generation;
  return (n) => {
    if (n >= bits.length) grow(n + 1);
    if (testedIn[n] === asked) return bits[n];
    const text = folded[n];
    let found = 0;
    for (let k = 0; k < tokens.length && k < 31; k++) if (text.includes(tokens[k])) found |= 1 << k;
    bits[n] = found;
    testedIn[n] = asked;
    return found;
  };
}
