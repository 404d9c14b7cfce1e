// Saving and opening text files: native dialogs and the shell's file access
// inside the desktop window, a download and a file picker in a browser.
import { hasBridge, invoke } from '../storage/bridge';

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

function download(name: string, text: string, extension: string): void {
  const type = extension === 'svg' ? 'image/svg+xml' : 'application/json';
  // A string Blob is written as UTF-8 without a byte-order mark.
  const url = URL.createObjectURL(new Blob([text], { type }));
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

function pickFile(extension: string): Promise<string | null> {
  return new Promise((resolve, reject) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = `.${extension},.json`;
    // A cancelled picker reports nothing, and the promise then never settles.
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      if (!file) resolve(null);
      else file.text().then(resolve, reject);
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
