// The longest sheet a borehole may take is a fixed number of pages; a depth
// that would need more is refused where it is typed, rather than drawn up to
// that cap on every key. The sheet's own geometry decides: the same layout
// and pagination that the sheet view draws from.
import { boreholeDepth, type Borehole } from '../../records/records';
import { layoutLog, MAX_PAGES } from '../../sheet/geometry';
import { collectLegendItems } from '../../sheet/lithology/lithology';
import type { OutputOptions } from '../../sheet/options';

const LISTS = ['layers', 'samples', 'water', 'tests', 'coreRuns', 'well', 'remarks'] as const;

/** Whether the whole depth of the borehole fits on the sheet within the page cap. */
export function sheetFits(borehole: Borehole, options: OutputOptions): boolean {
  const layout = layoutLog(borehole, options, collectLegendItems(borehole, options).length);
  const pages = layout.pages;
  if (pages.length < MAX_PAGES) return true;
  const last = pages[pages.length - 1];
  // With the legend after the log, the page that carries it ends the sheet.
  return last.to >= layout.total - 1e-9 && (options.legend !== 'last' || last.legend);
}

/** A copy of the borehole in which the field `key` of `record` (one of its records) holds `value`. */
export function withRecordValue(borehole: Borehole, record: object, key: string, value: unknown): Borehole {
  const copy = { ...borehole };
  for (const name of LISTS) {
    const list = borehole[name] as object[];
    const i = list.indexOf(record);
    if (i >= 0) {
      const changed = [...list];
      changed[i] = { ...record, [key]: value };
      (copy as Record<string, unknown>)[name] = changed;
    }
  }
  return copy;
}

/**
 * Whether `value` may go into the field `key` of `record`: anything that
 * leaves the borehole no deeper than it is, and a greater depth only while
 * the sheet still fits within the page cap.
 */
export function depthFits(borehole: Borehole, record: object, key: string, value: number | null, options: OutputOptions): boolean {
  if (value === null) return true;
  const changed = withRecordValue(borehole, record, key, value);
  if (boreholeDepth(changed) <= boreholeDepth(borehole)) return true;
  return sheetFits(changed, options);
}
