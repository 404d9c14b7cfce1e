// Calls `changed` with the object or array whose own entries changed,
// whenever anything inside a reactive value changes, at any depth, at the
// cost of the part that changed: every object and array gets
// an effect of its own that reads only its own entries, so typing into one
// field of one layer re-runs one small effect and not a walk of the whole
// borehole. Call it inside an effect (or effect root); the watch ends with it.

import { untrack } from 'svelte';

function isContainer(v: unknown): v is Record<string, unknown> | unknown[] {
  return typeof v === 'object' && v !== null;
}

export function watchDeep(value: unknown, changed: (what: object) => void): void {
  if (!isContainer(value)) return;
  $effect(() => {
    if (Array.isArray(value)) {
      for (const item of value) watchDeep(item, changed);
    } else {
      for (const key of Object.keys(value)) watchDeep(value[key], changed);
    }
    untrack(() => changed(value));
  });
}
