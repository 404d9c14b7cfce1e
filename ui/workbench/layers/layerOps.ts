// Selection of a layer and the layer operations. A layer stores only its base;
// its top is the previous base, so every operation here keeps the bases in
// order: inserting and splitting make a new base between two, moving content
// swaps everything but the bases, and deleting lets the next layer start at
// the previous base.
import { layerTop, newId, newLayer, round2, type Borehole, type Layer } from '../../records/records';
import { store } from '../../state/store.svelte';

/** The selected layer's index, limited to the borehole's layers; 0 without layers. */
export function selectedLayerIndex(borehole: Borehole): number {
  const count = borehole.layers.length;
  if (count === 0) return 0;
  const stored = store.selectedLayer[borehole.id] ?? 0;
  return Math.min(Math.max(stored, 0), count - 1);
}

/** Selects the layer at `index`, limited to the borehole's layers. */
export function selectLayer(borehole: Borehole, index: number): void {
  const count = borehole.layers.length;
  if (count === 0) return;
  const limited = Math.min(Math.max(index, 0), count - 1);
  // A new map, so that every view reading the selection updates.
  store.selectedLayer = { ...store.selectedLayer, [borehole.id]: limited };
}

/** Inserts a layer below the selected one (or the first layer), selects it and shows the layer editor. */
export function insertLayerBelow(borehole: Borehole): void {
  const layers = borehole.layers;
  const s = layers.length > 0 ? selectedLayerIndex(borehole) : -1;
  const selected: Layer | undefined = layers[s];
  const next: Layer | undefined = layers[s + 1];
  const layer = newLayer(selected);
  if (selected && next && selected.to !== null && next.to !== null) {
    layer.to = round2((selected.to + next.to) / 2);
  }
  const list = [...layers];
  list.splice(s + 1, 0, layer);
  borehole.layers = list;
  selectLayer(borehole, s + 1);
  store.panel = 'layers';
}

/** Splits the selected layer at half its thickness; the new upper half goes in above. */
export function splitLayer(borehole: Borehole): void {
  const layers = borehole.layers;
  if (layers.length === 0) return;
  const s = selectedLayerIndex(borehole);
  const layer = layers[s];
  const base = layer.to;
  const top = layerTop(layers, s) ?? 0;
  if (base === null || base - top < 0.02) return;
  const upper: Layer = { ...layer, id: newId(), to: round2((top + base) / 2) };
  const list = [...layers];
  list.splice(s, 0, upper);
  borehole.layers = list;
  selectLayer(borehole, s + 1);
}

/** The question asked before a described layer is deleted. */
export function deleteQuestion(index: number, description: string): string {
  const start = Array.from(description).slice(0, 40).join('');
  return `Smazat vrstvu ${index + 1} („${start}…“)?`;
}

/**
 * Deletes the selected layer; a layer with a description is deleted only after
 * the user confirms. Settles once the answer has come and the layer is gone,
 * with whether it was deleted.
 */
export async function deleteLayer(borehole: Borehole): Promise<boolean> {
  if (borehole.layers.length === 0) return false;
  const s = selectedLayerIndex(borehole);
  const layer = borehole.layers[s];
  const id = layer.id;
  if (layer.description.trim() !== '') {
    // The desktop's confirm answers asynchronously; the browser's at once.
    const ok = await window.confirm(deleteQuestion(s, layer.description));
    if (!ok) return false;
  }
  // The list may have changed while the question was open: delete the layer
  // that was asked about, wherever it is now.
  if (!borehole.layers.some((l) => l.id === id)) return false;
  const list = borehole.layers.filter((l) => l.id !== id);
  borehole.layers = list;
  if (list.length > 0) selectLayer(borehole, Math.min(s, list.length - 1));
  return true;
}

/** Swaps the selected layer's content with its neighbour above (-1) or below (+1); the bases stay. */
export function moveLayerContent(borehole: Borehole, direction: -1 | 1): void {
  const layers = borehole.layers;
  if (layers.length === 0) return;
  const s = selectedLayerIndex(borehole);
  const r = s + direction;
  if (r < 0 || r >= layers.length) return;
  const here = layers[s];
  const there = layers[r];
  const list = [...layers];
  list[s] = { ...there, to: here.to };
  list[r] = { ...here, to: there.to };
  borehole.layers = list;
  selectLayer(borehole, r);
}

/** Characters of a description the layers list shows: its one line ends in an ellipsis long before. */
const LIST_TEXT_LENGTH = 200;

/**
 * The head of a description for the layers list. The list shows one line,
 * so laying out the rest of a long text (a pasted 20,000-character word)
 * on every keystroke would only cost time; a character outside the basic
 * plane is never cut in half.
 */
export function listText(description: string | null | undefined): string {
  const text = description ?? '';
  if (text.length <= LIST_TEXT_LENGTH) return text;
  const end = /[\ud800-\udbff]/.test(text[LIST_TEXT_LENGTH - 1]) ? LIST_TEXT_LENGTH - 1 : LIST_TEXT_LENGTH;
  return text.slice(0, end) + '…';
}
