// A command's round trip through the channel, measured from the page: 1,000 sequential calls
// of default_projects_root in the real desktop app. Prints the median and the 99th percentile.
import { launchStudio } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const xvfb = await startXvfb();
try {
  const studio = await launchStudio({ display: xvfb.display });
  try {
    const times = await studio.page.evaluate(async () => {
      for (let i = 0; i < 50; i++) await window.marrow.invoke('default_projects_root', {});
      const out = [];
      for (let i = 0; i < 1000; i++) {
        const t0 = performance.now();
        await window.marrow.invoke('default_projects_root', {});
        out.push(performance.now() - t0);
      }
      return out;
    });
    times.sort((a, b) => a - b);
    const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
    console.log(`channel round trip (default_projects_root, 1000 calls): median ${at(0.5).toFixed(3)} ms, p99 ${at(0.99).toFixed(3)} ms`);
  } finally {
    await studio.close();
  }
} finally {
  await xvfb.stop();
}
