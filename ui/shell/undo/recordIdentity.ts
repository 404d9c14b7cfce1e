// The identity a form names its record by (`data-record`) when the record
// has no id of its own, such as the output options: one per object, so a
// record replaced whole (a template applied) is another record.
const identities = new WeakMap<object, string>();
let next = 0;

export function recordIdentity(record: object): string {
  let id = identities.get(record);
  if (id === undefined) identities.set(record, (id = `object-${++next}`));
  return id;
}
