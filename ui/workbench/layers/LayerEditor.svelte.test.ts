// @vitest-environment jsdom
import { fireEvent, screen, within } from '@testing-library/dom';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { demoLayer, newBorehole, newSite, type Borehole } from '../../records/records';
import { runKeyAction } from '../../shell/keys/keyActions';
import { lithologyTypes } from '../../sheet/lithology/lithology';
import { store } from '../../state/store.svelte';
import LayerEditor from './LayerEditor.svelte';
import { mountInBody, unmountAll } from '../../testing/mount';

vi.mock('../../state/storage/storage', () => ({ storage: null, isWebDemo: true }));

function makeBorehole(fill: (b: Borehole) => void): Borehole {
  const b = newBorehole('J-1');
  fill(b);
  const live = $state(b);
  return live;
}

let borehole: Borehole;
const keyStore = () => store;
const noOutput = { print: () => {}, exportSvg: () => {} };

function mountEditor(fill: (b: Borehole) => void) {
  borehole = makeBorehole(fill);
  mountInBody(LayerEditor, { borehole });
}

const rows = () => within(screen.getByRole('listbox', { name: 'Vrstvy' })).queryAllByRole('option');
/** Text of an element with its white space collapsed. */
const text = (el: Element | null | undefined) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
function click(el: HTMLElement) {
  fireEvent.click(el);
  flushSync();
}

beforeEach(() => {
  store.selectedLayer = {};
  store.panel = 'layers';
});

afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
  delete (Element.prototype as Partial<Element>).scrollIntoView;
});

