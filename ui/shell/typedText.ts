// Typing and pasting put text into the records through the fields' own
// bindings. A listener ahead of all of them (capturing on the window) makes
// a field's text well-formed before any binding reads it, so a lone
// surrogate never reaches the store from the keyboard or the clipboard.
import { wellFormed } from '../records/wellFormed';

function cleanField(event: Event): void {
  const field = event.target;
  if (!(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement)) return;
  const text = field.value;
  const clean = wellFormed(text);
  if (clean === text) return;
  const caret = field.selectionStart;
  field.value = clean;
  // The replacement keeps the length, so the caret can stay where it was.
  if (caret !== null) field.setSelectionRange(caret, caret);
}

/** Cleans the text of every input and text area of the page as it is typed or pasted. */
export function keepTypedTextWellFormed(target: Window = window): () => void {
  target.addEventListener('input', cleanField, { capture: true });
  return () => target.removeEventListener('input', cleanField, { capture: true });
}
