// The folded search texts of boreholes, for the quick search. A borehole
// that was never opened is read from its data as loaded, which does not
// change while it stays closed: its texts are folded once and kept beside
// that data, so a key costs a few substring tests per borehole instead of
// folding every layer of the project again. A borehole open for editing is
// folded afresh each time.
import type { Borehole, Layer } from '../../records/records';
import { foldDiacritics } from './search';

export interface BoreholeTexts {
  /** Name and purpose, folded. */
  hole: string;
  /**
   * Every distinct searched value of the layers (description, stratigraphy,
   * classification), folded, one a line. A token holds no white space, so
   * it cannot run across two values: a layer can match only where each
   * token occurs in this text.
   */
  layers: string;
}

const kept = new WeakMap<Borehole, BoreholeTexts>();

/** The searched text of one layer, folded. */
export function layerText(layer: Pick<Layer, 'description' | 'stratigraphy' | 'classification'>): string {
  return foldDiacritics(`${layer.description} ${layer.stratigraphy} ${layer.classification}`);
}

function textsOf(b: Borehole): BoreholeTexts {
  const values = new Set<string>();
  for (const layer of b.layers) {
    values.add(layer.description);
    values.add(layer.stratigraphy);
    values.add(layer.classification);
  }
  return { hole: foldDiacritics(`${b.name} ${b.purpose}`), layers: foldDiacritics([...values].join('\n')) };
}

/**
 * The texts of a borehole's data. `unchanging` says that the data is as
 * loaded and stays so (the borehole is closed); only then are they kept.
 */
export function boreholeTexts(b: Borehole, unchanging: boolean): BoreholeTexts {
  if (!unchanging) return textsOf(b);
  let texts = kept.get(b);
  if (!texts) kept.set(b, (texts = textsOf(b)));
  return texts;
}
