// Runs the actions of the keyboard map against the store and the layer
// operations. Kept apart from the matching so each side is tested on its own.
import { panelList, type Store } from '../../state/store.svelte';
import { deleteLayerAndFocus, focusLayerBase } from '../../workbench/layers/focusRequest.svelte';
import { insertLayerBelow, selectedLayerIndex, selectLayer, splitLayer } from '../../workbench/layers/layerOps';
import { focusFieldWhenShown } from '../focus/returnFocus.svelte';
import { stepZoom, type KeyAction } from './keymap';

export interface OutputActions {
  print: () => void | Promise<void>;
  exportSvg: () => void;
}

type KeyStore = Pick<
  Store,
  | 'tabs'
  | 'active'
  | 'current'
  | 'zoom'
  | 'panel'
  | 'palette'
  | 'shortcuts'
  | 'about'
  | 'helpMenu'
  | 'openPalette'
  | 'closeMany'
  | 'reopen'
  | 'cycle'
  | 'close'
  | 'open'
  | 'addBorehole'
>;

export function runKeyAction(action: KeyAction, s: KeyStore, out: OutputActions): void {
  const current = s.current;
  switch (action.kind) {
    case 'closeOverlays':
      s.palette = false;
      s.shortcuts = false;
      s.about = false;
      s.helpMenu = false;
      return;
    case 'toggleShortcuts':
      s.shortcuts = !s.shortcuts;
      return;
    case 'palette':
      s.openPalette();
      return;
    case 'paletteSite':
      s.openPalette(current ? current.site.code || current.site.name : '');
      return;
    case 'overview':
      s.closeMany([...s.tabs]);
      return;
    case 'reopen':
      s.reopen();
      return;
    case 'print':
      void out.print();
      return;
    case 'cycle':
      s.cycle(action.step);
      return;
    case 'tab':
      if (s.tabs.length > 0) s.active = s.tabs[Math.min(action.position, s.tabs.length) - 1];
      return;
    case 'closeTab':
      if (s.active !== null) s.close(s.active);
      return;
  }
  if (!current) return;
  const borehole = current.borehole;
  switch (action.kind) {
    case 'newBorehole': {
      const added = s.addBorehole(current.site);
      s.open(added.id);
      s.panel = 'header';
      // The user goes on by naming it.
      focusFieldWhenShown(added.id, 'name');
      return;
    }
    case 'exportSvg':
      out.exportSvg();
      return;
    case 'zoomIn':
      s.zoom = stepZoom(s.zoom, 1);
      return;
    case 'zoomOut':
      s.zoom = stepZoom(s.zoom, -1);
      return;
    case 'zoomReset':
      s.zoom = 1;
      return;
    case 'panel':
      s.panel = panelList[action.position - 1].id;
      return;
    case 'layerStep':
      selectLayer(borehole, selectedLayerIndex(borehole) + action.step);
      s.panel = 'layers';
      return;
    case 'insertLayer':
      insertLayerBelow(borehole);
      focusLayerBase();
      return;
    case 'splitLayer':
      splitLayer(borehole);
      focusLayerBase();
      return;
    case 'deleteLayer':
      // From the layer list the keyboard stays in the list, one layer on.
      void deleteLayerAndFocus(borehole, !!document.activeElement?.closest?.('[role="listbox"]'));
      return;
  }
}
