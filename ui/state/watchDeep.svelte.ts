// Calls `changed` with the object or array whose own entries changed,
// whenever anything inside a reactive value changes, at any depth, at the
// cost of the part that changed: typing into one field of one layer re-runs
// the small watch of that one field, not a walk of the whole borehole. Every
// object and array is reported once when its watch starts. Call it inside an
// effect (or effect root); the watch ends with it.
//
// Watches are effect roots, not effects nested in effects: Svelte's flush
// walks every effect nested in a plain effect but passes over a root with
// nothing pending, so a keystroke walks the path to the field it changed and
// not the watches of all 500 layers of a long borehole. An object's own
// entries are watched one by one for the same reason: a new borehole name
// must not set up the watches of all its layers again.

import { untrack } from 'svelte';

type Container = Record<string, unknown> | unknown[];

/** Items of an array watched under one root. */
const RUN = 32;

function isContainer(v: unknown): v is Container {
  return typeof v === 'object' && v !== null;
}

export function watchDeep(value: unknown, changed: (what: object) => void): void {
  if (!isContainer(value)) return;
  $effect(() => {
    const stops: (() => void)[] = [];
    if (Array.isArray(value)) {
      // The items are read here: a new, moved or removed item is a change of
      // the array. Their watches hang from one root per run of items, so the
      // flush's path to one item passes a few dozen roots, not one per item.
      const items = [...value];
      for (let from = 0; from < items.length; from += RUN) {
        stops.push(
          $effect.root(() => {
            for (const item of items.slice(from, from + RUN)) {
              // A root inside a root outlives it: each is stopped on its own.
              if (isContainer(item)) stops.push($effect.root(() => watchDeep(item, changed)));
            }
          }),
        );
      }
    } else {
      // Only the keys are read here (Object.keys would read every value through
      // the proxy's descriptor trap, and so re-run on every change of one).
      for (const key of Reflect.ownKeys(value)) {
        if (typeof key === 'string') stops.push($effect.root(() => watchEntry(value, key, changed)));
      }
    }
    untrack(() => changed(value));
    return () => {
      for (const stop of stops) stop();
    };
  });
}

/** Watches one entry of an object: a new value is a change of the object; a container in it is watched in turn. */
function watchEntry(owner: Record<string, unknown>, key: string, changed: (what: object) => void): void {
  let first = true;
  $effect(() => {
    const entry = owner[key];
    if (first) first = false;
    else untrack(() => changed(owner));
    if (isContainer(entry)) return $effect.root(() => watchDeep(entry, changed));
  });
}
