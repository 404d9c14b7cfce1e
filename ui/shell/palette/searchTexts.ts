// The folded texts of boreholes, for the quick search. A borehole that was
// never opened is read from its data as loaded, which does not change while
// it stays closed. Boreholes share their names and purposes ("J-1",
// "inženýrskogeologický vrt"), so each distinct one is folded once, kept for
// the project under a number, and tested once per query (the layer values
// are kept apart, see layerValues). A borehole open for editing is folded
// afresh each time.
import type { Borehole, Layer } from '../../records/records';
import { NumberedTexts, tokenBits, withRoom } from './numberedTexts';
import { foldDiacritics } from './search';

/** The searched text of one layer, folded. */
export function layerText(layer: Pick<Layer, 'description' | 'stratigraphy' | 'classification'>): string {
  return foldDiacritics(`${layer.description} ${layer.stratigraphy} ${layer.classification}`);
}

const texts = new NumberedTexts(foldDiacritics);

/**
 * The numbers of a closed borehole's name and purpose. A token holds no
 * blank, so it is in the two joined by a space exactly when it is in one of
 * them.
 */
export const holeTextNumbers = (b: Borehole): [name: number, purpose: number] => [texts.numberOf(b.name), texts.numberOf(b.purpose)];

/** The folded text of a number from holeTextNumbers. */
export const numberedText = (n: number): string => texts.text(n);

/** A borehole's name and purpose, each folded afresh (an open borehole's). */
export const holeTexts = (b: Borehole): [name: string, purpose: string] => [foldDiacritics(b.name), foldDiacritics(b.purpose)];

// Per number: which of the query's tokens the text holds (see tokenBits),
// worked out on first need in each query (`testedIn` says in which).
let bits = new Uint32Array(256);
let testedIn = new Int32Array(256);
let generation = 0;

/**
 * Starts a query and returns, for a number from holeTextNumbers, a bit per
 * token (bit k for tokens[k], the first BIT_TOKENS only) that its text holds. One
 * query at a time: the result answers for the tokens last given here.
 */
export function numberedTextSearch(tokens: readonly string[]): (n: number) => number {
  generation++;
  const asked = generation;
  return (n) => {
    bits = withRoom(bits, n + 1);
    testedIn = withRoom(testedIn, n + 1);
    if (testedIn[n] === asked) return bits[n];
    bits[n] = tokenBits(texts.text(n), tokens);
    testedIn[n] = asked;
    return bits[n];
  };
}
