// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import { mountSheets } from './draw/harness.svelte';
import type { MountedSheets } from './draw/harness.svelte';
import { builtInTemplates, defaultOptions } from './options';
import { fixtureJ1, fixtureSite } from './draw/fixtures';

// A stand-in for the canvas, switched on by the test that needs one: narrow
// families measure narrower, so a change of font family moves line breaks.
const canvas = vi.hoisted(() => ({
  on: false,
  fonts: [] as string[],
  context() {
    let font = '';
    return {
      get font() { return font; },
      set font(value: string) { font = value; canvas.fonts.push(value); },
      measureText(text: string) {
        const px = Number.parseFloat(font);
        return { width: text.length * px * (font.includes('Narrow') ? 0.3 : 0.6) };
      },
    };
  },
}));
vi.mock('./measure', async (original) => {
  const actual = await original<typeof import('./measure')>();
  return { ...actual, createMeasureContext: () => (canvas.on ? canvas.context() : null) };
});

let mounted: MountedSheets | null = null;
afterEach(() => {
  canvas.on = false;
  canvas.fonts = [];
  mounted?.destroy();
  mounted = null;
  document.body.innerHTML = '';
});

function show(change: Partial<Parameters<typeof mountSheets>[1]> = {}) {
  const borehole = fixtureJ1();
  mounted = mountSheets(document.body, {
    borehole, site: fixtureSite([borehole]), options: defaultOptions(), zoom: 1, selectedLayerId: null, ...change,
  });
  return mounted;
}

const sheets = () => [...document.querySelectorAll('.sheets > .sheet')] as HTMLElement[];

describe('sheets view', () => {
  test('one box per page with the zoomed size and the true size as custom properties', () => {
    const m = show({ zoom: 0.5 });
    const [box] = sheets();
    expect(sheets()).toHaveLength(1);
    expect(box.style.width).toBe('105mm');
    expect(box.style.height).toBe('148.5mm');
    expect(box.style.getPropertyValue('--pw')).toBe('210mm');
    expect(box.style.getPropertyValue('--ph')).toBe('297mm');
    expect(m.props.container).toBe(document.querySelector('.sheets'));
    m.props.zoom = 2;
    m.flush();
    expect(sheets()[0].style.width).toBe('420mm');
    expect(sheets()[0]).toBe(box);
  });

  test('pages are kept in place while content changes and only added or removed at the end', () => {
    const m = show();
    const first = sheets()[0].querySelector('svg');
    const firstText = () => [...first!.querySelectorAll('text')].find((t) => t.textContent?.startsWith('Štěrk písčitý, '));
    expect(firstText()).toBeTruthy();
    m.props.borehole.layers[3].description = 'Změněný popis.';
    m.flush();
    expect(sheets()[0].querySelector('svg')).toBe(first);
    expect([...first!.querySelectorAll('text')].some((t) => t.textContent === 'Změněný popis.')).toBe(true);

    m.props.options = structuredClone(builtInTemplates()[1].options);
    m.flush();
    expect(sheets()).toHaveLength(2);
    expect(sheets()[0].querySelector('svg')).toBe(first);
    expect(sheets()[1].querySelector('svg')?.querySelector('#pg1-body')).not.toBeNull();
  });

  test('selection: no overlay without a handler; the highlight shows only on the page holding the layer', () => {
    show({ options: structuredClone(builtInTemplates()[1].options) });
    expect(document.querySelector('.ui')).toBeNull();
    mounted!.destroy();
    const onselect = vi.fn();
    // L7 (12–15 m) lies wholly on the second page (9.65–19.3 m).
    const borehole = fixtureJ1();
    borehole.layers[5].to = 12;
    borehole.layers.push({ ...borehole.layers[5], id: 'L7', to: 15 });
    show({ borehole, options: structuredClone(builtInTemplates()[1].options), selectedLayerId: 'L7', onselectlayer: onselect });
    const [one, two] = sheets();
    const highlighted = (el: Element) => [...el.querySelectorAll('rect.ui')].filter((r) => r.getAttribute('stroke') === '#0078d4');
    expect(highlighted(one)).toHaveLength(0);
    expect(highlighted(two)).toHaveLength(1);
    (two.querySelector('rect.ui[data-layer-id="L7"]') as SVGRectElement).dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(onselect).toHaveBeenCalledWith('L7');
  });

  test('switching the font family measures all text anew with the new family', () => {
    canvas.on = true;
    const m = show();
    const descriptionLines = () => [...document.querySelectorAll('svg g[clip-path] text')]
      .filter((t) => ['74.8', '76.2'].includes(t.getAttribute('x') ?? '')).length;
    const sans = descriptionLines();
    expect(canvas.fonts.some((f) => f.endsWith('px Arial, Helvetica, sans-serif'))).toBe(true);
    m.props.options.fontFamily = 'condensed';
    m.flush();
    expect(canvas.fonts.at(-1)).toMatch(/px "Arial Narrow", Arial, sans-serif$/);
    expect(descriptionLines()).toBeLessThan(sans);
  });
});
