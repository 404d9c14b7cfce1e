// @vitest-environment jsdom
import { fireEvent, screen, within } from '@testing-library/dom';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { newBorehole, newSite } from '../../records/records';
import { store } from '../../state/store.svelte';
import { mountInBody, unmountAll } from '../../testing/mount';
import TabBar from './TabBar.svelte';

vi.mock('../../state/storage/storage', () => ({ isWebDemo: true, storage: null }));

beforeEach(() => {
  const a = { ...newSite('Alfa'), id: 'A', code: '041' };
  a.boreholes = [{ ...newBorehole('J-1'), id: 'a1' }, { ...newBorehole(''), id: 'a2' }];
  const b = { ...newSite('Beta'), id: 'B', code: '' };
  b.boreholes = [{ ...newBorehole('HV-1'), id: 'b1' }];
  Object.assign(store, { sites: [a, b], tabs: ['a1', 'gone', 'a2', 'b1'], active: 'a1', lastClosed: null, closedLast: false });
  mountInBody(TabBar, {});
});

afterEach(unmountAll);

const titles = () => [...document.querySelectorAll('.tab .title')].map((t) => t.textContent!.trim());
const contextMenu = (name: string) => {
  fireEvent.contextMenu(screen.getByTitle(new RegExp(`^${name.replace('?', '\\?')} –`)), { clientX: 40, clientY: 50 });
  flushSync();
  return screen.queryByRole('menu', { name: `Záložka ${name}` });
};
const click = (el: Element) => {
  fireEvent.click(el);
  flushSync();
};

describe('tab bar', () => {
  it('leaves out a deleted borehole, counts the rest and names an unnamed one "?"', () => {
    expect(titles()).toEqual(['J-1', '?', 'HV-1']);
    expect(screen.getByTitle('? – Alfa')).toBeTruthy();
    click(screen.getByRole('button', { name: '3 otevřené ▾' }));
    const list = screen.getByRole('menu', { name: 'Otevřené vrty' });
    expect([...list.querySelectorAll('.heading')].map((h) => h.textContent)).toEqual(['041 · Alfa', 'Beta']);
    expect(within(list).getByRole('menuitem', { name: '?' })).toBeTruthy();
  });

  it.each([
    ['J-1', /^Zavřít ostatní$/, ['a1']],
    ['J-1', /^Zavřít záložky vpravo$/, ['a1']],
    ['HV-1', /^Zavřít záložky vpravo$/, ['a1', 'gone', 'a2', 'b1']],
    ['?', /^Zavřít vše z lokality 041$/, ['gone', 'b1']],
    ['HV-1', /^Zavřít vše z lokality Beta$/, ['a1', 'gone', 'a2']],
    ['?', /^Zavřít\s*Ctrl W$/, ['a1', 'gone', 'b1']],
  ])('on %s, %s leaves the tabs %j and closes the menu', (tab, item, tabs) => {
    const menu = contextMenu(tab)!;
    click(within(menu).getByRole('menuitem', { name: item }));
    expect(store.tabs).toEqual(tabs);
    expect(screen.queryByRole('menu', { name: `Záložka ${tab}` })).toBeNull();
  });

  it('the context menu disappears with its borehole, and a right click on the layer under it only closes it', () => {
    expect(contextMenu('HV-1')).toBeTruthy();
    fireEvent.contextMenu(screen.getByRole('button', { name: 'Zavřít nabídku' }));
    flushSync();
    expect(screen.queryByRole('menu')).toBeNull();
    expect(contextMenu('HV-1')).toBeTruthy();
    store.sites[1].boreholes = [];
    flushSync();
    expect(screen.queryByRole('menu', { name: 'Záložka HV-1' })).toBeNull();
    expect(titles()).toEqual(['J-1', '?']);
  });

  it('a menu whose tab was closed by a key does not come back when the tab is reopened', () => {
    expect(contextMenu('HV-1')).toBeTruthy();
    store.close('b1');
    flushSync();
    expect(screen.queryByRole('menu')).toBeNull();
    store.reopen();
    flushSync();
    expect(titles()).toEqual(['J-1', '?', 'HV-1']);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Zavřít nabídku' })).toBeNull();
  });

  it('reopening is offered only after a tab was closed', () => {
    const reopen = () => within(contextMenu('J-1')!).getByRole('menuitem', { name: /Znovu otevřít zavřenou/ }) as HTMLButtonElement;
    expect(reopen().disabled).toBe(true);
    click(screen.getByRole('button', { name: 'Zavřít nabídku' }));
    click(screen.getByRole('button', { name: 'Zavřít vrt HV-1' }));
    expect(reopen().disabled).toBe(false);
    click(reopen());
    expect(store.tabs).toEqual(['a1', 'gone', 'a2', 'b1']);
  });
});
