// @vitest-environment jsdom
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { newBorehole, newLayer, newSite, type Site } from '../../records/records';
import { store } from '../../state/store.svelte';
import SiteOverview from './SiteOverview.svelte';

vi.mock('../../state/storage/storage', () => ({ isWebDemo: true, storage: null }));

let instance: Record<string, unknown> | null = null;

afterEach(() => {
  if (instance) void unmount(instance);
  instance = null;
  store.tabs = [];
  store.active = null;
});

/** One site whose borehole J-1 has a layer without a description, as a load gives it. */
function loadSite(): void {
  const site = newSite('Obchvat');
  const b = newBorehole('J-1');
  b.layers = [{ ...newLayer(), to: 2.5, description: '' }];
  site.boreholes = [b];
  const parsed: Site[] = JSON.parse(JSON.stringify([site]));
  store.sites = JSON.parse(JSON.stringify(parsed));
  store.rememberSaved(store.sites, parsed);
  store.startSiteId = store.sites[0].id;
}

function showOverview(): HTMLElement {
  if (instance) void unmount(instance);
  instance = mount(SiteOverview, { target: document.body });
  flushSync();
  return document.querySelector('.hole')!;
}

describe('borehole cards', () => {
  it('show a borehole never opened from its loaded data, and an opened one as edited', () => {
    loadSite();
    let card = showOverview();
    expect(card.querySelector('.warnchip')?.textContent).toBe('⚠ 1');
    expect(card.querySelector('.depth')?.textContent).toBe('2,50 m');

    // Opened and edited, as in the workbench: the card follows the edits.
    const b = store.sites[0].boreholes[0];
    store.open(b.id);
    b.layers[0].description = 'jíl';
    b.layers[0].to = 4;
    card = showOverview();
    expect(card.querySelector('.warnchip')).toBeNull();
    expect(card.querySelector('.depth')?.textContent).toBe('4,00 m');
  });
});

describe('site list', () => {
  it('draws the rows in view and a few beyond, and the others as they are scrolled to', () => {
    const sites = Array.from({ length: 100 }, (_, i) => ({ ...newSite(`Lokalita ${i + 1}`), code: `Z-${i + 1}` }));
    store.sites = sites;
    store.startSiteId = null;
    showOverview();
    const wrap = document.querySelector<HTMLElement>('.tablewrap')!;
    const codes = () => [...document.querySelectorAll('tbody tr .code')].map((b) => b.textContent);
    // The test's page has no height: only the rows beyond the view's edge.
    expect(codes()).toEqual(Array.from({ length: 10 }, (_, i) => `Z-${i + 1}`));
    expect(document.querySelector('.count')?.textContent).toContain('100 z 100 lokalit');

    wrap.scrollTop = 50 * 32;
    wrap.dispatchEvent(new Event('scroll'));
    flushSync();
    expect(codes()).toEqual(Array.from({ length: 20 }, (_, i) => `Z-${i + 41}`));
    const body = document.querySelector<HTMLElement>('tbody')!;
    expect([body.style.paddingTop, body.style.paddingBottom]).toEqual([`${40 * 32}px`, `${40 * 32}px`]);
  });
});
