// Whether the desktop program is making a print of the sheets. The host
// tells the page through the window event "stralo-print" ({detail: {running}})
// when a print starts and when it has ended; the status bar shows it.

export const PRINT_EVENT = 'stralo-print';

export const printState = $state({ running: false });

/** Follows the host's print events on `target`; returns the function that stops following. */
export function followPrints(target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window): () => void {
  const listener = (e: Event): void => {
    const detail = (e as CustomEvent<unknown>).detail;
    printState.running = typeof detail === 'object' && detail !== null && (detail as { running?: unknown }).running === true;
  };
  target.addEventListener(PRINT_EVENT, listener);
  return () => target.removeEventListener(PRINT_EVENT, listener);
}
