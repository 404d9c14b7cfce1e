// Where the keyboard goes after a layer operation: a new or split layer is
// entered by its base, so the layer editor puts the focus there, with the
// text selected, once the layer is shown. The operations may come from the
// keyboard map while the editor is not yet mounted; the request waits for it.

export const layerFocus = $state({ base: false });

/** Asks the layer editor to focus the selected layer's base field once it shows that layer. */
export function focusLayerBase(): void {
  layerFocus.base = true;
}
