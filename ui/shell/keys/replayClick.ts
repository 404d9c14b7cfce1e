// Plays a mouse click again that was held back from the page: the focus
// moves as the press would have moved it, then copies of the held events go
// to their targets in their order, so every listener sees the click as if
// it had come only now.

const FOCUSABLE = 'button, a[href], input, select, textarea, summary, [tabindex], [contenteditable]:not([contenteditable="false"])';

/** The element a press on `target` focuses, or null when the press leaves no element focused. */
export function focusTargetOf(target: Element): HTMLElement | null {
  const el = target.closest(FOCUSABLE) as HTMLElement | null;
  if (!el || (el as HTMLButtonElement).disabled) return null;
  return el;
}

/** A copy of a mouse or pointer event that can be dispatched again. */
export function copyMouseEvent(e: MouseEvent): MouseEvent {
  const init: PointerEventInit = {
    bubbles: e.bubbles,
    cancelable: e.cancelable,
    composed: e.composed,
    view: e.view,
    detail: e.detail,
    screenX: e.screenX,
    screenY: e.screenY,
    clientX: e.clientX,
    clientY: e.clientY,
    ctrlKey: e.ctrlKey,
    shiftKey: e.shiftKey,
    altKey: e.altKey,
    metaKey: e.metaKey,
    button: e.button,
    buttons: e.buttons,
    relatedTarget: e.relatedTarget,
  };
  if (typeof PointerEvent === 'function' && e instanceof PointerEvent) {
    return new PointerEvent(e.type, { ...init, pointerId: e.pointerId, pointerType: e.pointerType, isPrimary: e.isPrimary });
  }
  return new MouseEvent(e.type, init);
}

export interface HeldEvent {
  event: MouseEvent;
  target: EventTarget;
}

/** Moves the focus as the held press would have, then dispatches copies of the held events. */
export function replayClick(doc: Document, held: readonly HeldEvent[]): void {
  const press = held.find((h) => h.event.type === 'mousedown' || h.event.type === 'pointerdown');
  const pressed = press?.target as Element | undefined;
  if (pressed && pressed.isConnected && press?.event.button === 0) {
    const focus = focusTargetOf(pressed);
    if (focus) focus.focus({ preventScroll: true });
    else (doc.activeElement as HTMLElement | null)?.blur?.();
  }
  for (const h of held) {
    if ((h.target as Node).isConnected === false) continue;
    h.target.dispatchEvent(copyMouseEvent(h.event));
  }
}
