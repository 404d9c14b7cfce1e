import { describe, expect, it } from 'vitest';
import { newBorehole, newLayer } from '../../records/records';
import { foldDiacritics, matchesTokens, searchTokens } from './search';
import { layersText, prefilterTokens } from './searchTexts';

describe('the kept layer texts of the quick search', () => {
  it('hold every piece of every folded layer text, whatever the accents, case, script or marks', () => {
    const texts = ['Štěrk písčitý, ŠEDÝ', 'Jíl s úlomky', 'ǅ dvojznak', 'ΟΔΟΣ ΟΔΟΣ řecky', 'İzmir', 'e\u0301 rozložené', 'a\u0323\u0302 ṩ', '𐐀𐐁 deseret'];
    const b = newBorehole('J-1');
    b.layers = texts.map((description) => ({ ...newLayer(null), description }));
    const kept = layersText(b, true);
    for (const text of texts) {
      for (const word of foldDiacritics(text).split(/\s+/)) {
        for (let from = 0; from < word.length; from++) {
          for (let to = from + 1; to <= word.length; to++) {
            expect(matchesTokens(kept, prefilterTokens(searchTokens(word.slice(from, to)))), word.slice(from, to)).toBe(true);
          }
        }
      }
    }
    expect(matchesTokens(kept, prefilterTokens(searchTokens('zlato')))).toBe(false);
  });
});
