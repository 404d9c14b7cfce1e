// The faces the log sheet draws with (declared in ./sheet-fonts.css)
// and their loading. A canvas measures with a web font only once it has
// loaded and with a fallback face before, so the sheets are laid out only
// after these faces have loaded, and laid out again whenever a face finishes
// loading later (a font that took longer than the wait, or was dropped and
// fetched again).

import './sheet-fonts.css';

/** The family names the sheet's font lists start with; the style sheet gives each a face. */
export const sheetFontFamilies = Object.freeze(['Arial', 'Times New Roman', 'Arial Narrow'] as const);

/** The styles the sheet draws in: regular, bold, italic. */
const STYLES = ['normal 400', 'normal 700', 'italic 400'] as const;

/** One character of each declared subset (basic and extended Latin, the signs), so every face is fetched. */
const SAMPLE = 'Aa Čč ∅';

/** How long the first layout waits for the faces before it goes ahead (and redoes itself once they arrive). */
const WAIT_MS = 3000;

interface FontState {
  /** The sheets may be laid out: the faces have loaded, failed, or were waited for long enough. */
  ready: boolean;
  /** Counts face loads finished after `ready`; measurers are rebuilt when it changes. */
  epoch: number;
}

export const sheetFonts: FontState = $state({ ready: false, epoch: 0 });

let started = false;
let settled: Promise<void> = Promise.resolve();

/** The font set of the document, where there is one (not in a test DOM or without a document). */
function fontSet(): FontFaceSet | null {
  if (typeof document === 'undefined') return null;
  const fonts = (document as Document & { fonts?: FontFaceSet }).fonts;
  return fonts && typeof fonts.load === 'function' ? fonts : null;
}

/** The font shorthands that load every face of the sheet. */
export function sheetFontQueries(): string[] {
  return sheetFontFamilies.flatMap((family) => STYLES.map((style) => `${style} 10px "${family}"`));
}

/**
 * Starts loading the sheet's faces once; `sheetFonts.ready` turns true when
 * all have settled (a face that fails leaves the fallback, which then both
 * draws and measures). Resolves at that moment.
 */
export function loadSheetFonts(): Promise<void> {
  const fonts = fontSet();
  if (!fonts) {
    sheetFonts.ready = true;
    return Promise.resolve();
  }
  if (started) return settled;
  started = true;
  const families = new Set<string>(sheetFontFamilies);
  fonts.addEventListener('loadingdone', (event) => {
    const faces = (event as FontFaceSetLoadEvent).fontfaces ?? [];
    if (sheetFonts.ready && faces.some((f) => families.has(f.family.replace(/^["']|["']$/g, '')))) sheetFonts.epoch++;
  });
  const loads = Promise.all(sheetFontQueries().map((q) => fonts.load(q, SAMPLE).catch(() => [])));
  const timeout = new Promise<void>((resolve) => setTimeout(resolve, WAIT_MS));
  settled = Promise.race([loads.then(() => undefined), timeout]).then(() => {
    sheetFonts.ready = true;
  });
  return settled;
}
