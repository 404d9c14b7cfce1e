// The folded search texts of boreholes, for the quick search. A borehole
// that was never opened is read from its data as loaded, which does not
// change while it stays closed: its texts are folded once and kept beside
// that data, so a key costs a few substring tests per borehole instead of
// folding every layer of the project again. A borehole open for editing is
// folded afresh each time.
import type { Borehole, Layer } from '../../records/records';
import { foldDiacritics } from './search';

const keptHoles = new WeakMap<Borehole, string>();
const keptLayers = new WeakMap<Borehole, string>();

/** The searched text of one layer, folded. */
export function layerText(layer: Pick<Layer, 'description' | 'stratigraphy' | 'classification'>): string {
  return foldDiacritics(`${layer.description} ${layer.stratigraphy} ${layer.classification}`);
}

const holeTextOf = (b: Borehole): string => foldDiacritics(`${b.name} ${b.purpose}`);

/**
 * Every distinct searched value of the layers (description, stratigraphy,
 * classification), folded, one a line. A token holds no white space, so it
 * cannot run across two values: a layer can match only where each token
 * occurs in this text.
 */
function layersTextOf(b: Borehole): string {
  const values = new Set<string>();
  for (const layer of b.layers) {
    values.add(layer.description);
    values.add(layer.stratigraphy);
    values.add(layer.classification);
  }
  return foldDiacritics([...values].join('\n'));
}

function kept(map: WeakMap<Borehole, string>, b: Borehole, unchanging: boolean, make: (b: Borehole) => string): string {
  if (!unchanging) return make(b);
  let text = map.get(b);
  if (text === undefined) map.set(b, (text = make(b)));
  return text;
}

/**
 * A borehole's name and purpose, folded. `unchanging` says that the data is
 * as loaded and stays so (the borehole is closed); only then is it kept.
 */
export const holeText = (b: Borehole, unchanging: boolean): string => kept(keptHoles, b, unchanging, holeTextOf);

/** The folded text of a borehole's layers (see layersTextOf); kept as holeText is. */
export const layersText = (b: Borehole, unchanging: boolean): string => kept(keptLayers, b, unchanging, layersTextOf);

/** True once the texts of this closed borehole are kept. */
export const textsKept = (b: Borehole): boolean => keptLayers.has(b) && keptHoles.has(b);
