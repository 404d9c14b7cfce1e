// Czech text forms of numbers and dates as typed into and shown by the
// workbench fields: a decimal comma, and dates as "12. 10. 2026".

import { decimalText } from '../../sheet/numbers';

// Every white-space character a user can paste or type, including the
// no-break and typographic spaces that office programs put into numbers.
const WHITE = '\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';
const ALL_WHITE = new RegExp(`[${WHITE}]`, 'g');
const EDGE_WHITE = new RegExp(`^[${WHITE}]+|[${WHITE}]+$`, 'g');

const DECIMAL = /^[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)$/;
const ISO_DATE = /^([0-9]{4})-([0-9]{2})-([0-9]{2})$/;
const CS_DATE = new RegExp(`^([0-9]{1,2})\\.[${WHITE}]*([0-9]{1,2})\\.[${WHITE}]*([0-9]{2}|[0-9]{4})$`);
const LOOSE_ISO = /^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$/;

const EXPONENT_FORM = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/;

/**
 * Number to the text of a number field; empty for a missing value. The
 * digits are the shortest that read back as the same number, always written
 * out in place (1e-7 as 0,0000001, 1.5e21 as 1500000000000000000000): a
 * field shows only text it accepts, and it accepts no exponent.
 */
export function formatNumberCs(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return '';
  // String(-0) is already "0"; the shortest round-trip text otherwise.
  const text = String(value);
  const m = EXPONENT_FORM.exec(text);
  if (!m) return text.replace('.', ',');
  const [, sign, lead, rest = '', exponentText] = m;
  const digits = lead + rest;
  const exponent = Number(exponentText);
  if (exponent < 0) return `${sign}0,${'0'.repeat(-exponent - 1)}${digits}`;
  const whole = exponent + 1;
  if (digits.length <= whole) return sign + digits.padEnd(whole, '0');
  return `${sign}${digits.slice(0, whole)},${digits.slice(whole)}`;
}

/**
 * Typed text to a number: null for empty text (the value is cleared),
 * undefined when the text is not a number.
 */
export function parseNumberCs(text: string): number | null | undefined {
  const compact = text.replace(ALL_WHITE, '').replace(',', '.');
  if (compact === '') return null;
  if (!DECIMAL.test(compact)) return undefined;
  const value = Number(compact);
  // A digit string too long for a double would become Infinity, which JSON
  // cannot carry: treat it as text that does not convert.
  return Number.isFinite(value) ? value : undefined;
}

/** Stored ISO date to "d. m. yyyy"; any other text comes back unchanged. */
export function isoToCsDate(text: string | null | undefined): string {
  if (text === null || text === undefined) return '';
  const m = ISO_DATE.exec(text);
  if (!m) return text;
  return `${Number(m[3])}. ${Number(m[2])}. ${m[1]}`;
}

/**
 * Typed date to ISO text: empty text clears, undefined when the text is not
 * a date of the calendar.
 */
export function parseCsDate(text: string): string | undefined {
  const trimmed = text.replace(EDGE_WHITE, '');
  if (trimmed === '') return '';
  let year: number;
  let month: number;
  let day: number;
  const cs = CS_DATE.exec(trimmed);
  if (cs) {
    day = Number(cs[1]);
    month = Number(cs[2]);
    year = Number(cs[3]);
    if (year < 100) year += 2000;
  } else {
    const iso = LOOSE_ISO.exec(trimmed);
    if (!iso) return undefined;
    year = Number(iso[1]);
    month = Number(iso[2]);
    day = Number(iso[3]);
    if (year < 100) return undefined;
  }
  if (!calendarDateExists(year, month, day)) return undefined;
  return `${year}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

function calendarDateExists(year: number, month: number, day: number): boolean {
  const date = new Date(0);
  // setUTCFullYear keeps years below 100 as they are (Date.UTC would not).
  date.setUTCFullYear(year, month - 1, day);
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

/** A depth with two decimals and a decimal comma; "—" when it is missing. */
export function depthText(value: number | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return '—';
  return decimalText(value, 2).replace('.', ',');
}