describe('LayerEditor', () => {
  // Inserting below (button or Ctrl+Enter) and splitting (button or Ctrl+D)
  // leave the keyboard in the base of the new or lower layer, its text selected.
  it.each<[string, () => void, number]>([
    ['+ Vrstva pod', () => click(button('+ Vrstva pod')), 2],
    ['Rozdělit', () => click(button('Rozdělit')), 2],
    ['Ctrl+Enter', () => runKeyAction({ kind: 'insertLayer' }, keyStore(), noOutput), 2],
    ['Ctrl+D', () => runKeyAction({ kind: 'splitLayer' }, keyStore(), noOutput), 2],
  ])('after %s the base of layer %i has the focus, its text selected', (_what, act, shown) => {
    mountEditor((b) => {
      b.layers = [demoLayer(1.2, 'TOP', 'Ornice'), demoLayer(3.5, 'CL', 'Jíl')];
    });
    store.sites = [{ ...newSite('L'), boreholes: [borehole] }];
    store.tabs = [borehole.id];
    store.active = borehole.id;
    act();
    flushSync();
    expect(text(document.querySelector('.detail .title'))).toBe(`Vrstva ${shown}`);
    const base = screen.getByLabelText('Báze vrstvy [m]') as HTMLInputElement;
    expect(document.activeElement).toBe(base);
    expect(base.value).not.toBe('');
    expect([base.selectionStart, base.selectionEnd]).toEqual([0, base.value.length]);
  });

  it('offers the first layer of an empty borehole', () => {
    mountEditor(() => {});
    expect(rows()).toEqual([]);
    expect(screen.getByText('Vrt zatím nemá vrstvy.')).toBeTruthy();
    expect(['Rozdělit', 'Posunout obsah nahoru', 'Posunout obsah dolů', 'Smazat'].map((n) => button(n).disabled)).toEqual([
      true, true, true, true,
    ]);
    click(button('+ Přidat první vrstvu'));
    expect(borehole.layers.map((l) => [l.to, l.lithology])).toEqual([[1, 'CL']]);
    expect(rows().map(text)).toEqual(['0,00–1,00 Jíl']);
    expect(screen.getByText('Vrstva 1')).toBeTruthy();
  });

  it('lists the layers with depth ranges and text, and selects a row on click', () => {
    mountEditor((b) => {
      b.layers = [demoLayer(1.2, 'TOP', 'Ornice'), demoLayer(null, 'SA', ''), demoLayer(6, 'XYZ', '')];
    });
    expect(rows().map(text)).toEqual(['0,00–1,20 Ornice', '1,20–— Písek', '—–6,00 Navážka']);
    expect(rows().map((r) => r.getAttribute('aria-selected'))).toEqual(['true', 'false', 'false']);
    click(rows()[2]);
    expect(store.selectedLayer[borehole.id]).toBe(2);
    expect(rows().map((r) => r.getAttribute('aria-selected'))).toEqual(['false', 'false', 'true']);
    expect(screen.getByText('Vrstva 3')).toBeTruthy();
    expect(screen.getByText('— – 6,00 m · 6,00 m')).toBeTruthy();
    click(rows()[1]);
    expect(screen.getByText('1,20 – — m · — m')).toBeTruthy();
  });

  it('brings the selected row into view once the first frame is painted, then at once on each selection', async () => {
    const scrolled: string[] = [];
    // The test DOM has no scrolling; record the calls instead.
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(text(this));
    };
    mountEditor((b) => {
      b.layers = [demoLayer(1, 'TOP', 'Ornice'), demoLayer(2, 'SA', 'Písek'), demoLayer(3, 'CL', 'Jíl')];
    });
    // Not while the page is being built: that would lay it out an extra time.
    expect(scrolled).toEqual([]);
    await vi.waitFor(() => expect(scrolled).toEqual(['0,00–1,00 Ornice']));
    click(rows()[2]);
    expect(scrolled).toEqual(['0,00–1,00 Ornice', '2,00–3,00 Jíl']);
  });

  it('disables the moves and layer steps at the ends of the list', () => {
    mountEditor((b) => {
      b.layers = [demoLayer(1, 'CL', 'A'), demoLayer(2, 'SA', 'B')];
    });
    const states = () =>
      ['Posunout obsah nahoru', 'Posunout obsah dolů', 'Předchozí vrstva', 'Další vrstva'].map((n) => button(n).disabled);
    expect(states()).toEqual([true, false, true, false]);
    click(button('Další vrstva'));
    expect(states()).toEqual([false, true, false, true]);
    click(button('Posunout obsah nahoru'));
    expect(borehole.layers.map((l) => l.description)).toEqual(['B', 'A']);
    expect(rows()[0].getAttribute('aria-selected')).toBe('true');
  });

  it('gives the action row and the layer steps their texts and tooltips, and offers the whole catalogue', () => {
    mountEditor((b) => {
      b.layers = [demoLayer(1, 'CL', 'A'), demoLayer(2, 'SA', 'B')];
    });
    const actions = Array.from(document.querySelectorAll('.actions button'));
    expect(actions.map((b) => [text(b), b.getAttribute('title')])).toEqual([
      ['+ Vrstva pod', 'Nová vrstva pod vybranou (Ctrl+Enter)'],
      ['Rozdělit', 'Rozdělit vrstvu na dvě (Ctrl+D)'],
      ['↑', 'Posunout obsah nahoru'],
      ['↓', 'Posunout obsah dolů'],
      ['Smazat', 'Smazat vrstvu (Ctrl+Del)'],
    ]);
    expect(actions[4].classList.contains('danger')).toBe(true);
    expect([button('Předchozí vrstva'), button('Další vrstva')].map((b) => [text(b), b.title])).toEqual([
      ['↑', 'Předchozí vrstva (Alt+↑)'],
      ['↓', 'Další vrstva (Alt+↓)'],
    ]);
    const lith = screen.getByLabelText('Litologie') as HTMLSelectElement;
    expect(Array.from(lith.options).map((o) => [o.value, o.text])).toEqual(lithologyTypes.map((t) => [t.code, t.cs]));
    expect((screen.getByLabelText('Popis') as HTMLTextAreaElement).rows).toBe(5);
  });

  it('edits the base, lithology and texts of the selected layer in place', () => {
    mountEditor((b) => {
      b.layers = [demoLayer(1, 'CL', 'A'), demoLayer(2, 'SA', 'B')];
    });
    const base = screen.getByLabelText('Báze vrstvy [m]') as HTMLInputElement;
    expect(base.value).toBe('1');
    fireEvent.focus(base);
    base.value = '1,35';
    fireEvent.input(base);
    const lith = screen.getByLabelText('Litologie') as HTMLSelectElement;
    expect(lith.value).toBe('CL');
    lith.value = 'GR';
    fireEvent.change(lith);
    const fields: [string, string][] = [
      ['Popis', 'Jíl hnědý'],
      ['Třída', 'F6 CL'],
      ['Konzistence / ulehlost', 'tuhá'],
      ['Zvětrání', 'W2'],
      ['Stratigrafie', 'Kvartér'],
    ];
    for (const [label, text] of fields) {
      const input = screen.getByLabelText(label) as HTMLInputElement;
      input.value = text;
      fireEvent.input(input);
    }
    flushSync();
    expect(borehole.layers[0]).toMatchObject({
      to: 1.35,
      lithology: 'GR',
      description: 'Jíl hnědý',
      classification: 'F6 CL',
      consistency: 'tuhá',
      weathering: 'W2',
      stratigraphy: 'Kvartér',
    });
    expect(text(rows()[0])).toBe('0,00–1,35 Jíl hnědý');
    expect(text(rows()[1])).toBe('1,35–2,00 B');
  });

  it('offers the suggestion lists with the borehole stratigraphy', () => {
    mountEditor((b) => {
      b.layers = [demoLayer(1, 'CL', 'A', '', '', 'Kvartér'), demoLayer(2, 'SA', 'B', '', '', 'Neogén')];
    });
    const values = (id: string) => Array.from(document.querySelectorAll(`datalist#${id} option`)).map((o) => o.getAttribute('value'));
    expect(values('strat')).toEqual(['Kvartér', 'Neogén']);
    expect(values('weath')).toEqual(['W1', 'W2', 'W3', 'W4', 'W5']);
    expect(values('cons')).toEqual([
      'kašovitá', 'měkká', 'tuhá', 'pevná', 'tvrdá', 'kyprá', 'středně ulehlá', 'ulehlá', 'velmi ulehlá',
    ]);
    expect((screen.getByLabelText('Konzistence / ulehlost') as HTMLInputElement).getAttribute('list')).toBe('cons');
    expect((screen.getByLabelText('Zvětrání') as HTMLInputElement).getAttribute('list')).toBe('weath');
    expect((screen.getByLabelText('Stratigrafie') as HTMLInputElement).getAttribute('list')).toBe('strat');
  });

  it('lists the records inside the selected layer', () => {
    mountEditor((b) => {
      b.layers = [demoLayer(2, 'CL', 'A'), demoLayer(5, 'SA', 'B')];
      b.samples = [{ id: 's', from: 1, to: 3, type: 'undisturbed', label: 'V1' }];
      b.tests = [{ id: 't', depth: 2, kind: 'SPT', value: 14 }];
    });
    const block = () => ({ textContent: text(screen.queryByText('V tomto intervalu')?.parentElement) });
    expect(block()?.textContent).toContain('Vzorek V1 · neporušený 1,00–3,00');
    expect(block()?.textContent).toContain('SPT N = 14 2,00');
    click(button('Další vrstva'));
    expect(block()?.textContent).not.toContain('Vzorek');
    expect(block()?.textContent).toContain('SPT N = 14');
  });

  it('asks before deleting a described layer and deletes on OK', async () => {
    const confirm = vi.fn(async () => true);
    vi.stubGlobal('confirm', confirm);
    mountEditor((b) => {
      b.layers = [demoLayer(1, 'CL', 'Jíl'), demoLayer(2, 'SA', '')];
    });
    click(button('Smazat'));
    await vi.waitFor(() => expect(borehole.layers).toHaveLength(1));
    flushSync();
    expect(confirm).toHaveBeenCalledWith('Smazat vrstvu 1 („Jíl…“)?');
    expect(rows().map(text)).toEqual(['0,00–2,00 Písek']);
    click(button('Smazat'));
    await vi.waitFor(() => expect(borehole.layers).toHaveLength(0));
    flushSync();
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Vrt zatím nemá vrstvy.')).toBeTruthy();
  });

  // [how the delete is started, layers, the one selected, where the keyboard goes then]
  it.each<[string, number, number, string]>([
    ['"Smazat"', 3, 1, 'description of layer 2'],
    ['"Smazat" on the last layer', 3, 2, 'description of layer 2'],
    ['Ctrl+Delete in the layer list', 3, 0, 'row 1'],
    ['Ctrl+Delete in the list on the last layer', 2, 1, 'row 1'],
    ['"Smazat" on the only layer', 1, 0, 'the first-layer button'],
  ])('after %s the keyboard goes on one layer on (%i layers, %i selected)', async (how, count, selected, expected) => {
    vi.stubGlobal('confirm', vi.fn(async () => true));
    mountEditor((b) => {
      b.layers = [demoLayer(1, 'CL', 'Jíl'), demoLayer(2, 'SA', 'Písek'), demoLayer(3, 'GR', 'Štěrk')].slice(0, count);
    });
    store.sites = [{ ...newSite('L'), boreholes: [borehole] }];
    store.tabs = [borehole.id];
    store.active = borehole.id;
    click(rows()[selected]);
    if (how.startsWith('Ctrl')) {
      rows()[selected].focus();
      runKeyAction({ kind: 'deleteLayer' }, keyStore(), noOutput);
    } else {
      button('Smazat').focus();
      click(button('Smazat'));
    }
    await vi.waitFor(() => expect(borehole.layers).toHaveLength(count - 1));
    flushSync();
    const focused = document.activeElement as HTMLElement;
    const at = /(\d+)$/.exec(expected);
    if (expected.startsWith('description')) {
      expect(text(document.querySelector('.detail .title'))).toBe(`Vrstva ${at![1]}`);
      const area = screen.getByLabelText('Popis') as HTMLTextAreaElement;
      expect(focused).toBe(area);
      expect(area.selectionStart).toBe(area.value.length);
    } else if (expected.startsWith('row')) {
      expect(focused).toBe(rows()[Number(at![1]) - 1]);
      expect(focused.getAttribute('aria-selected')).toBe('true');
    } else {
      expect(text(focused)).toBe('+ Přidat první vrstvu');
    }
  });

  it('inserts and splits through the action row', () => {
    mountEditor((b) => {
      b.layers = [demoLayer(2, 'CL', 'A'), demoLayer(5, 'SA', 'B')];
    });
    click(button('+ Vrstva pod'));
    expect(borehole.layers.map((l) => l.to)).toEqual([2, 3.5, 5]);
    expect(screen.getByText('Vrstva 2')).toBeTruthy();
    click(button('Rozdělit'));
    expect(borehole.layers.map((l) => l.to)).toEqual([2, 2.75, 3.5, 5]);
    expect(screen.getByText('Vrstva 3')).toBeTruthy();
  });
});
