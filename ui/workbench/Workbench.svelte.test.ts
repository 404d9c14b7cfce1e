// @vitest-environment jsdom
import { fireEvent, screen, within } from '@testing-library/dom';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { demoLayer, newBorehole, newSite, type Borehole, type Site } from '../records/records';
import { builtInTemplates } from '../sheet/options';
import { store, type PanelId } from '../state/store.svelte';
import { selectLayer } from './layers/layerOps';
import { mountInBody, unmountAll } from '../testing/mount';
import { finishSheetDrawing } from '../sheet/view/redraw';
import Workbench from './Workbench.svelte';

vi.mock('../state/storage/storage', () => ({ storage: null, isWebDemo: true }));

let site: Site;
let borehole: Borehole;

beforeEach(() => {
  site = newSite('Lokalita');
  const b = newBorehole('J-1');
  b.layers = [
    demoLayer(1.2, 'TOP', 'Ornice hnědá'),
    demoLayer(3.5, 'CL', 'Jíl tuhý'),
    demoLayer(6, 'SA', ''),
    demoLayer(9, 'GR', 'Štěrk'),
    demoLayer(12.4, 'SST', 'Pískovec'),
  ];
  b.samples = [{ id: 's1', from: 2, to: 2.3, type: 'disturbed', label: 'V1' }];
  site.boreholes = [b];
  store.sites = [site];
  store.options = builtInTemplates()[0].options;
  store.tabs = [b.id];
  store.active = b.id;
  store.panel = 'layers';
  store.selectedLayer = {};
  store.shortcuts = false;
  store.save = { status: 'idle', at: '', error: '' };
  borehole = store.sites[0].boreholes[0];
});

afterEach(unmountAll);

function mountWorkbench() {
  const bound: { sheets: HTMLElement | null } = { sheets: null };
  const unmount = mountInBody(Workbench, {
    get sheets() {
      return bound.sheets;
    },
    set sheets(v: HTMLElement | null | undefined) {
      bound.sheets = v ?? null;
    },
  });
  finishSheetDrawing();
  return { bound, unmount };
}

const rail = () => screen.getByRole('navigation', { name: 'Druh dat' });
const statusBar = () => document.querySelector('footer.status') as HTMLElement;
const pageRules = () => Array.from(document.head.querySelectorAll('style')).filter((s) => s.textContent?.startsWith('@page'));

