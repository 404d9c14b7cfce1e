// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';

// The test runner hands style sheets to the page as empty modules, so the
// file is read from disk (the interface's type set has no Node typings).
interface NodeFs {
  readFileSync(path: string, encoding: 'utf8'): string;
}
const fs = (globalThis as unknown as { process: { getBuiltinModule(id: string): NodeFs } }).process.getBuiltinModule('fs');
const here = decodeURIComponent(import.meta.url.replace(/^file:\/\//, ''));
const css = fs.readFileSync(here.replace(/[^/]+$/, 'global.css'), 'utf8');

const root = /:root\s*\{([^}]*)\}/.exec(css)?.[1] ?? '';

function variable(name: string): string | undefined {
  return new RegExp(`${name}:\\s*([^;]+);`).exec(root)?.[1].trim();
}

describe('global style sheet', () => {
  it.each([
    ['--bg', '#f5f6f7'],
    ['--panel', '#fff'],
    ['--canvas', '#dde1e5'],
    ['--tabbar', '#e9ecef'],
    ['--head', '#f1f3f5'],
    ['--text', '#1b2229'],
    ['--muted', '#4a5560'],
    ['--line', '#d3d9df'],
    ['--line-strong', '#c7cfd6'],
    ['--line-soft', '#e7eaed'],
    ['--accent', '#0078d4'],
    ['--accent-text', '#0067b8'],
    ['--accent-dark', '#005a9e'],
    ['--accent-soft', '#eff6fc'],
    ['--accent-tint', '#deecf9'],
    ['--warn', '#8a5300'],
    ['--warn-bg', '#fff4e0'],
    ['--danger', '#a4262c'],
    ['--sans', `'IBM Plex Sans', 'Segoe UI', system-ui, sans-serif`],
    ['--mono', `'IBM Plex Mono', Consolas, monospace`],
  ])('defines %s as %s', (name, value) => {
    expect(variable(name)).toBe(value);
  });

  it.each([
    'primary', 'danger', 'icon', 'link', 'panel', 'row', 'wrap', 'between', 'grow', 'muted', 'small', 'num', 'kbd',
    'warnchip', 'form', 'grid2', 'grid3', 'span2', 'span3', 'check', 'sr-only', 'overlay', 'dialog', 'no-print',
  ])('has the global class %s', (name) => {
    expect(css).toMatch(new RegExp(`\\.${name}\\b`));
  });

  it('hides no-print elements and whitens the page when printing', () => {
    const print = /@media print\s*\{([\s\S]*)\}\s*$/.exec(css)?.[1] ?? '';
    expect(print).toMatch(/\.no-print\s*\{\s*display:\s*none/);
    expect(print).toMatch(/html,\s*body\s*\{\s*background:\s*#fff/);
  });
});

// Declarations by selector, parsed by the document's own style sheet parser
// (which writes colours as rgb()); a selector list counts for each selector.
function rules(media: 'screen' | 'print'): Map<string, CSSStyleDeclaration[]> {
  const style = document.createElement('style');
  style.textContent = css;
  document.head.append(style);
  const map = new Map<string, CSSStyleDeclaration[]>();
  const collect = (list: CSSRuleList, inPrint: boolean) => {
    for (const rule of Array.from(list)) {
      if (rule instanceof CSSMediaRule) collect(rule.cssRules, rule.media.mediaText.includes('print'));
      else if (rule instanceof CSSStyleRule && inPrint === (media === 'print')) {
        for (const selector of rule.selectorText.split(',')) {
          const key = selector.trim().replace(/"/g, "'");
          map.set(key, [...(map.get(key) ?? []), rule.style]);
        }
      }
    }
  };
  collect(style.sheet!.cssRules, false);
  style.remove();
  return map;
}

function declared(selector: string, property: string, media: 'screen' | 'print' = 'screen'): string | undefined {
  const found = rules(media).get(selector);
  const values = (found ?? []).map((s) => s.getPropertyValue(property)).filter((v) => v !== '');
  return values.at(-1);
}

describe('global element defaults and classes', () => {
  it.each<[string, string, string]>([
    [':root', 'font-size', '13px'],
    [':root', 'color', 'var(--text)'],
    [':root', 'font-family', 'var(--sans)'],
    [':root', 'background', 'var(--bg)'],
    ['*', 'box-sizing', 'border-box'],
    ['body', 'margin', '0px'],
    ['h2', 'font-size', '16px'],
    ['h2', 'font-weight', '600'],
    ['h2', 'margin', '0px'],
    ['h3', 'font-size', '13px'],
    ['h3', 'font-weight', '600'],
    ['h3', 'margin-bottom', '6px'],
    ['button', 'border', '1px solid var(--line-strong)'],
    ['button', 'background', 'rgb(255, 255, 255)'],
    ['button', 'border-radius', '0px'],
    ['button', 'min-height', '30px'],
    ['button', 'padding', '5px 11px'],
    ['button', 'white-space', 'nowrap'],
    ['button', 'cursor', 'pointer'],
    ['button:hover:not(:disabled)', 'border-color', 'rgb(138, 148, 157)'],
    ['button:disabled', 'opacity', '0.45'],
    ['button:disabled', 'cursor', 'default'],
    ['button:focus-visible', 'outline', '2px solid var(--accent)'],
    ['a:focus-visible', 'outline-offset', '1px'],
    ['input', 'font-size', '13px'],
    ['select', 'border', '1px solid var(--line-strong)'],
    ['textarea', 'padding', '4px 7px'],
    ['input', 'border-radius', '0px'],
    ['input:focus', 'outline', '2px solid var(--accent-tint)'],
    ['textarea:focus', 'border-color', 'var(--accent)'],
    ["input[type='checkbox']", 'accent-color', 'var(--accent)'],
    ["input[type='range']", 'padding', '0px'],
    ['button.primary', 'background', 'var(--accent)'],
    ['button.primary', 'color', 'rgb(255, 255, 255)'],
    ['button.primary', 'font-weight', '500'],
    ['button.primary:hover:not(:disabled)', 'background', 'var(--accent-dark)'],
    ['button.danger', 'color', 'var(--danger)'],
    ['button.icon', 'min-width', '30px'],
    ['button.icon', 'padding', '0px 7px'],
    ['button.link', 'min-height', '0px'],
    ['button.link', 'color', 'var(--accent-text)'],
    ['button.link:hover:not(:disabled)', 'text-decoration', 'underline'],
    ['.panel', 'padding', '14px 16px'],
    ['.panel', 'border', '1px solid var(--line)'],
    ['.row', 'gap', '8px'],
    ['.row.wrap', 'flex-wrap', 'wrap'],
    ['.between', 'margin-bottom', '10px'],
    ['.small', 'font-size', '12px'],
    ['.num', 'font-family', 'var(--mono)'],
    ['.num', 'font-variant-numeric', 'tabular-nums'],
    ['.kbd', 'font-size', '11px'],
    ['.kbd', 'border-bottom-width', '2px'],
    ['.kbd', 'padding', '0px 5px'],
    ['.warnchip', 'color', 'var(--warn)'],
    ['.warnchip', 'background', 'var(--warn-bg)'],
    ['.warnchip', 'padding', '0px 4px'],
    ['.form', 'row-gap', '8px'],
    ['.form', 'column-gap', '12px'],
    ['.form label', 'gap', '3px'],
    ['.form label', 'font-size', '11.5px'],
    ['.form label', 'color', 'var(--muted)'],
    ['.grid2', 'grid-template-columns', 'repeat(2, minmax(0, 1fr))'],
    ['.grid3', 'grid-template-columns', 'repeat(3, minmax(0, 1fr))'],
    ['.span2', 'grid-column', 'span 2'],
    ['.span3', 'grid-column', 'span 3'],
    ['label.check', 'gap', '6px'],
    ['label.check', 'font-size', '13px'],
    ['.sr-only', 'width', '1px'],
    ['.sr-only', 'position', 'absolute'],
    ['.overlay', 'z-index', '40'],
    ['.overlay', 'background', 'rgba(20, 30, 40, 0.35)'], // #141e2859
    ['.overlay', 'cursor', 'default'],
    ['.dialog', 'z-index', '41'],
    ['.dialog', 'box-shadow', '0 16px 40px #141e284d'],
    ['.dialog', 'flex-direction', 'column'],
  ])('%s has %s: %s', (selector, property, value) => {
    expect(declared(selector, property)).toBe(value);
  });

  it('keeps the printed page white and drops every no-print element', () => {
    expect(declared('body', 'background', 'print')).toBe('rgb(255, 255, 255)');
    expect(declared('html', 'background', 'print')).toBe('rgb(255, 255, 255)');
    expect(declared('.no-print', 'display', 'print')).toBe('none');
  });
});
