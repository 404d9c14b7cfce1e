import { describe, expect, it } from 'vitest';

// The test runner hands style sheets to the page as empty modules, so the
// file is read from disk (the interface's type set has no Node typings).
interface NodeFs {
  readFileSync(path: URL, encoding: 'utf8'): string;
}
const fs = (globalThis as unknown as { process: { getBuiltinModule(id: string): NodeFs } }).process.getBuiltinModule('fs');
const css = fs.readFileSync(new URL('./global.css', import.meta.url), 'utf8');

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
