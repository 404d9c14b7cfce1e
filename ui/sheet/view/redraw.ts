// When the sheets are drawn. A change only asks for a drawing; the drawing
// runs at the start of the next animation frame, once for however many
// changes came before it, so a burst of keys costs one redraw and a key
// never waits for one. Whatever reads the drawing itself (printing, the SVG
// export) first finishes a drawing that is still pending.

export interface Frames {
  request: (run: () => void) => number;
  cancel: (id: number) => void;
}

function browserFrames(): Frames {
  if (typeof requestAnimationFrame === 'function') {
    return { request: (run) => requestAnimationFrame(run), cancel: (id) => cancelAnimationFrame(id) };
  }
  return {
    request: (run) => setTimeout(run, 16) as unknown as number,
    cancel: (id) => clearTimeout(id),
  };
}

export interface FrameScheduler {
  /** Asks for one run of the drawing in the next frame (at most one is pending). */
  request: () => void;
  /** Runs a pending drawing now; false when none was pending. */
  finish: () => boolean;
  readonly pending: boolean;
  dispose: () => void;
}

export function frameScheduler(draw: () => void, frames: Frames = browserFrames()): FrameScheduler {
  let id: number | null = null;
  const run = () => {
    id = null;
    draw();
  };
  return {
    request() {
      if (id === null) id = frames.request(run);
    },
    finish() {
      if (id === null) return false;
      frames.cancel(id);
      run();
      return true;
    },
    get pending() {
      return id !== null;
    },
    dispose() {
      if (id !== null) frames.cancel(id);
      id = null;
    },
  };
}

const finishers = new Set<() => void>();

/** Registers a view's way to bring its drawing up to date at once; returns its removal. */
export function onFinishDrawing(finish: () => void): () => void {
  finishers.add(finish);
  return () => finishers.delete(finish);
}

/** Brings every mounted sheets view up to date now, in the DOM too (before printing or exporting). */
export function finishSheetDrawing(): void {
  for (const finish of finishers) finish();
}
