import { describe, expect, it } from 'vitest';
import { newBorehole, newLayer, newSite, type Site } from '../../records/records';
import { groupLabel, shortSiteText, tabEntries, tabGroups, tabsRightOf } from './tabs';

function sites(): Site[] {
  const a = { ...newSite('Alfa'), id: 'A', code: '041', locality: 'Praha' };
  const b = { ...newSite('Beta'), id: 'B', code: '', locality: '' };
  a.boreholes = [{ ...newBorehole('A1'), id: 'A1' }, { ...newBorehole(''), id: 'A2' }];
  b.boreholes = [{ ...newBorehole('B1'), id: 'B1' }];
  // One layer without a description: one warning.
  a.boreholes[0].layers = [newLayer()];
  return [a, b];
}

function source(tabs: string[], list = sites()) {
  return {
    tabs,
    find(id: string) {
      for (const site of list) {
        const index = site.boreholes.findIndex((b) => b.id === id);
        if (index >= 0) return { site, borehole: site.boreholes[index], index };
      }
      return null;
    },
  };
}

describe('tab entries', () => {
  it('skips deleted boreholes, names empty ones "?" and counts warnings', () => {
    const entries = tabEntries(source(['A1', 'gone', 'A2', 'B1']));
    expect(entries.map((e) => [e.id, e.name, e.groupStart, e.warn])).toEqual([
      ['A1', 'A1', true, 1],
      ['A2', '?', false, 0],
      ['B1', 'B1', true, 0],
    ]);
  });

  it('interleaved sites A, B, A give three groups', () => {
    const entries = tabEntries(source(['A1', 'B1', 'A2']));
    expect(entries.map((e) => e.groupStart)).toEqual([true, true, true]);
    const groups = tabGroups(entries);
    expect(groups.map((g) => [g.site.id, g.items.map((i) => i.id)])).toEqual([
      ['A', ['A1']],
      ['B', ['B1']],
      ['A', ['A2']],
    ]);
  });

  it('adjacent tabs of one site form one group', () => {
    const groups = tabGroups(tabEntries(source(['A2', 'A1', 'B1'])));
    expect(groups.map((g) => g.items.length)).toEqual([2, 1]);
    expect(tabGroups([])).toEqual([]);
  });
});

describe('group labels', () => {
  it.each([
    [{ code: '', locality: 'Abcdefghijklmnopqrstuvwxyz', name: 'X' }, 'Abcdefghijklmno…'],
    [{ code: '', locality: 'Žluťoučký kůň pě', name: 'X' }, 'Žluťoučký kůň pě'],
    [{ code: '', locality: 'Žluťoučký kůň pěl', name: 'X' }, 'Žluťoučký kůň p…'],
    [{ code: '', locality: '', name: 'Monitoring' }, 'Monitoring'],
    [{ code: '2026-041', locality: 'Praha 9 – Libeň', name: 'X' }, '2026-041 · Praha 9 – Libeň'],
  ])('%j reads %j', (site, label) => {
    expect(groupLabel(site)).toBe(label);
    expect(shortSiteText(site).length).toBeLessThanOrEqual(16);
  });
});

describe('tabs to the right', () => {
  it.each([
    [['a', 'b', 'c'], 'a', ['b', 'c']],
    [['a', 'b', 'c'], 'c', []],
    [['a', 'b', 'c'], 'x', []],
  ])('of %j at %s', (tabs, id, right) => {
    expect(tabsRightOf(tabs, id)).toEqual(right);
  });
});
