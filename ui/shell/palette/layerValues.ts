// The layer texts of closed boreholes, as the quick search rules boreholes
// out. Layers repeat their values (a stratigraphy, a classification, a
// description used again from borehole to borehole), so each distinct value
// is folded and kept once for the project, and a closed borehole keeps only
// the numbers of its distinct values. A query tests each distinct value once
// (and when it extends the previous query, only the values that matched it);
// a borehole then passes when every token is in one of its values, and only
// its layers are folded and tested one by one.
import type { Borehole } from '../../records/records';
import { BIT_TOKENS, NumberedTexts, tokenBits, withRoom } from './numberedTexts';
import { foldDiacritics } from './search';

// Final sigma counts as sigma here: a value folded alone may end in a word
// that goes on in the layer's text, where it folds to σ.
const sigma = (folded: string): string => folded.replace(/ς/g, 'σ');

/** Each distinct value seen, folded. */
const values = new NumberedTexts((value) => sigma(foldDiacritics(value)));
const keptNumbers = new WeakMap<Borehole, Int32Array>();

// Which values a borehole already listed: a stamp per number, new for each
// borehole, instead of a set made and dropped per borehole.
let listedIn = new Int32Array(1024);
let stamp = 0;
const listed: number[] = [];

function list(value: string): void {
  const n = values.numberOf(value);
  listedIn = withRoom(listedIn, n + 1);
  if (listedIn[n] === stamp) return;
  listedIn[n] = stamp;
  listed.push(n);
}

/**
 * The numbers of the distinct searched values (description, stratigraphy,
 * classification) of a closed borehole's layers; kept, since its data as
 * loaded does not change.
 */
export function valueNumbers(b: Borehole): Int32Array {
  let kept = keptNumbers.get(b);
  if (kept !== undefined) return kept;
  stamp++;
  listed.length = 0;
  for (const layer of b.layers) {
    list(layer.description);
    list(layer.stratigraphy);
    list(layer.classification);
  }
  kept = new Int32Array(listed.length);
  for (let i = 0; i < listed.length; i++) kept[i] = listed[i];
  keptNumbers.set(b, kept);
  return kept;
}

// Per number, one bit per token (the first BIT_TOKENS) that the value holds. Only
// the values in `hits` have bits set, so the next query clears just those.
let bits = new Uint32Array(1024);
let tested = 0;
let query: { tokens: string[]; hits: number[][] } = { tokens: [], hits: [] };

function test(n: number): void {
  bits = withRoom(bits, n + 1);
  const found = tokenBits(values.text(n), query.tokens);
  bits[n] |= found;
  for (let k = 0; k < query.hits.length && k < BIT_TOKENS; k++) if (found & (1 << k)) query.hits[k].push(n);
}

/** Tests the values seen since the last test against the query. */
function testNew(): void {
  while (tested < values.size) test(tested++);
}

/**
 * Starts a search of the layer values for these (folded) tokens and returns
 * the test of a closed borehole: false when some token is in none of its
 * values, so that none of its layers can match. One search at a time: a
 * test answers for the tokens last given here.
 */
export function layerValueSearch(tokens: readonly string[]): (b: Borehole) => boolean {
  const previous = query;
  for (const hit of previous.hits) for (const n of hit) bits[n] = 0;
  const searched = tokens.map(sigma);
  query = { tokens: searched, hits: searched.map(() => []) };
  for (let k = 0; k < searched.length && k < BIT_TOKENS; k++) {
    // A token that contains one of the previous query's can only be in the
    // values that held that one (the values seen since are tested below).
    const within = previous.tokens.findIndex((t, i) => i < BIT_TOKENS && searched[k].includes(t));
    const hit = query.hits[k];
    const check = (n: number) => {
      if (values.text(n).includes(searched[k])) {
        bits[n] |= 1 << k;
        hit.push(n);
      }
    };
    if (within < 0) for (let n = 0; n < tested; n++) check(n);
    else for (const n of previous.hits[within]) check(n);
  }
  const hits = query.hits.slice(0, BIT_TOKENS);
  const need = searched.length >= BIT_TOKENS ? 0x7fffffff : (1 << searched.length) - 1;
  return (b) => {
    const mine = valueNumbers(b);
    // Values seen since the previous query, or first in this borehole.
    testNew();
    // Every value is tested by now: a token that none holds rules out all.
    for (let k = 0; k < hits.length; k++) if (hits[k].length === 0) return false;
    let found = 0;
    for (let i = 0; i < mine.length; i++) {
      found |= bits[mine[i]];
      if (found === need) return true;
    }
    return false;
  };
}
