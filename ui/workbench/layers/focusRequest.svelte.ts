// Where the keyboard goes after a layer operation. A new or split layer is
// entered by its base, with the text selected. After a delete the keyboard
// stays where it was, one layer on: on the list row of the layer that took
// the deleted one's place when the delete came from the list, in that
// layer's description otherwise (the "Smazat" button must not keep it, or
// Enter would delete the next layer), and on the first-layer button when
// none is left. The operations may come from the keyboard map while the
// editor is not yet mounted; the request waits for it.
import { deleteLayer } from './layerOps';
import type { Borehole } from '../../records/records';

export type LayerFocusTarget = 'base' | 'row' | 'description' | 'add';

export const layerFocus = $state<{ target: LayerFocusTarget | null }>({ target: null });

/** Asks the layer editor to focus the selected layer's base field once it shows that layer. */
export function focusLayerBase(): void {
  layerFocus.target = 'base';
}

/** Where the keyboard goes after a layer was deleted from the list (or elsewhere), with `remaining` layers left. */
export function focusAfterLayerDelete(fromList: boolean, remaining: number): LayerFocusTarget {
  if (remaining === 0) return 'add';
  return fromList ? 'row' : 'description';
}

/** Deletes the selected layer (after the question, if one is asked) and then leads the keyboard on. */
export async function deleteLayerAndFocus(borehole: Borehole, fromList: boolean): Promise<void> {
  if (await deleteLayer(borehole)) layerFocus.target = focusAfterLayerDelete(fromList, borehole.layers.length);
}
