// Saving and opening text files: native dialogs and the shell's file access
// inside the desktop window, a download and a file picker in a browser.
import { appendToFile, hasBridge, invoke, invokeReply } from '../storage/bridge';

/** True inside the desktop window (the shell's command bridge is present). */
export function isDesktop(): boolean {
  return hasBridge();
}

/**
 * Replaces every run of characters other than letters and digits of any
 * script, ".", "_" and "-" by one "_".
 */
export function safeFileName(text: string): string {
  return text.replace(/[^\p{L}\p{N}._-]+/gu, '_');
}

const RELEASE_DELAY_MS = 1000;

/** The start of the host's error text for a file past its size limit. */
const TOO_LARGE = 'too large:';

/** A file past the size limit of a read or a write (the host's refusal, or the browser's check). */
export class FileTooLarge extends Error {
  constructor() {
    super(TOO_LARGE);
  }
}

/** The host's refusal of a file past its size limit as FileTooLarge; any other failure as it is. */
export function asTooLarge(e: unknown): unknown {
  return e instanceof Error && e.message.startsWith(TOO_LARGE) ? new FileTooLarge() : e;
}

/** Shows why a file could not be saved (a cancelled dialog is no failure and never reaches here). */
export function reportSaveFailure(e: unknown): void {
  window.alert(`Soubor se nepodařilo uložit: ${e instanceof Error ? e.message : String(e)}`);
}

function download(name: string, text: string | string[], extension: string): void {
  const type = extension === 'svg' ? 'image/svg+xml' : 'application/json';
  // A string Blob is written as UTF-8 without a byte-order mark.
  const url = URL.createObjectURL(new Blob(Array.isArray(text) ? text : [text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), RELEASE_DELAY_MS);
}

/**
 * Writes the text to a file the user picks (desktop) or offers it as a
 * download (browser). Resolves true when written or handed over, false when
 * the user cancelled; a failing write rejects.
 */
export async function saveTextFile(defaultName: string, text: string, extension: string, filterName: string): Promise<boolean> {
  if (!isDesktop()) {
    download(defaultName, text, extension);
    return true;
  }
  const path = await invoke<string | null>('dialog_save', {
    defaultName,
    filters: [{ name: filterName, extensions: [extension] }],
  });
  if (!path) return false;
  await invoke('fs_write_text', { path, contents: text });
  return true;
}

export interface SavePieces {
  /** The file's text, piece by piece; the next piece is asked for once the last one is written. */
  pieces: Iterable<string>;
  /** Refused beyond this many bytes (FileTooLarge), and nothing written. */
  maxBytes: number;
}

/**
 * As saveTextFile, for a long text made piece by piece: no piece waits for
 * the others, and the window paints between them. In the desktop window the
 * host writes the pieces to a temporary file that replaces the chosen one
 * only once complete; any failure leaves the chosen file as it was.
 */
export async function saveTextPieces(defaultName: string, { pieces, maxBytes }: SavePieces, extension: string, filterName: string): Promise<boolean> {
  if (!isDesktop()) {
    const all: string[] = [];
    let bytes = 0;
    for (const piece of pieces) {
      bytes += new Blob([piece]).size;
      if (bytes > maxBytes) throw new FileTooLarge();
      all.push(piece);
    }
    download(defaultName, all, extension);
    return true;
  }
  const path = await pickSavePath(defaultName, extension, filterName);
  if (path === null) return false;
  await writeTextPieces(path, { pieces, maxBytes });
  return true;
}

/** The desktop window's file-save dialog with one filter: the picked path, or null when cancelled. */
export async function pickSavePath(defaultName: string, extension: string, filterName: string): Promise<string | null> {
  const path = await invoke<string | null>('dialog_save', {
    defaultName,
    filters: [{ name: filterName, extensions: [extension] }],
  });
  return path || null;
}

/** Writes the pieces to a path picked in the desktop window (see saveTextPieces). */
export async function writeTextPieces(path: string, { pieces, maxBytes }: SavePieces): Promise<void> {
  const handle = await invoke<number>('fs_write_open', { path, maxBytes });
  try {
    // Pieces come from JSON.stringify, which leaves no lone surrogate.
    for (const text of pieces) await appendToFile(handle, text);
  } catch (e) {
    // A failed piece has abandoned the file already; anything else has not.
    await invoke('fs_write_abort', { handle }).catch(() => {});
    throw asTooLarge(e);
  }
  await invoke('fs_write_close', { handle });
}

/**
 * An exchange file as opened: in a browser its bytes, in the desktop window
 * the host's reply with its JSON document (fs_read_json), or the path where
 * that waits (see invokeReply).
 */
export type OpenedFile = { bytes: Uint8Array } | { reply: string };

/**
 * Asks for a file of at most `maxBytes` bytes, refused (FileTooLarge) from
 * its size before it is read. Null when none was picked. In the desktop
 * window the file, a JSON document, stays in the host's reply for the
 * reader to take and parse.
 */
export async function openLargeJsonFile(extension: string, filterName: string, maxBytes: number): Promise<OpenedFile | null> {
  if (!isDesktop()) {
    const bytes = await pickFile(extension, maxBytes, async (file) => new Uint8Array(await file.arrayBuffer()));
    return bytes === null ? null : { bytes };
  }
  const path = await invoke<string | null>('dialog_open', {
    filters: [{ name: filterName, extensions: [extension, 'json'] }],
  });
  if (!path) return null;
  try {
    return { reply: await invokeReply('fs_read_json', { path, maxBytes }) };
  } catch (e) {
    throw asTooLarge(e);
  }
}

function pickFile<T = string>(extension: string, maxBytes = Infinity, read: (file: File) => Promise<T> = (file) => file.text() as Promise<T>): Promise<T | null> {
  return new Promise((resolve, reject) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = `.${extension},.json`;
    // A cancelled picker reports nothing, and the promise then never settles.
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      if (!file) resolve(null);
      else if (file.size > maxBytes) reject(new FileTooLarge());
      else read(file).then(resolve, reject);
    });
    input.click();
  });
}

/** The text of a file the user picks, or null when none was picked. */
export async function openTextFile(extension: string, filterName: string): Promise<string | null> {
  if (!isDesktop()) return pickFile(extension);
  const path = await invoke<string | null>('dialog_open', {
    filters: [{ name: filterName, extensions: [extension, 'json'] }],
  });
  if (!path) return null;
  return invoke<string>('fs_read_text', { path });
}
