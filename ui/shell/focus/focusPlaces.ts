// Where the caret goes back to when what is shown changes under it (a tab
// closed, a dialog closed): the field that last had the focus in what is now
// shown. A place is a field of a record, named as the undo history names it
// (`data-record` and the field's name), so it is found again in elements
// drawn anew; when that record is not shown, the same field of the record
// that is; else the first field of the form shown (`data-form`).
import { fieldNameOf, recordOf } from '../undo/fieldIdentity';

export interface Place {
  record: string | null;
  field: string | null;
  start: number | null;
  end: number | null;
}

const FIELDS = 'input:not([type="checkbox"]):not([type="radio"]):not([type="button"]), textarea, select';

type Field = HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement;

/** Whether the element is a field of a form (not of a dialog) that a place can name. */
export function isFormField(el: Element | null): el is Field {
  return !!el && typeof el.matches === 'function' && el.matches(FIELDS) && el.closest('[role="dialog"]') === null;
}

const caretOf = (el: Field): [number | null, number | null] => {
  try {
    return 'selectionStart' in el && typeof el.selectionStart === 'number' ? [el.selectionStart, el.selectionEnd] : [null, null];
  } catch {
    return [null, null]; // an input without a caret
  }
};

export function placeOf(el: Field): Place {
  const [start, end] = caretOf(el);
  return { record: recordOf(el), field: fieldNameOf(el), start, end };
}

function fieldsIn(root: ParentNode): Field[] {
  return [...root.querySelectorAll<Field>(FIELDS)].filter((el) => isFormField(el) && !el.disabled);
}

/** The element for a place in the document: the same field of the same record, else of the record shown, else the form's first field. */
export function findPlace(doc: Document, place: Place | undefined): { el: Field; exact: boolean } | null {
  const form = doc.querySelector('[data-form]');
  const all = fieldsIn(doc);
  if (place && place.field !== null) {
    const exact = all.find((el) => fieldNameOf(el) === place.field && recordOf(el) === place.record);
    if (exact) return { el: exact, exact: true };
    const same = form && fieldsIn(form).find((el) => fieldNameOf(el) === place.field);
    if (same) return { el: same, exact: false };
  }
  const first = form ? fieldsIn(form)[0] : undefined;
  return first ? { el: first, exact: false } : null;
}

/** Focuses the field for a place, with its caret where it was, or at the end of the text of another field. */
export function goToPlace(doc: Document, place: Place | undefined): boolean {
  const found = findPlace(doc, place);
  if (!found) return false;
  const { el, exact } = found;
  el.focus({ preventScroll: false });
  if (el instanceof HTMLSelectElement) return true;
  const end = el.value.length;
  const start = exact && place?.start !== null && place?.start !== undefined ? Math.min(place.start, end) : end;
  const stop = exact && place?.end !== null && place?.end !== undefined ? Math.min(place.end, end) : end;
  try {
    el.setSelectionRange(start, stop);
  } catch {
    // an input without a caret
  }
  return true;
}

/** The place last focused in each view (a tab, the overview), kept as the focus moves. */
export class FocusMemory {
  private places = new Map<string, Place>();

  remember(view: string, el: Field): void {
    this.places.set(view, placeOf(el));
  }

  of(view: string): Place | undefined {
    return this.places.get(view);
  }

  forget(view: string): void {
    this.places.delete(view);
  }
}
