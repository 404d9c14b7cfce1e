import { describe, expect, it } from 'vitest';
import { newBorehole, newLayer } from '../../records/records';
import { foldDiacritics, searchTokens } from './search';
import { boreholeTexts, layersMayMatch, tokenBits } from './searchTexts';

function borehole(...descriptions: string[]) {
  const b = newBorehole('J-1');
  b.layers = descriptions.map((description) => ({ ...newLayer(null), description }));
  return b;
}

const mayMatch = (b: ReturnType<typeof borehole>, query: string) => layersMayMatch(boreholeTexts(b, false), searchTokens(query).map(tokenBits));

describe('borehole signatures of the quick search', () => {
  it('never rule out a borehole whose layers hold the tokens, whatever the accents, case or script', () => {
    const texts = ['Štěrk písčitý, ŠEDÝ', 'Jíl s úlomky', 'ǅ dvojznak', 'ΟΔΟΣ řecky', 'İzmir', 'e\u0301 rozložené'];
    const b = borehole(...texts);
    for (const text of texts) {
      const folded = foldDiacritics(text);
      // Every piece of every word of the folded text.
      for (const word of folded.split(/\s+/)) {
        for (let from = 0; from < word.length; from++) {
          for (let to = from + 1; to <= word.length; to++) expect(mayMatch(b, word.slice(from, to)), word.slice(from, to)).toBe(true);
        }
      }
    }
    expect(mayMatch(b, 'sterk jil')).toBe(true);
  });

  it('rule out a borehole that lacks a token', () => {
    const b = borehole('jíl prachovitý, šedohnědý', 'písek hlinitý');
    expect(mayMatch(b, 'štěrk')).toBe(false);
    expect(mayMatch(b, 'jil xq')).toBe(false);
    expect(mayMatch(borehole(), 'a')).toBe(false);
  });
});
