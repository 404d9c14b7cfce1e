// Mounts the sheets view on reactive props for the browser checks and the
// redraw benchmark; not part of the program.

import { flushSync, mount, unmount } from 'svelte';
import type { Borehole, Site } from '../../records/records';
import type { OutputOptions } from '../options';
import LogSheets from '../view/LogSheets.svelte';
import { finishSheetDrawing } from '../view/redraw';

export interface SheetsProps {
  borehole: Borehole;
  site: Site;
  options: OutputOptions;
  zoom: number;
  selectedLayerId: string | null;
  onselectlayer?: (id: string) => void;
  container: HTMLElement | null;
}

export interface MountedSheets {
  props: SheetsProps;
  /** Applies pending changes to the DOM now, the drawing of every page included. */
  flush: () => void;
  destroy: () => void;
}

export function mountSheets(target: HTMLElement, initial: Omit<SheetsProps, 'container'>): MountedSheets {
  const props = $state<SheetsProps>({ ...initial, container: null });
  const app = mount(LogSheets, { target, props });
  const flush = () => {
    flushSync();
    finishSheetDrawing();
  };
  flush();
  return { props, flush, destroy: () => unmount(app) };
}
