import { describe, expect, it } from 'vitest';
import { newBorehole, newLayer, type Borehole } from '../../records/records';
import { foldDiacritics, matchesTokens, searchTokens } from './search';
import { layerValueSearch, valueNumbers } from './layerValues';
import { layerText } from './searchTexts';

function hole(...layers: [string, string, string][]): Borehole {
  const b = newBorehole('J-1');
  b.layers = layers.map(([description, stratigraphy, classification]) => ({ ...newLayer(null), description, stratigraphy, classification }));
  return b;
}

const sigma = (t: string) => t.replace(/ς/g, 'σ');
/** What the search must answer: every token in one of the borehole's values, folded alone. */
const holds = (b: Borehole, tokens: string[]) =>
  tokens.every((t) =>
    b.layers.some((l) => [l.description, l.stratigraphy, l.classification].some((v) => sigma(foldDiacritics(v)).includes(sigma(t)))),
  );
const layerMatches = (b: Borehole, tokens: string[]) => b.layers.some((l) => matchesTokens(layerText(l), tokens));

describe('the layer values of the quick search', () => {
  it('rule out exactly the boreholes where some token is in none of their values, query after query', () => {
    const holes = [
      hole(['Štěrk písčitý, ŠEDÝ', 'Kvartér', 'G3'], ['Jíl s úlomky', 'kvartér', 'F6 CI']),
      hole(['ΟΔΟΣ ΟΔΟΣ řecky', '', ''], ['ǅ dvojznak', 'İzmir', '']),
      hole(['e\u0301 rozložené', 'a\u0323\u0302 ṩ', '𐐀𐐁 deseret']),
      hole(),
      hole(['Jíl s úlomky', 'Kvartér', 'G3']),
    ];
    // Extending, shortening and replacing tokens, so that the narrowing
    // from the previous query is tried both ways; a token across two values
    // ("kvartérg3") is in none of them.
    const queries = [
      's', 'st', 'ste', 'ster', 'sterk', 'sterk s', 'sterk se', 'sterk sedy', 'sedy', 'ŠEDÝ G3', 'jíl g3', 'jil', 'jil kvarter',
      'kvarterg3', 'kvarter g3', 'οδος', 'ΟΔΟΣ', 'οδοσ', 'δος', 'dž', 'ǆ dvoj', 'izmir', 'i̇zmir', 'e', 'é roz', 'ấ', 'ṩ', 'ṡ',
      '𐐨𐐩', '𐐀', 'deseret', 'zlato', 'z',
    ];
    for (const query of queries) {
      const tokens = searchTokens(query);
      const mayMatch = layerValueSearch(tokens);
      for (const [i, b] of holes.entries()) {
        const passes = mayMatch(b);
        expect(passes, `${query} in borehole ${i}`).toBe(holds(b, tokens));
        if (layerMatches(b, tokens)) expect(passes, `${query} matches a layer of borehole ${i}`).toBe(true);
      }
    }
  });

  it('a value first seen after a query is searched by the next one, also when it narrows that query', () => {
    const first = hole(['Štěrk', '', '']);
    layerValueSearch(['st'])(first);
    // Seen between queries (as the warming between frames does) and during one.
    const between = hole(['Stín', '', '']);
    valueNumbers(between);
    const during = hole(['Pastiviny', '', '']);
    const mayMatch = layerValueSearch(['sti']);
    expect([mayMatch(first), mayMatch(between), mayMatch(during)]).toEqual([false, true, true]);
    const narrower = layerValueSearch(['stin']);
    expect([narrower(first), narrower(between), narrower(during)]).toEqual([false, true, false]);
  });
});