describe('Workbench', () => {
  it('shows nine rail buttons with their tooltips, labels, icons and counts', () => {
    mountWorkbench();
    const buttons = within(rail()).getAllByRole('button');
    expect(buttons.map((b) => b.title)).toEqual([
      'Vrstvy (Alt+1)',
      'Vzorky (Alt+2)',
      'Podzemní voda (Alt+3)',
      'Polní zkoušky (SPT) (Alt+4)',
      'Jádrové návrty (Alt+5)',
      'Vystrojení vrtu (Alt+6)',
      'Poznámky k hloubkám (Alt+7)',
      'Hlavička vrtu (Alt+8)',
      'Vzhled profilu (Alt+9)',
    ]);
    expect(buttons.map((b) => b.querySelector('.label')?.textContent)).toEqual([
      'Vrstvy', 'Vzorky', 'Voda', 'SPT', 'Jádro', 'Výstroj', 'Poznámky', 'Hlavička', 'Vzhled',
    ]);
    expect(buttons.map((b) => b.querySelector('.badge')?.textContent ?? null)).toEqual([
      '5', '1', null, null, null, null, null, null, null,
    ]);
    expect(buttons[2].querySelector('path')?.getAttribute('d')).toBe('M5 6h10l-5 7zM3 15h14');
    expect(buttons[0].querySelector('svg')?.getAttribute('aria-hidden')).toBe('true');
    expect(buttons.map((b) => b.getAttribute('aria-pressed'))).toEqual(['true', ...Array(8).fill('false')]);
  });

  it('switches the inspector on a rail click, with the title, width and content of the panel', () => {
    mountWorkbench();
    const cases: [number, string, string, string][] = [
      [1, 'samples', 'Vzorky', '560px'],
      [2, 'water', 'Podzemní voda', '560px'],
      [7, 'header', 'Hlavička vrtu', '400px'],
      [8, 'output', 'Vzhled profilu', '400px'],
      [0, 'layers', 'Vrstvy', '400px'],
    ];
    for (const [i, id, title, width] of cases) {
      fireEvent.click(within(rail()).getAllByRole('button')[i]);
      flushSync();
      expect(store.panel).toBe(id);
      const inspector = screen.getByRole('region', { name: title });
      expect(inspector.style.width).toBe(width);
      expect(within(inspector).getByRole('heading', { level: 2 }).textContent).toBe(title);
      expect(within(rail()).getAllByRole('button')[i].getAttribute('aria-pressed')).toBe('true');
    }
    fireEvent.click(within(rail()).getAllByRole('button')[1]);
    flushSync();
    expect(screen.getByRole('button', { name: '＋ Přidat vzorek' })).toBeTruthy();
  });

  it('writes the status bar and the warnings box, hiding the box on the output panel', () => {
    mountWorkbench();
    const bar = statusBar();
    expect(bar.textContent).toContain('J-1 · 5 vrstev · 12,40 m');
    expect(bar.textContent).toContain('⚠ 1 upozornění');
    expect(screen.getByText('Zkontrolujte před tiskem (1)')).toBeTruthy();
    expect(screen.getByText('Vrstva 3: chybí popis.')).toBeTruthy();
    store.panel = 'output';
    flushSync();
    expect(screen.queryByText('Zkontrolujte před tiskem (1)')).toBeNull();
    expect(statusBar().textContent).toContain('⚠ 1 upozornění');
    borehole.layers[2].description = 'Písek';
    flushSync();
    expect(statusBar().textContent).not.toContain('upozornění');
  });

  it.each([
    [{ status: 'idle', at: '', error: '' }, ''],
    [{ status: 'saving', at: '10:15', error: '' }, 'Ukládám…'],
    [{ status: 'saved', at: '10:16', error: '' }, 'Uloženo 10:16'],
    [{ status: 'error', at: '10:16', error: 'disk full' }, 'Neuloženo: disk full'],
  ] as const)('shows the save state %j as %j', (save, text) => {
    store.save = { ...save };
    mountWorkbench();
    const spans = Array.from(statusBar().children).map((e) => e.textContent);
    const grow = spans.indexOf('');
    const after = spans.slice(grow + 1, -1);
    expect(after).toEqual(text ? [text] : []);
  });

  it('opens the shortcuts dialog from the status bar', () => {
    mountWorkbench();
    fireEvent.click(screen.getByRole('button', { name: 'Zkratky' }));
    expect(store.shortcuts).toBe(true);
  });

  it('keeps the page rule in the head while mounted, following the options', () => {
    const { unmount } = mountWorkbench();
    expect(pageRules().map((s) => s.textContent)).toEqual(['@page { size: A4 portrait; margin: 0; }']);
    store.options.paper = 'A3';
    store.options.orientation = 'landscape';
    flushSync();
    expect(pageRules().map((s) => s.textContent)).toEqual(['@page { size: A3 landscape; margin: 0; }']);
    unmount();
    expect(pageRules()).toEqual([]);
  });

  it('binds the sheet container and highlights the selected layer only on the layers panel', () => {
    const { bound } = mountWorkbench();
    expect(bound.sheets).toBeInstanceOf(HTMLElement);
    expect(bound.sheets!.querySelector('svg.log-page')).toBeTruthy();
    const highlighted = () =>
      Array.from(document.querySelectorAll('rect[data-layer-id]'))
        .filter((r) => r.getAttribute('stroke') === '#0078d4')
        .map((r) => r.getAttribute('data-layer-id'));
    expect(highlighted()).toEqual([borehole.layers[0].id]);
    // The sheet follows in the next frame.
    store.panel = 'samples';
    finishSheetDrawing();
    expect(highlighted()).toEqual([]);
    store.panel = 'layers';
    finishSheetDrawing();
    expect(highlighted()).toEqual([borehole.layers[0].id]);
  });

  it('selects a layer clicked on the sheet and shows the layer editor', () => {
    mountWorkbench();
    store.panel = 'samples';
    finishSheetDrawing();
    const target = document.querySelector(`rect[data-layer-id="${borehole.layers[3].id}"]`)!;
    fireEvent.click(target);
    flushSync();
    expect(store.panel).toBe('layers');
    expect(store.selectedLayer[borehole.id]).toBe(3);
    expect(screen.getByText('Vrstva 4')).toBeTruthy();
  });

  it('labels the header form with the site systems and writes its fields into the borehole', () => {
    store.panel = 'header';
    site.heightSystem = '';
    mountWorkbench();
    expect(screen.getByLabelText('Kóta terénu [m n. m. ]')).toBeTruthy();
    const y = screen.getByLabelText('Y (S-JTSK)') as HTMLInputElement;
    fireEvent.focus(y);
    y.value = '-743 210,5';
    fireEvent.input(y);
    const name = screen.getByLabelText('Označení vrtu') as HTMLInputElement;
    name.value = 'J-1a';
    fireEvent.input(name);
    const start = screen.getByLabelText('Zahájeno') as HTMLInputElement;
    fireEvent.focus(start);
    start.value = '1. 2. 2026';
    fireEvent.input(start);
    flushSync();
    expect([borehole.y, borehole.name, borehole.dateStart]).toEqual([-743210.5, 'J-1a', '2026-02-01']);
    expect(statusBar().textContent).toContain('J-1a · 5 vrstev');
    expect(screen.getByRole('region', { name: 'Hlavička vrtu' }).textContent).toContain('J-1a');
  });

  it('lays out the header form in its order and widths, with its placeholder and suggestion lists', () => {
    store.panel = 'header';
    site.heightSystem = 'Bpv';
    site.coordSystem = 'S-JTSK';
    borehole.elevation = 250.5;
    borehole.dateEnd = '2026-10-13';
    mountWorkbench();
    const form = document.querySelector('.form.grid2') as HTMLElement;
    const labels = Array.from(form.querySelectorAll(':scope > label'));
    const caption = (l: Element) => (l.firstChild?.textContent ?? '').replace(/\s+/g, ' ').trim();
    const field = (l: Element) => l.querySelector('input, textarea') as HTMLInputElement | HTMLTextAreaElement;
    expect(labels.map((l) => [caption(l), l.classList.contains('span2')])).toEqual([
      ['Označení vrtu', false],
      ['Kóta terénu [m n. m. Bpv]', false],
      ['Účel vrtu', true],
      ['Y (S-JTSK)', false],
      ['X (S-JTSK)', false],
      ['Zahájeno', false],
      ['Ukončeno', false],
      ['Způsob vrtání', true],
      ['Průměr', false],
      ['Sklon', false],
      ['Zhotovitel', false],
      ['Vrtmistr', false],
      ['Dokumentoval', false],
      ['Kontroloval', false],
      ['Poznámky', true],
    ]);
    expect(field(labels[8]).placeholder).toBe('156 / 133 mm');
    expect(field(labels[14]).tagName).toBe('TEXTAREA');
    expect((field(labels[14]) as HTMLTextAreaElement).rows).toBe(3);
    const suggestions = (id: string) => {
      const input = form.querySelector(`input[list="${id}"]`);
      expect(input).toBeTruthy();
      return Array.from(document.getElementById(id)!.querySelectorAll('option')).map((o) => o.value);
    };
    expect(suggestions('purposes')).toEqual([
      'Inženýrskogeologický průzkum',
      'Hydrogeologický průzkum',
      'Monitorovací hydrogeologický vrt',
      'Průzkum kontaminace',
    ]);
    expect(suggestions('methods')).toEqual([
      'Rotační jádrové',
      'Rotační jádrové, na sucho',
      'Rotační s výplachem',
      'Rotačně příklepné',
      'Šnekové (průběžný šnek)',
      'Kopaná sonda',
    ]);
    // Text fields write on every keystroke; cleared number and date fields write null and "".
    const typeInto = (el: HTMLInputElement | HTMLTextAreaElement, value: string) => {
      fireEvent.focus(el);
      el.value = value;
      fireEvent.input(el);
    };
    typeInto(field(labels[9]), 'šikmý 80°');
    typeInto(field(labels[14]), 'první řádek\n');
    typeInto(field(labels[1]), '');
    typeInto(field(labels[6]), '');
    flushSync();
    expect([borehole.inclination, borehole.notes, borehole.elevation, borehole.dateEnd]).toEqual([
      'šikmý 80°',
      'první řádek\n',
      null,
      '',
    ]);
  });

  it('shows a borehole without layers as 0 layers, with no rail count and the first-layer button', () => {
    borehole.layers = [];
    borehole.samples = [];
    mountWorkbench();
    expect(statusBar().textContent).toContain('J-1 · 0 vrstev · 0,00 m');
    expect(within(rail()).getAllByRole('button')[0].querySelector('.badge')).toBeNull();
    expect(screen.getByRole('button', { name: '+ Přidat první vrstvu' })).toBeTruthy();
    expect(screen.getByText('Vrt zatím nemá vrstvy.')).toBeTruthy();
  });

  it('adds water levels with the start date and well elements down to the last base', () => {
    borehole.dateStart = '2026-03-04';
    store.panel = 'water';
    mountWorkbench();
    fireEvent.click(screen.getByRole('button', { name: '＋ Přidat hladinu' }));
    flushSync();
    expect(borehole.water.map((w) => [w.depth, w.kind, w.date])).toEqual([[0, 'struck', '2026-03-04']]);
    store.panel = 'well';
    flushSync();
    fireEvent.click(screen.getByRole('button', { name: '＋ Přidat prvek' }));
    fireEvent.click(screen.getByRole('button', { name: '＋ Přidat prvek' }));
    flushSync();
    expect(borehole.well.map((w) => [w.from, w.to, w.kind])).toEqual([
      [0, 12.4, 'casing'],
      [12.4, 12.4, 'casing'],
    ]);
  });

  it('shows nothing without a current borehole', () => {
    store.active = null;
    mountWorkbench();
    expect(document.querySelector('.workbench')).toBeNull();
  });
});

