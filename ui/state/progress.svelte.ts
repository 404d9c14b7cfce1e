// The one progress note of the page, for work that takes a while (a large
// export or import). It appears only once the work has run for a moment, so
// a quick one shows nothing.
export const progress = $state({ text: '' });

const SHOW_AFTER_MS = 400;

export interface ProgressNote {
  /** The note's text from now on (shown once the delay has passed). */
  set(text: string): void;
  /** Removes the note. */
  done(): void;
}

export function startProgress(text: string): ProgressNote {
  let current = text;
  let shown = false;
  const timer = setTimeout(() => {
    shown = true;
    progress.text = current;
  }, SHOW_AFTER_MS);
  return {
    set(next: string) {
      current = next;
      if (shown) progress.text = next;
    },
    done() {
      clearTimeout(timer);
      if (shown) progress.text = '';
    },
  };
}
