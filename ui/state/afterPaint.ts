// Work that must not hold back the frame being prepared: it runs once that
// frame has been painted (the next animation frame, then a task after it).

/** Runs `fn` after the next frame has been painted; returns a function that cancels it. */
export function afterPaint(fn: () => void): () => void {
  let cancelled = false;
  const run = () => {
    if (!cancelled) fn();
  };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(run, 0));
  else setTimeout(run, 0);
  return () => {
    cancelled = true;
  };
}
