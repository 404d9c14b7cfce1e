// Pure parts of the output options panel: the remaining width hint, column
// moves and the lists of choices.
import { paperSize } from '../../sheet/geometry';
import { isBuiltInTemplateName, type ColumnSetting, type OutputOptions } from '../../sheet/options';

/** Page width minus both margins minus every column that is on, the description excluded; in whole mm. */
export function remainingWidth(o: Pick<OutputOptions, 'paper' | 'orientation' | 'margin' | 'columns'>): number {
  let used = 0;
  for (const c of o.columns) if (c.on && c.id !== 'description') used += c.width;
  return Math.round(paperSize(o).w - 2 * o.margin - used);
}

export function remainingWidthHint(n: number): string {
  const low = n < 30 ? ' – málo, ostatní sloupce se zúží' : '';
  return `Zaškrtněte, co se zobrazí, šířky v mm, pořadí šipkami. Na popis zbývá ${n} mm${low}.`;
}

/** The list with the column at `i` swapped with its neighbour in `direction`; null when there is none. */
export function movedColumns(columns: readonly ColumnSetting[], i: number, direction: -1 | 1): ColumnSetting[] | null {
  const j = i + direction;
  if (i < 0 || i >= columns.length || j < 0 || j >= columns.length) return null;
  const list = [...columns];
  [list[i], list[j]] = [list[j], list[i]];
  return list;
}

/** Why the current options cannot be saved under the typed name, or empty text when they can. */
export function templateNameRefusal(name: string): string {
  return isBuiltInTemplateName(name) ? 'Tento název má vestavěná šablona, zvolte jiný.' : '';
}

export interface Entry<T> {
  label: string;
  value: T;
}

export const paperEntries: Entry<string>[] = [
  { label: 'A4', value: 'A4' },
  { label: 'A3', value: 'A3' },
];

export const orientationEntries: Entry<string>[] = [
  { label: 'Na výšku', value: 'portrait' },
  { label: 'Na šířku', value: 'landscape' },
];

export const scaleEntries: Entry<number>[] = [
  { label: 'Vše na jeden list', value: 0 },
  ...[20, 25, 50, 100, 200, 250, 500, 1000].map((n) => ({ label: `1 : ${n}`, value: n })),
];

export const langEntries: Entry<string>[] = [
  { label: 'Čeština', value: 'cs' },
  { label: 'Angličtina', value: 'en' },
];

export const colorEntries: Entry<string>[] = [
  { label: 'Barevně', value: 'color' },
  { label: 'Černobíle', value: 'bw' },
];

export const fontFamilyEntries: Entry<string>[] = [
  { label: 'Bezpatkové (Arial)', value: 'sans' },
  { label: 'Zúžené', value: 'condensed' },
  { label: 'Patkové', value: 'serif' },
];

export const fontSizeEntries: Entry<number>[] = [
  { label: '6 pt', value: 2.1 },
  { label: '7 pt', value: 2.5 },
  { label: '8 pt', value: 2.8 },
  { label: '9 pt', value: 3.2 },
  { label: '10 pt', value: 3.5 },
];

export const depthTickEntries: Entry<number>[] = [
  { label: 'Automaticky', value: 0 },
  ...[0.1, 0.2, 0.5, 1, 2, 5].map((step) => ({ label: `po ${String(step).replace('.', ',')} m`, value: step })),
];

export const boundaryEntries: Entry<string>[] = [
  { label: 'Přes celý profil', value: 'full' },
  { label: 'Jen ve sloupcích vrstev', value: 'graphic' },
  { label: 'Žádné', value: 'none' },
];

export const legendEntries: Entry<string>[] = [
  { label: 'Na každém listu', value: 'page' },
  { label: 'Jen na posledním listu', value: 'last' },
  { label: 'Žádné', value: 'none' },
];

export const columnTooltips: Record<string, string> = {
  depth: 'Hloubková stupnice',
  elevation: 'Nadmořská výška u každé značky (potřebuje kótu terénu)',
  layerBase: 'Hloubka báze každé vrstvy',
  lithology: 'Grafický profil: barva + šrafa podle horniny',
  classification: 'Třída zeminy / horniny, např. F6 CL, R4',
  description: 'Popis vrstev – zabere zbývající šířku',
  consistency: 'Konzistence / ulehlost',
  weathering: 'Stupeň zvětrání W1–W5',
  stratigraphy: 'Stratigrafie, sloučená přes stejné vrstvy',
  samples: 'Značky a označení vzorků',
  water: 'Podzemní voda: naražená ▽ a ustálená ▼',
  tests: 'Graf SPT (hodnota N)',
  core: 'Výnos jádra s RQD uvnitř',
  well: 'Pažnice, filtr, obsyp, těsnění',
  remarks: 'Poznámky k hloubkám',
};
