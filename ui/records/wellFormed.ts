// Text that storage can take. A JavaScript string may hold a lone UTF-16
// surrogate (from a JSON escape in a file, a broken paste, a script); such a
// string has no UTF-8 form, so the host refuses every message that carries
// it. Lone surrogates become U+FFFD wherever text enters the store.

/** The text with every lone surrogate replaced by U+FFFD; the same string when it has none. */
export function wellFormed(text: string): string {
  return text.isWellFormed() ? text : text.toWellFormed();
}

/**
 * Makes every string value of plain data well-formed, in place, and returns
 * the value. Arrays and plain objects are walked; keys are taken as they are
 * (records have fixed ones).
 */
export function wellFormedDeep<T>(value: T): T {
  if (typeof value !== 'object' || value === null) return value;
  const record = value as Record<string | number, unknown>;
  for (const key of Array.isArray(value) ? value.keys() : Object.keys(record)) {
    const v = record[key];
    if (typeof v === 'string') {
      if (!v.isWellFormed()) record[key] = v.toWellFormed();
    } else if (typeof v === 'object' && v !== null) wellFormedDeep(v);
  }
  return value;
}

/** A run of surrogate escapes in JSON text, not itself escaped (an even run of backslashes before it). */
const SURROGATE_ESCAPES = /(?<!\\)((?:\\\\)*)((?:\\u[dD][89a-fA-F][0-9a-fA-F]{2})+)/g;

/**
 * JSON text whose strings are all well-formed. JSON.stringify writes a lone
 * surrogate as an escape (\ud800), which strict UTF-8 readers refuse; such an
 * escape becomes \ufffd, while an escaped pair stays. An escaped backslash
 * before the letters ("\\ud800") is literal text and stays.
 */
export function wellFormedJson(text: string): string {
  if (!text.includes('\\ud') && !text.includes('\\uD')) return text;
  return text.replace(SURROGATE_ESCAPES, (_all, backslashes: string, run: string) => {
    const units = run.split('\\u').slice(1).map((hex) => parseInt(hex, 16));
    const clean = String.fromCharCode(...units).toWellFormed();
    let out = backslashes;
    for (let i = 0; i < clean.length; i++) out += `\\u${clean.charCodeAt(i).toString(16).padStart(4, '0')}`;
    return out;
  });
}
