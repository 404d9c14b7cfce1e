// The warnings of a borehole as every view shows them (the workbench, its
// tab, the overview): computed once per change and shared, not once per view.
//
// A keystroke must not cost a pass over every layer of a long borehole. A
// derived value is re-checked against all it read whenever one of those
// values changes, so the layers' warnings are split into runs of a few dozen
// layers, each a derived value of its own, and each layer's blankness is one
// too: typing into a description re-checks that layer's run, and the list is
// computed again only when a warning can have changed.

import type { Borehole, Layer } from '../records/records';
import { layerWarnings, recordWarnings } from '../records/validate';

/** Layers per run: a keystroke re-checks one run and one entry per run. */
const RUN = 32;

class LayerBlankness {
  readonly blank: boolean;
  constructor(layer: Layer) {
    this.blank = $derived(layer.description.trim() === '');
  }
}

class LayerRunWarnings {
  readonly list: string[];
  constructor(borehole: Borehole, from: number) {
    this.list = $derived(layerWarnings(borehole.layers, from, from + RUN, isBlank));
  }
}

class BoreholeWarnings {
  readonly list: string[];
  constructor(borehole: Borehole) {
    this.list = $derived.by(() => {
      const out: string[] = [];
      for (let from = 0; from < borehole.layers.length; from += RUN) out.push(...runWarnings(borehole, from));
      out.push(...recordWarnings(borehole));
      return out;
    });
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
const runs = new WeakMap<Borehole, LayerRunWarnings[]>();
const warnings = new WeakMap<Borehole, BoreholeWarnings>();

function isBlank(layer: Layer): boolean {
  let b = blankness.get(layer);
  if (!b) blankness.set(layer, (b = detached(() => new LayerBlankness(layer))));
  return b.blank;
}

function runWarnings(borehole: Borehole, from: number): string[] {
  let list = runs.get(borehole);
  if (!list) runs.set(borehole, (list = []));
  const i = from / RUN;
  return (list[i] ??= detached(() => new LayerRunWarnings(borehole, from))).list;
}

/** The borehole's warning texts (see validateBorehole), kept up to date with the records. */
export function boreholeWarnings(borehole: Borehole): string[] {
  let w = warnings.get(borehole);
  if (!w) warnings.set(borehole, (w = detached(() => new BoreholeWarnings(borehole))));
  return w.list;
}
