import { describe, expect, it } from 'vitest';
import { formatNumberCs, isoToCsDate, parseCsDate, parseNumberCs } from './fields';

describe('formatNumberCs', () => {
  it.each([
    [2.5, '2,5'],
    [-0.75, '-0,75'],
    [12, '12'],
    [2.0, '2'],
    [-0, '0'],
    [1234.5, '1234,5'],
    // Written out in place, never in exponent form, which the field would refuse.
    [1e-7, '0,0000001'],
    [-2.5e-8, '-0,000000025'],
    [1.5e21, '1500000000000000000000'],
    [12345678901234567890123, '12345678901234568000000'],
    [Number.POSITIVE_INFINITY, ''],
    [0.1 + 0.2, '0,30000000000000004'],
    [null, ''],
    [undefined, ''],
    [Number.NaN, ''],
  ])('%s shows as "%s"', (value, text) => {
    expect(formatNumberCs(value)).toBe(text);
  });
});

describe('parseNumberCs', () => {
  it.each([
    ['2,75', 2.75],
    ['2.75', 2.75],
    ['1 234,5', 1234.5],
    ['1\u00a0234,5', 1234.5],
    ['1\u202f234,5', 1234.5],
    ['\t12\n', 12],
    [',5', 0.5],
    ['.5', 0.5],
    ['5,', 5],
    ['+3', 3],
    ['-0,5', -0.5],
    ['007', 7],
    ['0,1', 0.1],
  ])('"%s" reads as %s', (text, value) => {
    expect(parseNumberCs(text)).toBe(value);
  });

  it.each(['', '   ', '\u00a0', '\ufeff'])('blank text %j clears the value', (text) => {
    expect(parseNumberCs(text)).toBeNull();
  });

  it.each([
    '1,5,0',
    '1.234,5',
    '1e3',
    '\u22125',
    'abc',
    '12m',
    '+',
    '-',
    ',',
    '.',
    '--1',
    '+-1',
    '1..2',
    '0x10',
    'Infinity',
    '٣', // a digit of another script
    '9'.repeat(400),
  ])('"%s" does not convert', (text) => {
    expect(parseNumberCs(text)).toBeUndefined();
  });

  it.each([
    0, 2.5, -0.75, 1234.5, 0.000001, 1e20, 0.30000000000000004, 3.3000000000000003, -12,
    1e-7, -1.5e-10, 1.2345678901234568e22, 1.234e25, 5e-324, Number.MAX_VALUE, -Number.MAX_VALUE,
  ])(
    '%s survives a round trip through its text',
    (value) => {
      expect(parseNumberCs(formatNumberCs(value))).toBe(value);
    },
  );
});

describe('isoToCsDate', () => {
  it.each([
    ['2026-10-12', '12. 10. 2026'],
    ['2026-01-05', '5. 1. 2026'],
    ['2026-02-31', '31. 2. 2026'],
    ['2026-1-5', '2026-1-5'],
    ['12. 10. 2026', '12. 10. 2026'],
    ['', ''],
    [null, ''],
    [undefined, ''],
  ])('%j shows as %j', (iso, text) => {
    expect(isoToCsDate(iso)).toBe(text);
  });
});

describe('parseCsDate', () => {
  it.each([
    ['1.1.26', '2026-01-01'],
    ['5. 1. 26', '2026-01-05'],
    ['5. 1. 0026', '2026-01-05'],
    ['12. 10. 2026', '2026-10-12'],
    ['12.10.2026', '2026-10-12'],
    ['  12. 10. 2026\u00a0', '2026-10-12'],
    ['12.\u00a010.\t2026', '2026-10-12'],
    ['29. 2. 2024', '2024-02-29'],
    ['31. 12. 1999', '1999-12-31'],
    ['2026-1-5', '2026-01-05'],
    ['2026-10-12', '2026-10-12'],
    ['1. 1. 1850', '1850-01-01'],
    ['', ''],
    ['   ', ''],
  ])('%j stores %j', (text, iso) => {
    expect(parseCsDate(text)).toBe(iso);
  });

  it.each([
    '31. 4. 2026',
    '29. 2. 2026',
    '5. 1. 2026.',
    '5. 1.',
    '5 . 1. 2026',
    '5. 1 . 2026',
    '0. 1. 2026',
    '1. 13. 2026',
    '1. 0. 2026',
    '1. 1. 202',
    '1. 1. 2',
    '123. 1. 2026',
    '0026-01-05',
    '2026-13-01',
    '2026-02-30',
    '2026/01/05',
    '12-10-2026',
    'zítra',
  ])('%j is not a date', (text) => {
    expect(parseCsDate(text)).toBeUndefined();
  });

  it.each(['2026-10-12', '2024-02-29', '2000-01-01'])('%s survives a round trip through its text', (iso) => {
    expect(parseCsDate(isoToCsDate(iso))).toBe(iso);
  });
});
