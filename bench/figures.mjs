// How the desktop benchmarks print and reduce their figures. scripts/bench
// collects the lines "BENCH<TAB>name<TAB>value<TAB>unit<TAB>target".
export const line = (name, value, unit, target) => console.log(['BENCH', name, value, unit, target].join('\t'));
export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
/** The mean without the smallest and the largest fifth. */
export const trimmedMean = (xs) => {
  const sorted = [...xs].sort((a, b) => a - b);
  const cut = Math.floor(sorted.length / 5);
  const kept = sorted.slice(cut, sorted.length - cut);
  return kept.reduce((sum, x) => sum + x, 0) / kept.length;
};