describe('Workbench fields follow the record on screen', () => {
  let second: Borehole;

  beforeEach(() => {
    const b = newBorehole('J-2');
    b.elevation = 213.92;
    b.dateEnd = '2026-10-14';
    b.layers = [demoLayer(1.1, 'FILL', 'Navážka')];
    // Rows of two boreholes may share an id (data from older files): the
    // field must still follow the record, not the row's key.
    b.water = [{ id: 'w1', depth: 5.9, kind: 'struck', date: '2026-10-14' }];
    store.sites[0].boreholes.push(b);
    second = store.sites[0].boreholes[1];
    borehole.elevation = 213.45;
    borehole.water = [{ id: 'w1', depth: 5.4, kind: 'struck', date: '2026-10-12' }];
    store.tabs = [borehole.id, second.id];
  });

  const toSecond = () => (store.active = second.id);
  const toNextLayer = () => selectLayer(borehole, 1);
  const cases: [string, PanelId, string, string, () => void, string, () => unknown][] = [
    ['Kóta terénu [m n. m. Bpv]', 'header', 'J-2', '200,5', toSecond, '213,92', () => borehole.elevation],
    ['Ukončeno', 'header', 'J-2', '3. 10. 2026', toSecond, '14. 10. 2026', () => borehole.dateEnd],
    ['Báze vrstvy [m]', 'layers', 'J-2', '0,35', toSecond, '1,1', () => borehole.layers[0].to],
    ['Báze vrstvy [m]', 'layers', 'the next layer', '0,35', toNextLayer, '3,5', () => borehole.layers[0].to],
    ['Hloubka [m]', 'water', 'J-2', '5,45', toSecond, '5,9', () => borehole.water[0].depth],
  ];

  it.each(cases)('%s on the %s panel, switched to %s under focus', (label, panel, _to, typed, change, shown, typedRecord) => {
    store.panel = panel;
    mountWorkbench();
    const input = () => screen.getByLabelText(label) as HTMLInputElement;
    fireEvent.focus(input());
    input().value = typed;
    fireEvent.input(input());
    flushSync();
    const kept = typedRecord();
    change();
    flushSync();
    expect(input().value).toBe(shown);
    fireEvent.input(input());
    flushSync();
    expect(typedRecord()).toBe(kept);
  });
});
