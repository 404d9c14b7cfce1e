// @vitest-environment jsdom
import { fireEvent, screen, within } from '@testing-library/dom';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { builtInTemplates, defaultOptions } from '../../sheet/options';
import { store } from '../../state/store.svelte';
import OutputOptionsPanel from './OutputOptionsPanel.svelte';
import { mountInBody, unmountAll } from '../../testing/mount';

vi.mock('../../state/storage/storage', () => ({ storage: null, isWebDemo: true }));

const text = (el: Element | null | undefined) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
const sections = () => Array.from(document.querySelectorAll<HTMLButtonElement>('button.section'));
const section = (title: string) => sections().find((b) => text(b).endsWith(title))!;

function click(el: Element) {
  fireEvent.click(el);
  flushSync();
}

function typeInto(input: HTMLElement, value: string) {
  fireEvent.focus(input);
  (input as HTMLInputElement).value = value;
  fireEvent.input(input);
  flushSync();
}

function choose(select: HTMLElement, label: string) {
  const s = select as HTMLSelectElement;
  s.selectedIndex = Array.from(s.options).findIndex((o) => o.text === label);
  fireEvent.change(s);
  flushSync();
}

function openSection(title: string) {
  if (section(title).getAttribute('aria-expanded') !== 'true') click(section(title));
}

/** The row of the columns list whose tick box is labelled with `title`. */
function columnRow(title: string): HTMLElement {
  return screen.getByLabelText(title, { selector: 'input[type=checkbox]' }).closest('.column') as HTMLElement;
}

beforeEach(() => {
  store.options = builtInTemplates()[0].options;
  store.templates = [];
});

afterEach(unmountAll);

