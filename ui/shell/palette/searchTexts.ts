// The folded texts of boreholes, for the quick search. A borehole that was
// never opened is read from its data as loaded, which does not change while
// it stays closed: its name and purpose are folded once and kept beside that
// data (its layer values are kept apart, see layerValues). A borehole open
// for editing is folded afresh each time.
import type { Borehole, Layer } from '../../records/records';
import { foldDiacritics } from './search';

const keptHoles = new WeakMap<Borehole, string>();

/** The searched text of one layer, folded. */
export function layerText(layer: Pick<Layer, 'description' | 'stratigraphy' | 'classification'>): string {
  return foldDiacritics(`${layer.description} ${layer.stratigraphy} ${layer.classification}`);
}

/**
 * A borehole's name and purpose, folded. `unchanging` says that the data is
 * as loaded and stays so (the borehole is closed); only then is it kept.
 */
export function holeText(b: Borehole, unchanging: boolean): string {
  if (!unchanging) return foldDiacritics(`${b.name} ${b.purpose}`);
  let text = keptHoles.get(b);
  if (text === undefined) keptHoles.set(b, (text = foldDiacritics(`${b.name} ${b.purpose}`)));
  return text;
}
