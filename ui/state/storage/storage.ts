// The one storage adapter of the page: the native database behind the desktop
// shell's commands, or IndexedDB when the page runs in an ordinary browser as
// the demonstration. The adapters take their types from storageAdapter.ts, so
// choosing one here imports nothing that imports this module back.
import { hasBridge } from './bridge';
import { createBrowserStorage } from './browserStorage';
import { createDesktopStorage } from './desktopStorage';
import type { StorageAdapter } from './storageAdapter';

/** True exactly when the page keeps its data in the browser (no desktop shell). */
export const isWebDemo: boolean = !hasBridge();

export const storage: StorageAdapter = isWebDemo ? createBrowserStorage() : createDesktopStorage();
