// The records that lie inside one layer, as the layer editor lists them.
import type { Borehole } from '../../records/records';
import { depthText } from '../fields/fields';

export interface IntervalEntry {
  text: string;
  depth: string;
}

const sampleTypeText: Record<string, string> = {
  disturbed: 'porušený',
  undisturbed: 'neporušený',
  core: 'jádro',
  water: 'voda',
};

/**
 * Samples starting, water levels and tests lying between the top and the base
 * (both included); empty when the base is missing. A missing top counts as 0.
 */
export function intervalEntries(borehole: Borehole, top: number | null, base: number | null): IntervalEntry[] {
  if (base === null) return [];
  const t = top ?? 0;
  const inside = (v: number | null): v is number => v !== null && t <= v && v <= base;
  const entries: IntervalEntry[] = [];
  for (const s of borehole.samples) {
    if (!inside(s.from)) continue;
    // An unknown type is shown as stored rather than hidden.
    const type = sampleTypeText[s.type] ?? s.type;
    entries.push({ text: `Vzorek ${s.label || '?'} · ${type}`, depth: `${depthText(s.from)}–${depthText(s.to)}` });
  }
  for (const w of borehole.water) {
    if (!inside(w.depth)) continue;
    entries.push({ text: w.kind === 'standing' ? 'HPV ustálená ▼' : 'HPV naražená ▽', depth: depthText(w.depth) });
  }
  for (const test of borehole.tests) {
    if (!inside(test.depth)) continue;
    const value = test.value === null ? '—' : String(test.value);
    entries.push({ text: `${test.kind || 'SPT'} N = ${value}`, depth: depthText(test.depth) });
  }
  return entries;
}

/** Distinct non-empty stratigraphy texts in order of first appearance. */
export function stratigraphySuggestions(borehole: Borehole): string[] {
  return [...new Set(borehole.layers.map((l) => l.stratigraphy).filter((s) => s !== ''))];
}