describe('OutputOptionsPanel', () => {
  it('opens with the template and page sections open and the others closed', () => {
    mountInBody(OutputOptionsPanel, {});
    expect(document.querySelector('.options')).toBeTruthy();
    expect(sections().map(text)).toEqual([
      '▾ Šablona',
      '▾ Stránka a měřítko',
      '▸ Sloupce',
      '▸ Rozpiska',
      '▸ Hloubky a vrstvy',
      '▸ Grafy',
      '▸ Vysvětlivky a zápatí',
    ]);
    click(section('Šablona'));
    expect(text(section('Šablona'))).toBe('▸ Šablona');
    expect(screen.queryByText('Šablona je uložená sada všech nastavení níže.')).toBeNull();
    expect(text(section('Stránka a měřítko'))).toBe('▾ Stránka a měřítko');
  });

  it('stores choices with their kinds and shows no entry for an unknown value', () => {
    mountInBody(OutputOptionsPanel, {});
    const scale = screen.getByLabelText('Svislé měřítko') as HTMLSelectElement;
    expect(Array.from(scale.options).map((o) => o.text)).toEqual([
      'Vše na jeden list', '1 : 20', '1 : 25', '1 : 50', '1 : 100', '1 : 200', '1 : 250', '1 : 500', '1 : 1000',
    ]);
    expect(scale.selectedIndex).toBe(4);
    choose(scale, 'Vše na jeden list');
    expect(store.options.scale).toBe(0);
    choose(screen.getByLabelText('Velikost písma'), '9 pt');
    expect(store.options.fontSize).toBe(3.2);
    choose(screen.getByLabelText('Papír'), 'A3');
    choose(screen.getByLabelText('Orientace'), 'Na šířku');
    expect([store.options.paper, store.options.orientation]).toEqual(['A3', 'landscape']);
    store.options.scale = 2000;
    flushSync();
    expect(scale.selectedIndex).toBe(-1);
    expect(store.options.scale).toBe(2000);
  });

  it.each<[string, string, string, [string, unknown][]]>([
    ['Stránka a měřítko', 'Papír', 'paper', [['A4', 'A4'], ['A3', 'A3']]],
    ['Stránka a měřítko', 'Orientace', 'orientation', [['Na výšku', 'portrait'], ['Na šířku', 'landscape']]],
    ['Stránka a měřítko', 'Jazyk profilu', 'lang', [['Čeština', 'cs'], ['Angličtina', 'en']]],
    ['Stránka a měřítko', 'Barvy', 'colorMode', [['Barevně', 'color'], ['Černobíle', 'bw']]],
    ['Stránka a měřítko', 'Písmo', 'fontFamily', [['Bezpatkové (Arial)', 'sans'], ['Zúžené', 'condensed'], ['Patkové', 'serif']]],
    ['Stránka a měřítko', 'Velikost písma', 'fontSize', [['6 pt', 2.1], ['7 pt', 2.5], ['8 pt', 2.8], ['9 pt', 3.2], ['10 pt', 3.5]]],
    ['Stránka a měřítko', 'Svislé měřítko', 'scale', [
      ['Vše na jeden list', 0], ['1 : 20', 20], ['1 : 25', 25], ['1 : 50', 50], ['1 : 100', 100],
      ['1 : 200', 200], ['1 : 250', 250], ['1 : 500', 500], ['1 : 1000', 1000],
    ]],
    ['Hloubky a vrstvy', 'Hloubkové značky', 'depthTicks', [
      ['Automaticky', 0], ['po 0,1 m', 0.1], ['po 0,2 m', 0.2], ['po 0,5 m', 0.5], ['po 1 m', 1], ['po 2 m', 2], ['po 5 m', 5],
    ]],
    ['Hloubky a vrstvy', 'Hranice vrstev', 'boundaryLines', [
      ['Přes celý profil', 'full'], ['Jen ve sloupcích vrstev', 'graphic'], ['Žádné', 'none'],
    ]],
    ['Vysvětlivky a zápatí', 'Vysvětlivky', 'legend', [
      ['Na každém listu', 'page'], ['Jen na posledním listu', 'last'], ['Žádné', 'none'],
    ]],
  ])('in %s the choice %s offers its entries and stores each value of %s with its kind', (sectionTitle, label, key, entries) => {
    mountInBody(OutputOptionsPanel, {});
    openSection(sectionTitle);
    const select = screen.getByLabelText(label) as HTMLSelectElement;
    expect(Array.from(select.options).map((o) => o.text)).toEqual(entries.map(([shown]) => shown));
    for (const [shown, value] of entries) {
      choose(select, shown);
      expect((store.options as unknown as Record<string, unknown>)[key]).toBe(value);
      expect(select.options[select.selectedIndex].text).toBe(shown);
    }
  });

  it.each<[string, string, (o: typeof store.options) => boolean]>([
    ['Rozpiska', 'Zobrazit rozpisku', (o) => o.header.show],
    ['Hloubky a vrstvy', 'Mřížka u každé značky', (o) => o.gridLines],
    ['Hloubky a vrstvy', 'Hloubka u každé hranice', (o) => o.boundaryDepth],
    ['Hloubky a vrstvy', 'Nadmořská výška u každé hranice', (o) => o.boundaryElevation],
    ['Hloubky a vrstvy', 'Dlouhý popis posunout níž s odkazovou čarou (jinak se zkrátí na vrstvu)', (o) => o.descriptionLeaders],
    ['Grafy', 'Zobrazit RQD ve sloupci jádra', (o) => o.coreShowRqd],
    ['Vysvětlivky a zápatí', 'Značky vody, vzorků a vystrojení ve vysvětlivkách', (o) => o.legendSymbols],
    ['Vysvětlivky a zápatí', 'Řádek pro podpisy (dokumentoval / kontroloval)', (o) => o.footer.signatures],
    ['Vysvětlivky a zápatí', 'Číslování listů', (o) => o.footer.pageNumbers],
    ['Vysvětlivky a zápatí', 'Datum tisku', (o) => o.footer.printDate],
  ])('in %s the tick box %j shows and flips its option', (sectionTitle, label, read) => {
    mountInBody(OutputOptionsPanel, {});
    openSection(sectionTitle);
    const box = screen.getByLabelText(label) as HTMLInputElement;
    expect(box.type).toBe('checkbox');
    const before = read(store.options);
    expect(box.checked).toBe(before);
    click(box);
    expect(read(store.options)).toBe(!before);
    click(box);
    expect(read(store.options)).toBe(before);
  });

  it('explains every column with its tooltip', () => {
    mountInBody(OutputOptionsPanel, {});
    openSection('Sloupce');
    const rows = Array.from(document.querySelectorAll<HTMLElement>('.column'));
    const ids = store.options.columns.map((c) => c.id);
    const tips = Object.fromEntries(rows.map((r, i) => [ids[i], r.title]));
    expect(tips).toEqual({
      depth: 'Hloubková stupnice',
      elevation: 'Nadmořská výška u každé značky (potřebuje kótu terénu)',
      layerBase: 'Hloubka báze každé vrstvy',
      lithology: 'Grafický profil: barva + šrafa podle horniny',
      classification: 'Třída zeminy / horniny, např. F6 CL, R4',
      description: 'Popis vrstev – zabere zbývající šířku',
      consistency: 'Konzistence / ulehlost',
      weathering: 'Stupeň zvětrání W1–W5',
      stratigraphy: 'Stratigrafie, sloučená přes stejné vrstvy',
      samples: 'Značky a označení vzorků',
      water: 'Podzemní voda: naražená ▽ a ustálená ▼',
      tests: 'Graf SPT (hodnota N)',
      core: 'Výnos jádra s RQD uvnitř',
      well: 'Pažnice, filtr, obsyp, těsnění',
      remarks: 'Poznámky k hloubkám',
    });
  });

  it.each([
    ['0', 0],
    ['-5', -5],
    ['7,5', 7.5],
    ['', 10],
    ['x', 10],
  ])('takes the margin %j as %s', (typed, margin) => {
    mountInBody(OutputOptionsPanel, {});
    typeInto(screen.getByLabelText('Okraj [mm]'), typed);
    expect(store.options.margin).toBe(margin);
  });

  it('shows the remaining width and changes column widths only to positive numbers', () => {
    mountInBody(OutputOptionsPanel, {});
    openSection('Sloupce');
    const hint = () => text(screen.getByText(/Na popis zbývá/));
    expect(hint()).toBe('Zaškrtněte, co se zobrazí, šířky v mm, pořadí šipkami. Na popis zbývá 89 mm.');
    choose(screen.getByLabelText('Papír'), 'A3');
    expect(hint()).toContain('Na popis zbývá 176 mm.');
    choose(screen.getByLabelText('Papír'), 'A4');
    const width = within(columnRow('Hloubka')).getByLabelText('Šířka [mm]');
    for (const [typed, stored] of [['0', 11], ['', 11], ['12,5', 12.5]] as const) {
      typeInto(width, typed);
      expect(store.options.columns[0].width).toBe(stored);
    }
    expect(within(columnRow('Popis horniny')).getByText('zbytek')).toBeTruthy();
    expect(columnRow('Hloubka').title).toBe('Hloubková stupnice');
  });

  it('turns columns on and off, keeping the width and dimming the row', () => {
    mountInBody(OutputOptionsPanel, {});
    openSection('Sloupce');
    for (const title of ['SPT (N)', 'Výnos / RQD', 'Vystrojení', 'Poznámky']) {
      click(screen.getByLabelText(title, { selector: 'input[type=checkbox]' }));
    }
    expect(text(screen.getByText(/Na popis zbývá/))).toContain('Na popis zbývá 17 mm – málo, ostatní sloupce se zúží.');
    const row = columnRow('Stratigrafie');
    click(within(row).getByRole('checkbox'));
    expect(store.options.columns.find((c) => c.id === 'stratigraphy')).toMatchObject({ on: false, width: 16 });
    expect(row.classList.contains('off')).toBe(true);
    expect((within(row).getByLabelText('Šířka [mm]') as HTMLInputElement).disabled).toBe(true);
  });

  it('moves columns with the arrows, disabled at the ends', () => {
    mountInBody(OutputOptionsPanel, {});
    openSection('Sloupce');
    const up = (title: string) => within(columnRow(title)).getByLabelText('Posunout nahoru') as HTMLButtonElement;
    const down = (title: string) => within(columnRow(title)).getByLabelText('Posunout dolů') as HTMLButtonElement;
    expect(up('Hloubka').disabled).toBe(true);
    expect(down('Poznámky').disabled).toBe(true);
    const before = store.options.columns;
    click(down('Popis horniny'));
    expect(store.options.columns).not.toBe(before);
    expect(store.options.columns.slice(4, 8).map((c) => c.id)).toEqual(['classification', 'consistency', 'description', 'weathering']);
  });

  it('edits the header block with the title placeholder following the sheet language', () => {
    mountInBody(OutputOptionsPanel, {});
    openSection('Rozpiska');
    const title = screen.getByLabelText('Nadpis') as HTMLInputElement;
    expect(title.placeholder).toBe('GEOLOGICKÁ DOKUMENTACE VRTU');
    choose(screen.getByLabelText('Jazyk profilu'), 'Angličtina');
    expect(title.placeholder).toBe('BOREHOLE LOG');
    const boxes = Array.from(document.querySelectorAll('.fields label')).map(text);
    expect(boxes).toEqual([
      'Akce', 'Objednatel', 'Lokalita', 'Účel vrtu', 'Souřadnice', 'Kóta terénu', 'Vrtáno', 'Způsob vrtání',
      'Průměr', 'Sklon', 'Hloubka vrtu', 'Zhotovitel', 'Vrtmistr', 'Dokumentoval', 'Kontroloval', 'Měřítko',
    ]);
    click(screen.getByLabelText('Sklon'));
    click(screen.getByLabelText('Zobrazit rozpisku'));
    typeInto(screen.getByLabelText('Firma'), 'Geo a.s.');
    expect(store.options.header).toMatchObject({ show: false, company: 'Geo a.s.' });
    expect(store.options.header.fields.inclination).toBe(true);
  });

  it('edits the depth, graph, legend and footer options', () => {
    mountInBody(OutputOptionsPanel, {});
    for (const t of ['Hloubky a vrstvy', 'Grafy', 'Vysvětlivky a zápatí']) openSection(t);
    const ticks = screen.getByLabelText('Hloubkové značky') as HTMLSelectElement;
    expect(Array.from(ticks.options).map((o) => o.text)).toEqual([
      'Automaticky', 'po 0,1 m', 'po 0,2 m', 'po 0,5 m', 'po 1 m', 'po 2 m', 'po 5 m',
    ]);
    choose(ticks, 'po 0,5 m');
    choose(screen.getByLabelText('Hranice vrstev'), 'Jen ve sloupcích vrstev');
    click(screen.getByLabelText('Mřížka u každé značky'));
    click(screen.getByLabelText('Zobrazit RQD ve sloupci jádra'));
    typeInto(screen.getByLabelText('Maximum osy SPT'), '0');
    expect(store.options.testsMax).toBe(50);
    typeInto(screen.getByLabelText('Maximum osy SPT'), '60');
    choose(screen.getByLabelText('Vysvětlivky'), 'Jen na posledním listu');
    typeInto(screen.getByLabelText('Poznámka v zápatí'), 'Předběžné');
    click(screen.getByLabelText('Datum tisku'));
    expect(store.options).toMatchObject({
      depthTicks: 0.5,
      boundaryLines: 'graphic',
      gridLines: true,
      coreShowRqd: false,
      testsMax: 60,
      legend: 'last',
      footer: { note: 'Předběžné', printDate: false, pageNumbers: true, signatures: true },
    });
  });

  it('saves, applies and deletes templates', () => {
    mountInBody(OutputOptionsPanel, {});
    const name = screen.getByLabelText('Název šablony') as HTMLInputElement;
    const save = screen.getByRole('button', { name: 'Uložit' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    typeInto(name, '   ');
    expect(save.disabled).toBe(true);
    fireEvent.keyDown(name, { key: 'Enter' });
    expect(store.templates).toEqual([]);

    store.options.margin = 5;
    typeInto(name, '  Moje  ');
    click(save);
    expect(store.templates.map((t) => t.name)).toEqual(['Moje']);
    expect(name.value).toBe('');

    typeInto(name, 'Druhá');
    fireEvent.keyDown(name, { key: 'Enter' });
    flushSync();
    expect(store.templates.map((t) => t.name)).toEqual(['Moje', 'Druhá']);

    const chips = () => Array.from(document.querySelectorAll('.chip')).map(text);
    expect(chips()).toEqual([...builtInTemplates().map((t) => t.name), 'Moje ✕', 'Druhá ✕']);

    click(screen.getByRole('button', { name: 'Inženýrská geologie (IG)' }));
    expect(store.options).toEqual(defaultOptions());
    click(screen.getByRole('button', { name: 'Moje' }));
    expect(store.options.margin).toBe(5);

    const mine = Array.from(document.querySelectorAll('.chip')).find((c) => text(c).startsWith('Moje'))!;
    click(within(mine as HTMLElement).getByTitle('Smazat šablonu'));
    expect(store.templates.map((t) => t.name)).toEqual(['Druhá']);
    expect(store.options.margin).toBe(5);
  });

  it('refuses a built-in template name with a note by the field', () => {
    mountInBody(OutputOptionsPanel, {});
    const name = screen.getByLabelText('Název šablony') as HTMLInputElement;
    const save = screen.getByRole('button', { name: 'Uložit' }) as HTMLButtonElement;
    typeInto(name, ' Skalní jádro ');
    const note = document.getElementById('template-name-refusal');
    expect(note?.textContent).toBe('Tento název má vestavěná šablona, zvolte jiný.');
    expect(name.getAttribute('aria-invalid')).toBe('true');
    expect(name.getAttribute('aria-describedby')).toBe('template-name-refusal');
    expect(save.disabled).toBe(true);
    fireEvent.keyDown(name, { key: 'Enter' });
    flushSync();
    expect(store.templates).toEqual([]);
    expect(name.value).toBe(' Skalní jádro ');

    typeInto(name, 'Skalní jádro – moje');
    expect(document.getElementById('template-name-refusal')).toBeNull();
    expect(name.getAttribute('aria-invalid')).toBe('false');
    click(save);
    expect(store.templates.map((t) => t.name)).toEqual(['Skalní jádro – moje']);
  });

  it('opens afresh with an empty name field when mounted again', () => {
    const unmount = mountInBody(OutputOptionsPanel, {});
    click(section('Grafy'));
    typeInto(screen.getByLabelText('Název šablony'), 'rozepsané');
    unmount();
    mountInBody(OutputOptionsPanel, {});
    expect(sections().map((b) => b.getAttribute('aria-expanded'))).toEqual(['true', 'true', 'false', 'false', 'false', 'false', 'false']);
    expect((screen.getByLabelText('Název šablony') as HTMLInputElement).value).toBe('');
  });
});
