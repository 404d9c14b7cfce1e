import { describe, expect, test } from 'vitest';
import { plainNumber, sheetNumber } from './numbers';

describe('sheet number text', () => {
  test.each([
    [5.4, 'cs', 2, '5,40'],
    [5.4, 'en', 2, '5.40'],
    [213.45 - 15, 'cs', 2, '198,45'],
    [0.5, 'cs', 1, '0,5'],
    [2, 'cs', 0, '2'],
    [1041278.6, 'cs', 2, '1041278,60'],
    [-0.001, 'cs', 2, '0,00'],
    [-3.456, 'en', 2, '-3.46'],
    [null, 'cs', 2, '0,00'],
  ] as const)('%s in %s with %s decimals is %s', (value, lang, decimals, expected) => {
    expect(sheetNumber(value, lang, decimals)).toBe(expected);
  });

  test.each([
    [50, '50'],
    [22.5, '22.5'],
    [0, '0'],
    [-0, '0'],
    [null, '0'],
  ] as const)('plain number %s is %s', (value, expected) => {
    expect(plainNumber(value)).toBe(expected);
  });
});
