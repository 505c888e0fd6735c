// What the in-app benchmarks share: the picture the imports are timed on, a median timer and the
// same picture as pixels inside the page, and a watch on the window's frames while the worker
// does the heavy part of a workshop action.

/** The RGBA pixel at (x, y) of a disc and a ring on black, `side` pixels square. */
export function discPixel(side) {
  const c = side / 2, r = side * 0.4;
  return (x, y) => {
    const d = (x - c) ** 2 + (y - c) ** 2;
    return d < r * r * 0.5 ? [230, 230, 230, 255] : d < r * r ? [200, 60, 40, 255] : [0, 0, 0, 255];
  };
}

/**
 * Defines in the page `window.__medianMs(fn, runs)` (one warm-up call, then the median of
 * `runs` timed calls) and `window.__discPixels(side)` (the disc of `discPixel` as the RGBA bytes
 * a decoded picture hands to core).
 */
export function definePageTimers(page) {
  return page.evaluate(() => {
    window.__medianMs = (fn, runs) => {
      fn();
      const t = [];
      for (let k = 0; k < runs; k++) {
        const s = performance.now();
        fn();
        t.push(performance.now() - s);
      }
      return t.sort((a, b) => a - b)[Math.floor(runs / 2)];
    };
    window.__discPixels = (side) => {
      const px = new Uint8ClampedArray(side * side * 4);
      const c = side / 2, r = side * 0.4;
      for (let y = 0; y < side; y++)
        for (let x = 0; x < side; x++) {
          const d = (x - c) ** 2 + (y - c) ** 2, i = (y * side + x) * 4;
          px[i + 3] = 255;
          if (d < r * r * 0.5) px[i] = px[i + 1] = px[i + 2] = 230;
          else if (d < r * r) (px[i] = 200), (px[i + 1] = 60), (px[i + 2] = 40);
        }
      return px;
    };
  });
}

/** Starts timing an action in the page and watching the gaps between the frames it draws. */
export function startFrameWatch(page) {
  return page.evaluate(() => {
    window.__bench = { start: performance.now(), gap: 0, running: true };
    let last = performance.now();
    const tick = (t) => {
      window.__bench.gap = Math.max(window.__bench.gap, t - last);
      last = t;
      if (window.__bench.running) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

/** Ends the watch: the milliseconds since its start and the longest gap between two frames. */
export function endFrameWatch(page) {
  return page.evaluate(() => ((window.__bench.running = false), { ms: performance.now() - window.__bench.start, gap: window.__bench.gap }));
}
