import { describe, expect, test } from 'vitest';
import { decimalText, plainNumber, sheetNumber } from './numbers';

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
    // Halves round up on the digits as typed, whatever the binary value.
    [21.575, 'cs', 2, '21,58'],
    [1.005, 'cs', 2, '1,01'],
    [1041278.605, 'cs', 2, '1041278,61'],
    [0.125, 'en', 2, '0.13'],
    [-1.005, 'cs', 2, '-1,01'],
    [2.45, 'cs', 1, '2,5'],
    [9.995, 'cs', 2, '10,00'],
    [215.75 / 10, 'cs', 2, '21,58'],
    [213.45 - 0.005, 'cs', 2, '213,45'],
    [1.015 - 0.01, 'cs', 2, '1,01'],
  ] as const)('%s in %s with %s decimals is %s', (value, lang, decimals, expected) => {
    expect(sheetNumber(value, lang, decimals)).toBe(expected);
  });

  test.each([
    [0.000001234, 5, '0.00000'],
    [0.000005, 5, '0.00001'],
    [999.5, 0, '1000'],
    [1e21, 1, '1000000000000000000000.0'],
    [12.3456789, 4, '12.3457'],
    [-0.004, 2, '0.00'],
    [Infinity, 2, 'Infinity'],
  ] as const)('%s with %s decimals reads %s', (value, decimals, expected) => {
    expect(decimalText(value, decimals)).toBe(expected);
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
