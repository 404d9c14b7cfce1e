import { describe, expect, it } from 'vitest';
import { foldDiacritics, formatDepth, matchesTokens, searchTokens, siteSearchText } from './search';

describe('foldDiacritics', () => {
  it.each([
    ['Štěrk', 'sterk'],
    ['Libeň', 'liben'],
    ['ŽLUŤOUČKÝ KŮŇ', 'zlutoucky kun'],
    ['Bečva', 'becva'],
    // No decomposition: only the case changes.
    ['Łódź', 'łodz'],
    ['ß', 'ß'],
    // Precomposed and decomposed input fold alike.
    ['e\u0301', 'e'],
    ['', ''],
    ['J-1 · 052', 'j-1 · 052'],
  ])('%j folds to %j', (text, folded) => {
    expect(foldDiacritics(text)).toBe(folded);
  });
});

describe('formatDepth', () => {
  it.each([
    [2.5, '2,50'],
    [0, '0,00'],
    [12.4, '12,40'],
    [1.005, '1,01'], // rounded on the digits as typed, not on the binary value just below
    [1.235, '1,24'],
    [-0.5, '-0,50'],
    [1234.567, '1234,57'],
  ])('%d gives %s', (value, text) => {
    expect(formatDepth(value)).toBe(text);
  });
});

describe('tokens', () => {
  it.each([
    ['', []],
    ['   ', []],
    ['  Bečva   J ', ['becva', 'j']],
    ['Štěrk\tšedý', ['sterk', 'sedy']],
  ])('%j splits into %j', (query, tokens) => {
    expect(searchTokens(query)).toEqual(tokens);
  });

  it('needs every token somewhere in the text, in any order', () => {
    const text = siteSearchText({ code: 'J-7', name: 'Most', locality: 'Bečva', client: 'Povodí' });
    expect(matchesTokens(text, searchTokens('becva  j'))).toBe(true);
    expect(matchesTokens(text, searchTokens('j becva'))).toBe(true);
    expect(matchesTokens(text, searchTokens('becva morava'))).toBe(false);
    expect(matchesTokens(text, [])).toBe(true);
  });
});
