// Prints how long the page takes to start the show at a frame: from the call that asks for it
// (what a key or the bar does) to that frame drawn on the page, in headless Chromium, for 20
// frames spread over each chapter, with the Sound Blaster at 22050 Hz. Run after
// scripts/build-web and npm ci in tests/web:
//   node bench/page_jump.mjs
import { launch, serve } from '../tests/web/support.mjs';

const chapters = [['titles', 1, 687], ['logo', 688, 1338], ['plasma', 1339, 2402],
  ['grid', 2403, 3152], ['scroller', 3153, 4192], ['cloud', 4193, 5306],
  ['credits', 5307, 6739]];
const kEach = 20;
const chrome = await launch();
const server = await serve();
try {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 1152, height: 864 });
  await page.goto(server.url('?sound=sb:22050&loop'));
  await page.waitForFunction(() => window.korvidFrame > 100, { timeout: 60000 });
  let worst = 0;
  const lines = [];
  for (const [name, first, last] of chapters) {
    const times = [];
    for (let i = 0; i < kEach; ++i) {
      const target = first + Math.round(i * (last - first) / (kEach - 1));
      times.push(await page.evaluate(async (frame) => {
        const from = performance.now();
        _korvid_jump(frame);
        // Frame 1 of a run comes with the music's start, and the frames after it at once when
        // the music began more than a frame before: any of the first few counts.
        const near = () => window.korvidFrame >= frame && window.korvidFrame <= frame + 3;
        while (!near()) await new Promise((r) => setTimeout(r, 0));
        // Drawn on the page at the next animation frame.
        await new Promise((r) => requestAnimationFrame(() => r()));
        return performance.now() - from;
      }, target));
      await new Promise((r) => setTimeout(r, 150));
    }
    times.sort((a, b) => a - b);
    worst = Math.max(worst, times.at(-1));
    lines.push(`  ${name.padEnd(8)} (${kEach} frames from ${first} to ${last}): worst ` +
      `${times.at(-1).toFixed(1)} ms, median ${times[kEach / 2].toFixed(1)} ms`);
  }
  console.log('request to the frame drawn on the page (Sound Blaster at 22050 Hz):');
  for (const line of lines) console.log(line);
  console.log(`worst of all: ${worst.toFixed(1)} ms`);
} finally {
  await chrome.close();
  await server.close();
}
