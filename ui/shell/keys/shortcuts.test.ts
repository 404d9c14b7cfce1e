import { describe, expect, it } from 'vitest';
import { filterShortcuts, shortcutTable } from './shortcuts';

const labels = (q: string) => filterShortcuts(q).flatMap((g) => g.items.map((i) => i.label));

describe('shortcut search', () => {
  it.each([
    ['ctrl shift', ['Přehled lokalit', 'Znovu otevřít zavřenou']],
    ['zalozku', ['Zavřít záložku', 'Na záložku 1–9', 'Zavřít záložku myší']],
    ['zavrit dialog', ['Zavřít dialog / hledání']],
    ['dialog zavrit', []],
    ['KLÁVESOVÉ', ['Klávesové zkratky', 'Klávesové zkratky']],
    ['f1', ['Klávesové zkratky']],
  ])('%j keeps %j', (q, expected) => {
    expect(labels(q)).toEqual(expected);
  });

  it('a blank query keeps the whole table; no match leaves no group', () => {
    expect(filterShortcuts('   ')).toEqual(shortcutTable.map((g) => ({ title: g.title, items: [...g.items] })));
    expect(filterShortcuts('xyz')).toEqual([]);
  });

  it('keeps both shortcut-dialog rows in Navigace and the exact key caps', () => {
    const nav = filterShortcuts('Klávesové zkratky');
    expect(nav.map((g) => g.title)).toEqual(['Navigace']);
    expect(nav[0].items.map((i) => i.keys)).toEqual([['Ctrl', '/'], ['F1']]);
    const all = shortcutTable.flatMap((g) => g.items);
    expect(all.find((i) => i.label === 'Přiblížit / oddálit')?.keys).toEqual(['Ctrl', '+', '\u2212']);
    expect(all.find((i) => i.label === 'Na záložku 1–9')?.keys).toEqual(['Ctrl', '1\u20269']);
    expect(all).toHaveLength(25);
  });
});
