// The two output actions of the frame: printing the sheets and exporting them
// as one SVG file.
import type { Store } from '../state/store.svelte';

/**
 * Saves, then opens the web view's print dialog. Before the start-up load has
 * finished the request is ignored: a save pass then would write the default
 * settings over the stored ones, and there is no sheet to print yet.
 * A save pass that fails does not stop the printing; its error shows in the
 * top bar and the status bar.
 */
export async function printAfterSave(s: Pick<Store, 'ready' | 'flush'>, print: () => void): Promise<void> {
  if (!s.ready) return;
  await s.flush();
  print();
}
