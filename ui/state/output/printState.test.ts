import { describe, expect, it } from 'vitest';
import { followPrints, PRINT_EVENT, printState } from './printState.svelte';

describe('print state', () => {
  it('follows the host print events until stopped; anything else reads as no print', () => {
    const target = new EventTarget();
    const stop = followPrints(target);
    const send = (detail: unknown) => target.dispatchEvent(new CustomEvent(PRINT_EVENT, { detail }));
    send({ running: true });
    expect(printState.running).toBe(true);
    send({ running: false });
    expect(printState.running).toBe(false);
    send({ running: true });
    send({ running: 'yes' });
    expect(printState.running).toBe(false);
    send({ running: true });
    stop();
    send({ running: false });
    expect(printState.running).toBe(true);
    printState.running = false;
  });
});
