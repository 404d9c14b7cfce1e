// The warnings of a borehole as every view shows them (the workbench, its
// tab, the overview): computed once per change and shared, not once per view.
//
// A keystroke in a description changes whether it is blank at most at its
// first or last character. Each layer's blankness is a derived value of its
// own, so a keystroke re-checks that one layer and the list is computed
// again only when a warning can have changed, not over every layer per key.

import type { Borehole, Layer } from '../records/records';
import { validateBorehole } from '../records/validate';

class LayerBlankness {
  readonly blank: boolean;
  constructor(layer: Layer) {
    this.blank = $derived(layer.description.trim() === '');
  }
}

class BoreholeWarnings {
  readonly list: string[];
  constructor(borehole: Borehole) {
    this.list = $derived(validateBorehole(borehole, isBlank));
  }
}

/**
 * Makes a derived-holding object in an effect root of its own. These are
 * first asked for while another derived value is being computed (the tab
 * bar's, the workbench's), and a derived made there would never hear of a
 * change; in a root of their own they live as long as their record.
 */
function detached<T extends object>(make: () => T): T {
  let made: T | undefined;
  $effect.root(() => {
    made = make();
  });
  // Outside a browser (server rendering, plain tests) roots do not run.
  return made ?? make();
}

const blankness = new WeakMap<Layer, LayerBlankness>();
const warnings = new WeakMap<Borehole, BoreholeWarnings>();

function isBlank(layer: Layer): boolean {
  let b = blankness.get(layer);
  if (!b) blankness.set(layer, (b = detached(() => new LayerBlankness(layer))));
  return b.blank;
}

/** The borehole's warning texts (see validateBorehole), kept up to date with the records. */
export function boreholeWarnings(borehole: Borehole): string[] {
  let w = warnings.get(borehole);
  if (!w) warnings.set(borehole, (w = detached(() => new BoreholeWarnings(borehole))));
  return w.list;
}
