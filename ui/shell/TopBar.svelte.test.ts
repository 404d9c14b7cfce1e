// @vitest-environment jsdom
import { fireEvent, screen } from '@testing-library/dom';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { newBorehole, newSite } from '../records/records';
import { store } from '../state/store.svelte';
import { mountInBody, unmountAll } from '../testing/mount';
import TopBar from './TopBar.svelte';

const flags = vi.hoisted(() => ({ demo: false }));
vi.mock('../state/storage/storage', () => ({
  get isWebDemo() {
    return flags.demo;
  },
  storage: null,
}));

function show(demo: boolean): void {
  flags.demo = demo;
  mountInBody(TopBar, { onprint: () => {}, onexport: () => {} });
}

beforeEach(() => {
  const site = { ...newSite('Most'), id: 'S', code: '' };
  site.boreholes = [{ ...newBorehole('J-1'), id: 'h1' }];
  Object.assign(store, {
    sites: [site],
    tabs: ['h1'],
    active: 'h1',
    zoom: 1,
    helpMenu: false,
    save: { status: 'saved', at: '10:00', error: '' },
  });
});

afterEach(unmountAll);

const badge = () => screen.queryByText('Chyba ukládání do databáze');

describe('top bar', () => {
  it('shows the save-error badge with the error as its tooltip until a pass succeeds', () => {
    show(false);
    expect(badge()).toBeNull();
    store.save = { status: 'error', at: '10:00', error: 'database is locked' };
    flushSync();
    expect(badge()?.getAttribute('title')).toBe('database is locked');
    store.save = { status: 'saved', at: '10:01', error: '' };
    flushSync();
    expect(badge()).toBeNull();
  });

  it.each([
    [false, null],
    [true, 'Data se ukládají jen do tohoto prohlížeče (IndexedDB).'],
  ])('in the browser demonstration (%s) the browser badge reads %j', (demo, tooltip) => {
    show(demo);
    const link = screen.queryByText('stáhnout aplikaci');
    expect(link?.closest('[title]')?.getAttribute('title') ?? null).toBe(tooltip);
  });

  it.each([
    [1, 'Oddálit', '90 %'],
    [0.4, 'Oddálit', '40 %'],
    [2.4, 'Přiblížit', '250 %'],
    [2.5, 'Přiblížit', '250 %'],
  ])('from zoom %d, %s shows %s', (zoom, button, text) => {
    store.zoom = zoom;
    show(false);
    fireEvent.click(screen.getByRole('button', { name: button }));
    flushSync();
    expect(screen.getByTitle('Velikost 100 % (Ctrl+0)').textContent).toBe(text);
  });
});
