// Number texts of the log sheet. Measured values carry a fixed number of
// decimals; a Czech sheet writes them with a decimal comma.

/** The value rounded to `decimals` places in fixed-point form, comma for "cs". */
export function sheetNumber(value: number | null | undefined, lang: string, decimals = 2): string {
  const v = typeof value === 'number' && Number.isFinite(value) ? value : 0;
  let text = v.toFixed(decimals);
  // A small negative value rounds to "-0.00", which reads as a different number.
  if (/^-0(\.0*)?$/.test(text)) text = text.slice(1);
  return lang === 'cs' ? text.replace('.', ',') : text;
}

/** Blow counts and percentages: the plain number, with a decimal point when it has decimals. */
export function plainNumber(value: number | null | undefined): string {
  const v = typeof value === 'number' && Number.isFinite(value) ? value : 0;
  return String(Object.is(v, -0) ? 0 : v);
}
