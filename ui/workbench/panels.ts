// What the workbench shows for each inspector panel: the inspector title,
// the width and the rail icon.
import type { Borehole } from '../records/records';
import type { PanelId } from '../state/store.svelte';

export interface PanelLook {
  title: string;
  /** Inspector width in px. */
  width: number;
  /** Path data of the 20 × 20 rail icon. */
  icon: string;
  /** The record count shown on the rail, for the seven data panels. */
  count?: (b: Borehole) => number;
}

export const panelLooks: Record<PanelId, PanelLook> = {
  layers: { title: 'Vrstvy', width: 400, icon: 'M4 2h12v16H4zM4 7h12M4 11h12', count: (b) => b.layers.length },
  samples: { title: 'Vzorky', width: 560, icon: 'M7 3h6v14H7z', count: (b) => b.samples.length },
  water: { title: 'Podzemní voda', width: 560, icon: 'M5 6h10l-5 7zM3 15h14', count: (b) => b.water.length },
  tests: { title: 'Polní zkoušky (SPT)', width: 560, icon: 'M4 3l3 5 3 2 6 7', count: (b) => b.tests.length },
  core: { title: 'Jádrové návrty', width: 560, icon: 'M4 4h9M4 10h12M4 16h7', count: (b) => b.coreRuns.length },
  well: { title: 'Vystrojení vrtu', width: 560, icon: 'M8 2v16M12 2v16M8 11h4M8 14h4', count: (b) => b.well.length },
  remarks: { title: 'Poznámky k hloubkám', width: 560, icon: 'M3 4h14v9H8l-4 3v-3H3z', count: (b) => b.remarks.length },
  header: { title: 'Hlavička vrtu', width: 400, icon: 'M3 3h14v14H3zM3 8h14M8 8v9' },
  output: { title: 'Vzhled profilu', width: 400, icon: 'M5 2h7l3 3v13H5zM8 9h5M8 12h5M8 15h3' },
};

/** The text of the print page rule for the options' paper and orientation. */
export function pageRule(o: { paper: string; orientation: string }): string {
  return `@page { size: ${o.paper} ${o.orientation}; margin: 0; }`;
}
