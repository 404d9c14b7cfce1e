// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { newBorehole, newSite } from '../../records/records';
import { defaultOptions } from '../../sheet/options';

const bridge = vi.hoisted(() => ({ calls: [] as { cmd: string; args?: Record<string, unknown> }[] }));

vi.mock('../storage/bridge', () => ({
  hasBridge: () => true,
  invoke: async (cmd: string, args?: Record<string, unknown>) => {
    bridge.calls.push({ cmd, args });
    return cmd === 'dialog_save' ? '/tmp/out.svg' : null;
  },
}));

import { exportSvg, svgDocument, svgFileName } from './svgExport';

const NS = 'http://www.w3.org/2000/svg';

/** A sheets container with n pages shaped like the rendered ones, each with a selection overlay. */
function sheets(n: number, w = 210, h = 297): HTMLElement {
  const container = document.createElement('div');
  for (let i = 0; i < n; i++) {
    const box = document.createElement('div');
    const svg = document.createElementNS(NS, 'svg');
    svg.setAttribute('xmlns', NS);
    svg.setAttribute('class', 'log-page');
    svg.setAttribute('viewBox', `0 0 ${w} ${h}`);
    svg.setAttribute('width', `${w}mm`);
    svg.setAttribute('height', `${h}mm`);
    const text = document.createElementNS(NS, 'text');
    text.setAttribute('id', `pg${i}-t`);
    text.textContent = `<script>alert(1)</script> & 12.\u00a010. 2026 strana ${i + 1}`;
    const g = document.createElementNS(NS, 'g');
    const hit = document.createElementNS(NS, 'rect');
    hit.setAttribute('class', 'ui');
    g.append(hit);
    // Placeholders that the framework leaves in the page.
    svg.append(document.createComment(''), text, g, document.createComment(''));
    const overlay = document.createElementNS(NS, 'rect');
    overlay.setAttribute('class', 'ui');
    svg.append(overlay);
    box.append(svg);
    container.append(box);
  }
  // Something that is not a page does not count.
  const other = document.createElement('div');
  other.className = 'log-page';
  container.append(other);
  return container;
}

beforeEach(() => {
  bridge.calls = [];
});

describe('SVG export', () => {
  it('stacks a three-page A4 sheet 10 mm apart in one valid SVG document without screen-only elements', () => {
    const container = sheets(3);
    const text = svgDocument(container, defaultOptions())!;
    const lines = text.split('\n');
    expect(lines[0]).toBe('<?xml version="1.0" encoding="UTF-8"?>');
    expect(lines[1]).toBe(`<svg xmlns="${NS}" viewBox="0 0 210 911" width="210mm" height="911mm">`);
    expect(lines.slice(-2)).toEqual(['</svg>', '']);
    expect(lines).toHaveLength(2 + 3 + 2);

    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
    const pages = [...doc.documentElement.children];
    // Each page is placed and sized in the outer millimetres, and keeps its
    // own viewBox so one unit stays one millimetre inside it.
    expect(pages.map((p) => ['x', 'y', 'width', 'height', 'viewBox', 'class'].map((a) => p.getAttribute(a)))).toEqual([
      ['0', '0', '210', '297', '0 0 210 297', 'log-page'],
      ['0', '307', '210', '297', '0 0 210 297', 'log-page'],
      ['0', '614', '210', '297', '0 0 210 297', 'log-page'],
    ]);
    expect(text).not.toContain('<!--');
    expect(doc.querySelectorAll('.ui')).toHaveLength(0);
    expect(text).not.toContain('class="ui"');
    // Texts stay texts: markup in a record is escaped, never an element.
    expect(doc.querySelectorAll('script')).toHaveLength(0);
    expect(pages[2].textContent).toBe('<script>alert(1)</script> & 12.\u00a010. 2026 strana 3');
    expect(text).not.toContain('&nbsp;');
    // The page on screen keeps its overlay.
    expect(container.querySelectorAll('.ui')).toHaveLength(6);
  });

  it.each([
    ['A3', 'landscape', 420, 297],
    ['A4', 'landscape', 297, 210],
  ] as const)('takes the paper size of %s %s', (paper, orientation, w, h) => {
    const text = svgDocument(sheets(2, w, h), { paper, orientation })!;
    expect(text.split('\n')[1]).toBe(`<svg xmlns="${NS}" viewBox="0 0 ${w} ${2 * h + 10}" width="${w}mm" height="${2 * h + 10}mm">`);
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    expect([...doc.documentElement.children].map((p) => ['y', 'width', 'height', 'viewBox'].map((a) => p.getAttribute(a)))).toEqual([
      ['0', String(w), String(h), `0 0 ${w} ${h}`],
      [String(h + 10), String(w), String(h), `0 0 ${w} ${h}`],
    ]);
  });

  it('writes the file under the site code (or name) and the borehole name', async () => {
    const site = { ...newSite('Monitoring skládky Kladno'), code: '' };
    const borehole = newBorehole('HV 1/a');
    expect(await exportSvg(sheets(1), defaultOptions(), site, borehole)).toBe(true);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['dialog_save', 'fs_write_text']);
    expect(bridge.calls[0].args).toEqual({
      defaultName: 'Monitoring_skládky_Kladno_HV_1_a.svg',
      filters: [{ name: 'Obrázek SVG', extensions: ['svg'] }],
    });
    expect(String(bridge.calls[1].args!.contents)).toMatch(/^<\?xml version="1\.0" encoding="UTF-8"\?>\n<svg /);
    expect(svgFileName({ code: '2026/041 A', name: 'x' }, { name: 'J-1' })).toBe('2026_041_A_J-1.svg');
  });

  it.each([
    ['an empty container', () => document.createElement('div')],
    ['no container', () => null],
  ])('writes nothing and reports false for %s', async (_what, make) => {
    expect(await exportSvg(make(), defaultOptions(), newSite('S'), newBorehole('J-1'))).toBe(false);
    expect(bridge.calls).toEqual([]);
  });
});
