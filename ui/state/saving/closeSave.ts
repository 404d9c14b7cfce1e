// Closing the desktop window: the host asks the page to finish saving first,
// so an edit typed within the autosave delay is not lost with the window.

/** The part of the store that saving before close needs. */
export interface SavingStore {
  readonly ready: boolean;
  readonly timer: unknown;
  readonly running: boolean;
  readonly again: boolean;
  readonly save: { status: string; error: string };
  flush(): Promise<void>;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * How long the page must stay without a new edit before the window may
 * close. The window hands key events to the page one at a time, so keys
 * typed just before the close can still reach the page after the request
 * to finish saving; they start the save timer again when they do.
 */
export const QUIET_MS = 200;

/**
 * Runs save passes until nothing is pending: no timer, no pass running or
 * requested, a last pass that found everything saved, and no edit for
 * QUIET_MS after it. Resolves with null when all is saved, or with the
 * error text of the pass that failed.
 */
export async function finishSaving(store: SavingStore): Promise<string | null> {
  if (!store.ready) return null;
  for (;;) {
    // A running pass copied the records when it began: wait for it, then
    // run one of our own over what was typed since.
    while (store.running) await wait(10);
    await store.flush();
    while (store.running) await wait(10);
    if (store.save.status === 'error') return store.save.error;
    if (store.timer !== null || store.again) continue;
    await wait(QUIET_MS);
    if (store.timer === null && !store.again && !store.running) return null;
  }
}

declare global {
  interface Window {
    /** Called by the desktop host when the user closes the window. */
    straloFinishSaving?: () => Promise<string | null>;
  }
}

/** Lets the desktop host ask for the last save before it closes the window. */
export function offerSaveBeforeClose(store: SavingStore): void {
  window.straloFinishSaving = () => finishSaving(store);
}
