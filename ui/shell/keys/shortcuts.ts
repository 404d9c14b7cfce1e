// The reference list of the shortcut dialog and its search. The list only
// describes the keys; the keyboard map handles them.
import { foldDiacritics } from '../palette/search';

export interface ShortcutItem {
  keys: readonly string[];
  label: string;
}

export interface ShortcutGroup {
  title: string;
  items: readonly ShortcutItem[];
}

const item = (label: string, ...keys: string[]): ShortcutItem => ({ keys, label });

export const shortcutTable: readonly ShortcutGroup[] = [
  {
    title: 'Navigace',
    items: [
      item('Rychlé hledání', 'Ctrl', 'K'),
      item('Přepnout lokalitu', 'Ctrl', 'L'),
      item('Přehled lokalit', 'Ctrl', 'Shift', 'L'),
      item('Klávesové zkratky', 'Ctrl', '/'),
      item('Klávesové zkratky', 'F1'),
      item('Zavřít dialog / hledání', 'Esc'),
    ],
  },
  {
    title: 'Záložky vrtů',
    items: [
      item('Zavřít záložku', 'Ctrl', 'W'),
      item('Další záložka (Shift = předchozí)', 'Ctrl', 'Tab'),
      item('Na záložku 1–9', 'Ctrl', '1…9'),
      item('Znovu otevřít zavřenou', 'Ctrl', 'Shift', 'T'),
      item('Zavřít záložku myší', 'prostřední tlačítko'),
      item('Nový vrt v lokalitě', 'Ctrl', 'N'),
    ],
  },
  {
    title: 'Vrstvy a data',
    items: [
      item('Předchozí / další vrstva', 'Alt', '↑', '↓'),
      item('Nová vrstva pod', 'Ctrl', 'Enter'),
      item('Rozdělit vrstvu', 'Ctrl', 'D'),
      item('Smazat vrstvu', 'Ctrl', 'Del'),
      item('Další pole', 'Tab'),
    ],
  },
  {
    title: 'Druh dat (levý panel)',
    items: [
      item('Vrstvy · Vzorky · Voda', 'Alt', '1', '2', '3'),
      item('SPT · Jádro · Výstroj', 'Alt', '4', '5', '6'),
      item('Poznámky · Hlavička · Vzhled', 'Alt', '7', '8', '9'),
    ],
  },
  {
    title: 'Profil',
    items: [
      item('Přiblížit / oddálit', 'Ctrl', '+', '\u2212'),
      item('Velikost 100 %', 'Ctrl', '0'),
      item('Vybrat vrstvu', 'klik do profilu'),
    ],
  },
  {
    title: 'Výstup',
    items: [item('Tisk / PDF', 'Ctrl', 'P'), item('Export SVG', 'Ctrl', 'E')],
  },
];

/**
 * The groups with the items whose label and key caps contain the whole query
 * as one substring, ignoring accents and case; groups left empty are dropped.
 */
export function filterShortcuts(query: string, table: readonly ShortcutGroup[] = shortcutTable): ShortcutGroup[] {
  const q = foldDiacritics(query.trim());
  if (q === '') return table.map((g) => ({ title: g.title, items: [...g.items] }));
  return table
    .map((g) => ({
      title: g.title,
      items: g.items.filter((i) => foldDiacritics(`${i.label} ${i.keys.join(' ')}`).includes(q)),
    }))
    .filter((g) => g.items.length > 0);
}
