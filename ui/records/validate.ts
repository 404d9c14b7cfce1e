// Warnings listed for a borehole before printing. They only inform: nothing
// is blocked by them.

import type { Borehole, Layer } from './records';
import { layerTop } from './records';

/**
 * A number as the warnings write it: the shortest text that reads back as the
 * same number, with a decimal point and never in exponent form. A missing
 * value is written as "?" (the checks themselves treat it as 0).
 */
export function warningNumber(n: number | null): string {
  if (n === null || n === undefined) return '?';
  const s = String(n);
  if (!/e/i.test(s)) return s;
  return expandExponent(s);
}

// 1e-7 -> 0.0000001, 1.5e21 -> 1500000000000000000000
function expandExponent(s: string): string {
  const m = /^(-?)(\d+)(?:\.(\d+))?e([+-]\d+)$/i.exec(s);
  if (!m) return s;
  const [, sign, int, frac = '', expText] = m;
  const exp = Number(expText);
  const digits = int + frac;
  const point = int.length + exp;
  let out: string;
  if (point <= 0) out = '0.' + '0'.repeat(-point) + digits;
  else if (point >= digits.length) out = digits + '0'.repeat(point - digits.length);
  else out = digits.slice(0, point) + '.' + digits.slice(point);
  return sign + out;
}

const v = (n: number | null): number => n ?? 0;

const blankDescription = (layer: Layer): boolean => layer.description.trim() === '';

/**
 * Warning texts for a borehole, in a fixed order: layers, samples, core runs.
 * `isBlank` tells whether a layer's description is missing (a caller may
 * remember the answer per layer).
 */
export function validateBorehole(b: Borehole, isBlank: (layer: Layer) => boolean = blankDescription): string[] {
  return [...layerWarnings(b.layers, 0, b.layers.length, isBlank), ...recordWarnings(b)];
}

/** The warnings of the layers from index `from` up to (not including) `to`. */
export function layerWarnings(
  layers: readonly Layer[],
  from: number,
  to: number,
  isBlank: (layer: Layer) => boolean = blankDescription,
): string[] {
  const warnings: string[] = [];
  for (let i = from; i < Math.min(to, layers.length); i++) {
    const layer = layers[i];
    const n = i + 1;
    const top = layerTop(layers, i);
    if (!(v(layer.to) > v(top))) {
      warnings.push(`Vrstva ${n}: báze ${warningNumber(layer.to)} m musí být hlouběji než strop ${warningNumber(top)} m.`);
    }
    if (isBlank(layer)) warnings.push(`Vrstva ${n}: chybí popis.`);
  }
  return warnings;
}

/** The warnings of the samples and core runs (after the layers' in validateBorehole). */
export function recordWarnings(b: Borehole): string[] {
  const warnings: string[] = [];
  const layers = b.layers;
  const last = layers.length > 0 ? v(layers[layers.length - 1].to) : 0;

  for (const s of b.samples) {
    const label = s.label === '' ? '?' : s.label;
    if (v(s.to) < v(s.from)) warnings.push(`Vzorek ${label}: hloubka „do“ je mělčí než „od“.`);
    if (v(s.to) > last) warnings.push(`Vzorek ${label} sahá pod poslední vrstvu (${warningNumber(last)} m).`);
  }

  for (const c of b.coreRuns) {
    const span = `${warningNumber(c.from)}–${warningNumber(c.to)}`;
    if (v(c.to) <= v(c.from)) warnings.push(`Jádrový návrt ${span} m má nulovou délku.`);
    const rec = v(c.recovery);
    if (rec < 0 || rec > 100) warnings.push(`Jádrový návrt ${span} m: výnos musí být 0–100 %.`);
  }
  return warnings;
}
