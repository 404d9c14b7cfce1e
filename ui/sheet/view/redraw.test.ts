import { describe, expect, test, vi } from 'vitest';
import { frameScheduler, type Frames } from './redraw';

/** Frames run by hand. */
function manualFrames() {
  const queued = new Map<number, () => void>();
  let next = 1;
  const frames: Frames = {
    request: (run) => (queued.set(next, run), next++),
    cancel: (id) => void queued.delete(id),
  };
  const runFrame = () => {
    const runs = [...queued.values()];
    queued.clear();
    for (const run of runs) run();
  };
  return { frames, runFrame, queued };
}

describe('frame scheduler', () => {
  test('a burst of requests draws once, in the next frame', () => {
    const { frames, runFrame, queued } = manualFrames();
    const draw = vi.fn();
    const s = frameScheduler(draw, frames);
    for (let i = 0; i < 20; i++) s.request();
    expect(draw).not.toHaveBeenCalled();
    expect(queued.size).toBe(1);
    runFrame();
    expect(draw).toHaveBeenCalledTimes(1);
    runFrame();
    expect(draw).toHaveBeenCalledTimes(1);
    s.request();
    runFrame();
    expect(draw).toHaveBeenCalledTimes(2);
  });

  test('finish draws a pending drawing at once and the frame then draws nothing', () => {
    const { frames, runFrame } = manualFrames();
    const draw = vi.fn();
    const s = frameScheduler(draw, frames);
    expect(s.finish()).toBe(false);
    s.request();
    expect(s.pending).toBe(true);
    expect(s.finish()).toBe(true);
    expect(draw).toHaveBeenCalledTimes(1);
    runFrame();
    expect(draw).toHaveBeenCalledTimes(1);
    s.request();
    s.dispose();
    runFrame();
    expect(draw).toHaveBeenCalledTimes(1);
  });
});
