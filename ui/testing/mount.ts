// Mounting helper for component tests: Svelte's own mount keeps accessor
// props intact, so a test can watch a bound prop being written.
import { flushSync, mount, unmount, type Component } from 'svelte';

const mounted: Record<string, unknown>[] = [];

export function mountInBody<P extends Record<string, unknown>>(component: Component<P>, props: P): () => void {
  const target = document.createElement('div');
  document.body.appendChild(target);
  const instance = mount(component, { target, props });
  mounted.push(instance);
  flushSync();
  return () => {
    unmount(instance);
    target.remove();
  };
}

export function unmountAll(): void {
  for (const instance of mounted.splice(0)) void unmount(instance);
  document.body.innerHTML = '';
}
