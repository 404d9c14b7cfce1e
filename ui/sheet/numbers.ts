// Number texts of the log sheet. Measured values carry a fixed number of
// decimals; a Czech sheet writes them with a decimal comma.

/** Significant digits a double keeps exactly: any decimal typed with up to this many survives the round trip. */
const SIGNIFICANT = 15;

/**
 * The value with exactly `decimals` decimals (0 to 20), rounded half away
 * from zero on its decimal digits rather than on its binary value: 21.575 is
 * stored as 21.57499999…, yet it was typed as 21.575 and reads "21.58". The
 * digits are those of the value at 15 significant digits, which also drops
 * the noise of sums such as 213.45 − 15. A result of zero has no sign.
 */
export function decimalText(value: number, decimals: number): string {
  const d = Math.max(0, Math.min(20, Math.trunc(decimals) || 0));
  if (!Number.isFinite(value)) return value.toFixed(d);
  const [mantissa, exponent] = Math.abs(value).toPrecision(SIGNIFICANT).split('e');
  const [intPart, fracPart = ''] = mantissa.split('.');
  let digits = intPart + fracPart;
  // Position of the decimal point within `digits`.
  let point = intPart.length + (exponent ? Number(exponent) : 0);
  if (point < 0) {
    digits = '0'.repeat(-point) + digits;
    point = 0;
  }
  const keep = point + d;
  if (digits.length < keep) digits += '0'.repeat(keep - digits.length);
  const roundUp = digits.length > keep && digits.charCodeAt(keep) >= 53; // '5'
  digits = digits.slice(0, keep);
  if (roundUp) {
    const carried = increment(digits);
    if (carried.length > digits.length) point++;
    digits = carried;
  }
  const whole = digits.slice(0, point).replace(/^0+(?=\d)/, '') || '0';
  const fraction = digits.slice(point);
  const text = fraction ? `${whole}.${fraction}` : whole;
  return value < 0 && /[1-9]/.test(digits) ? `-${text}` : text;
}

/** A string of decimal digits plus one, growing by a digit when it carries out. */
function increment(digits: string): string {
  const out = digits.split('');
  for (let i = out.length - 1; i >= 0; i--) {
    if (out[i] === '9') {
      out[i] = '0';
    } else {
      out[i] = String.fromCharCode(out[i].charCodeAt(0) + 1);
      return out.join('');
    }
  }
  return '1' + out.join('');
}

/** The value rounded to `decimals` places in fixed-point form, comma for "cs". */
export function sheetNumber(value: number | null | undefined, lang: string, decimals = 2): string {
  const v = typeof value === 'number' && Number.isFinite(value) ? value : 0;
  const text = decimalText(v, decimals);
  return lang === 'cs' ? text.replace('.', ',') : text;
}

/** Blow counts and percentages: the plain number, with a decimal point when it has decimals. */
export function plainNumber(value: number | null | undefined): string {
  const v = typeof value === 'number' && Number.isFinite(value) ? value : 0;
  return String(Object.is(v, -0) ? 0 : v);
}
