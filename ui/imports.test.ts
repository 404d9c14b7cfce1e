// No module of the interface imports itself back through others: a loop
// makes the order in which modules start depend on who is imported first, and
// a value read from a module that has not started yet is undefined.
import { describe, expect, it } from 'vitest';

/** Every module of the interface, tests left out, by its path from here ("./state/store.svelte.ts"). */
const modules = import.meta.glob<string>(
  ['./**/*.ts', './**/*.svelte', '!./**/*.test.ts', '!./node_modules/**', '!./dist/**'],
  { query: '?raw', import: 'default', eager: true },
);

/** A path joined to a relative one, both written from here with forward slashes. */
function joined(from: string, to: string): string {
  const parts = from.split('/').slice(0, -1);
  for (const part of to.split('/')) {
    if (part === '..') parts.pop();
    else if (part !== '.') parts.push(part);
  }
  return parts.join('/');
}

/** Relative imports and re-exports of every module, type-only ones included. */
function importGraph(sources: Record<string, string>): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  for (const [file, text] of Object.entries(sources)) {
    const targets: string[] = [];
    for (const m of text.matchAll(/\b(?:import|export)\b[^'";]*?\bfrom\s*['"](\.{1,2}\/[^'"]+)['"]/g)) {
      const base = joined(file, m[1]);
      const hit = [base, `${base}.ts`].find((p) => p in sources);
      if (hit) targets.push(hit);
    }
    graph.set(file, targets);
  }
  return graph;
}

function loops(graph: Map<string, string[]>): string[][] {
  const found: string[][] = [];
  const state = new Map<string, 'open' | 'done'>();
  const path: string[] = [];
  const visit = (file: string) => {
    state.set(file, 'open');
    path.push(file);
    for (const next of graph.get(file) ?? []) {
      if (state.get(next) === 'open') found.push([...path.slice(path.indexOf(next)), next]);
      else if (!state.has(next)) visit(next);
    }
    path.pop();
    state.set(file, 'done');
  };
  for (const file of graph.keys()) if (!state.has(file)) visit(file);
  return found;
}

describe('module imports', () => {
  it('finds a loop when there is one', () => {
    const graph = new Map([
      ['/a.ts', ['/b.ts']],
      ['/b.ts', ['/a.ts']],
      ['/c.ts', ['/a.ts']],
    ]);
    expect(loops(graph)).toHaveLength(1);
  });

  it('has no loops', () => {
    expect(Object.keys(modules).length).toBeGreaterThan(50);
    expect(loops(importGraph(modules))).toEqual([]);
  });
});
