// The two output actions of the frame: printing the sheets and exporting them
// as one SVG file.
import type { Borehole, Site } from '../records/records';
import type { Store } from '../state/store.svelte';
import { sheetFileStem } from '../state/output/svgExport';

/** What a print of a borehole's sheets is named by: the proposed file name (no extension) and the document's title. */
export interface PrintJob {
  name: string;
  title: string;
}

export function printJob(site: Pick<Site, 'code' | 'name'>, borehole: Pick<Borehole, 'name'>): PrintJob {
  const place = site.name.trim() || site.code.trim();
  const name = borehole.name.trim();
  return { name: sheetFileStem(site, borehole), title: place ? `${name} – ${place}` : name };
}

/**
 * Starts a save pass and opens the print dialog without waiting for it: the
 * paper shows the data in memory, and a pass that waits for a busy file (or
 * fails) must not hold the print. Before the start-up load has finished the
 * request is ignored: a save pass then would write the default settings over
 * the stored ones, and there is no sheet to print yet. A pass that fails
 * shows its error in the top bar and the status bar.
 */
export function printAfterSave(s: Pick<Store, 'ready' | 'flush'>, print: () => void): Promise<void> {
  if (!s.ready) return Promise.resolve();
  void s.flush();
  print();
  return Promise.resolve();
}
