// When the application frame comes up. It waits for the start-up load and
// the interface's fonts, but for a second at most: a start that is ready
// sooner goes straight to the overview or the editor, so the window presents
// one first frame, drawn in its own fonts, rather than a loading screen and
// then frames that swap the fonts in (presenting a frame holds the desktop
// host's event loop, and with it the load's own answers). A longer start
// shows the loading screen from then on.

export const LOADING_SCREEN_AFTER_MS = 1000;

/** Settles when `started` settles or `ms` have passed, whichever comes first. */
export function startedOrAfter(started: Promise<unknown>, ms: number = LOADING_SCREEN_AFTER_MS): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    started.then(done, done);
  });
}

/** The faces of the interface's text, each with a sample of its Czech text and symbols. */
export const INTERFACE_FACES = [
  '400 13px "IBM Plex Sans"',
  '500 13px "IBM Plex Sans"',
  '600 13px "IBM Plex Sans"',
  '400 13px "IBM Plex Mono"',
] as const;
const SAMPLE = 'Aa Příliš žluťoučký kůň – 0,5 m … ⚠ ✕ ⧉ ▾ ＋';

/**
 * Starts loading the interface's faces for the text they will draw, while the
 * data loads. Settles when they have loaded or failed to.
 */
export function loadInterfaceFonts(fonts: Pick<FontFaceSet, 'load'> | undefined = globalThis.document?.fonts): Promise<void> {
  if (!fonts) return Promise.resolve();
  return Promise.allSettled(INTERFACE_FACES.map((face) => fonts.load(face, SAMPLE))).then(() => {});
}
