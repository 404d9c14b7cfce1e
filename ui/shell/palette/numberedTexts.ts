// Texts that many records share (a borehole's name, a layer's stratigraphy),
// folded and kept once for the project under a number, and the bits by which
// a kept text answers for a query's tokens: the quick search tests each such
// text once per query instead of once per record that holds it.

/** Tokens that a text's bits answer for: bit k stands for token k. */
export const BIT_TOKENS = 31;

/** The bits of the tokens (the first BIT_TOKENS) that the text holds. */
export function tokenBits(text: string, tokens: readonly string[]): number {
  let found = 0;
  for (let k = 0; k < tokens.length && k < BIT_TOKENS; k++) if (text.includes(tokens[k])) found |= 1 << k;
  return found;
}

/** The array itself when it has `size` entries, else a copy at least twice as long. */
export function withRoom<T extends Int32Array | Uint32Array>(array: T, size: number): T {
  if (size <= array.length) return array;
  const grown = new (array.constructor as new (length: number) => T)(Math.max(size, array.length * 2));
  grown.set(array);
  return grown;
}

/** Distinct texts numbered in the order first seen, each folded once. */
export class NumberedTexts {
  private readonly numbers = new Map<string, number>();
  private readonly folded: string[] = [];

  constructor(private readonly fold: (text: string) => string) {}

  numberOf(text: string): number {
    let n = this.numbers.get(text);
    if (n === undefined) {
      n = this.folded.length;
      this.numbers.set(text, n);
      this.folded.push(this.fold(text));
    }
    return n;
  }

  /** The folded text of a number. */
  text(n: number): string {
    return this.folded[n];
  }

  /** How many texts are numbered. */
  get size(): number {
    return this.folded.length;
  }
}
