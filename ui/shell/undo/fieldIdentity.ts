// How a form names the field a text belongs to: its record through the
// nearest `data-record` attribute, and the field within the record through
// its `name` (or id). The undo history and the caret's return both find a
// field by these names, so they hold across elements drawn anew and across
// one input showing record after record.

/** The record a field shows: its nearest `data-record`, or null for a field of no record. */
export const recordOf = (el: Element): string | null => el.closest('[data-record]')?.getAttribute('data-record') ?? null;

/** The name of a field within its record, or null when it has none. */
export const fieldNameOf = (el: Element): string | null => el.getAttribute('name') || el.id || null;

// A record without an id of its own, such as the output options, gets one
// per object, so a record replaced whole (a template applied) is another record.
const identities = new WeakMap<object, string>();
let next = 0;

/** The identity a form names such a record by in `data-record`. */
export function recordIdentity(record: object): string {
  let id = identities.get(record);
  if (id === undefined) identities.set(record, (id = `object-${++next}`));
  return id;
}
