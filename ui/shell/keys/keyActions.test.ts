// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { newBorehole, newLayer, newSite, type Site } from '../../records/records';
import { fakeStorage } from '../../state/storage/fakeStorage';
import { store as pageStore, Store } from '../../state/store.svelte';
import { runKeyAction } from './keyActions';
import type { KeyAction } from './keymap';

vi.mock('../../state/storage/storage', () => ({ storage: null, isWebDemo: true }));

function storeWith(tabs: string[], active: string | null): Store {
  const s = new Store(fakeStorage(), { start: false });
  const a: Site = { ...newSite('Alfa'), id: 'A', code: '' };
  a.boreholes = ['a1', 'a2'].map((id) => ({ ...newBorehole(id.toUpperCase()), id }));
  const b: Site = { ...newSite('Beta'), id: 'B', code: '2026-033' };
  b.boreholes = [{ ...newBorehole('B1'), id: 'b1' }];
  s.sites = [a, b];
  s.tabs = tabs;
  s.active = active;
  return s;
}

const out = { print: vi.fn(), exportSvg: vi.fn() };
const run = (s: Store, action: KeyAction) => runKeyAction(action, s, out);

describe('key actions', () => {
  it.each([
    [['a1', 'a2'], 3, 'a2'],
    [['a1', 'a2', 'b1'], 1, 'a1'],
    [['a1', 'a2', 'b1'], 9, 'b1'],
    [[], 2, null],
  ])('Ctrl+n on tabs %j with n = %d activates %s', (tabs, position, active) => {
    const s = storeWith(tabs, tabs[0] ?? null);
    s.active = tabs.length ? tabs[tabs.length - 1] : null;
    run(s, { kind: 'tab', position });
    expect(s.active).toBe(active);
  });

  it.each([
    ['a1', 'Alfa'],
    ['b1', '2026-033'],
    [null, ''],
  ])('Ctrl+L with %s active searches %j', (active, query) => {
    const s = storeWith(active ? [active] : [], active);
    s.helpMenu = true;
    run(s, { kind: 'paletteSite' });
    expect([s.palette, s.paletteQuery, s.helpMenu]).toEqual([true, query, false]);
  });

  it('Escape closes the four overlays at once', () => {
    const s = storeWith([], null);
    Object.assign(s, { palette: true, shortcuts: true, about: true, helpMenu: true });
    run(s, { kind: 'closeOverlays' });
    expect([s.palette, s.shortcuts, s.about, s.helpMenu]).toEqual([false, false, false, false]);
  });

  it('Ctrl+N appends "J-3" to the current site, opens it after the site\'s tabs and shows the header', () => {
    const s = storeWith(['a1', 'b1'], 'a1');
    run(s, { kind: 'newBorehole' });
    expect(s.sites[0].boreholes.map((b) => b.name)).toEqual(['A1', 'A2', 'J-3']);
    const id = s.sites[0].boreholes[2].id;
    expect([s.tabs, s.active, s.panel]).toEqual([['a1', id, 'b1'], id, 'header']);
  });

  it('Alt+n shows the n-th panel; Alt+arrows move the selection within the layers', () => {
    const s = storeWith(['a1'], 'a1');
    run(s, { kind: 'panel', position: 9 });
    expect(s.panel).toBe('output');
    run(s, { kind: 'layerStep', step: -1 });
    expect(s.panel).toBe('layers');
  });

  it.each([
    // [steps, selected layer after each]: the selection stops at both ends.
    [[-1], [0]],
    [[1, 1, 1, -1], [1, 2, 2, 1]],
  ])('Alt+arrows %j on three layers select %j and show the layer editor', (steps, expected) => {
    const s = storeWith(['a1'], 'a1');
    s.sites[0].boreholes[0].layers = [1, 2, 3].map((to) => ({ ...newLayer(), to }));
    const seen: number[] = [];
    for (const step of steps) {
      s.panel = 'samples';
      run(s, { kind: 'layerStep', step: step as 1 | -1 });
      expect(s.panel).toBe('layers');
      // The layer operations keep the selection in the page's store.
      seen.push(pageStore.selectedLayer.a1);
    }
    expect(seen).toEqual(expected);
  });

  it('borehole actions need an open borehole; output actions are handed on', () => {
    const s = storeWith([], null);
    run(s, { kind: 'zoomIn' });
    run(s, { kind: 'exportSvg' });
    expect([s.zoom, out.exportSvg.mock.calls.length]).toEqual([1, 0]);
    run(s, { kind: 'print' });
    expect(out.print).toHaveBeenCalledTimes(1);
    s.tabs = ['a1'];
    s.active = 'a1';
    run(s, { kind: 'exportSvg' });
    run(s, { kind: 'zoomIn' });
    expect([s.zoom, out.exportSvg.mock.calls.length]).toEqual([1.1, 1]);
  });
});
