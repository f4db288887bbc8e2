// Prints how long the page takes to start the show at a frame: from the call that asks for it
// (what a key or the bar does) to that frame drawn on the page, in headless Chromium, for every
// chapter, a frame in the middle of the plasma and the last frame, three times each, with the
// Sound Blaster at 22050 Hz. Run after scripts/build-web and npm ci in tests/web:
//   node bench/page_jump.mjs
import { launch, serve } from '../tests/web/support.mjs';

const targets = [1, 688, 1339, 2403, 3153, 4193, 5307, 1800, 6739];
const chrome = await launch();
const server = await serve();
try {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 1152, height: 864 });
  await page.goto(server.url('?sound=sb:22050&loop'));
  await page.waitForFunction(() => window.korvidFrame > 100, { timeout: 60000 });
  let worst = 0;
  const lines = [];
  for (const target of targets) {
    const times = [];
    for (let i = 0; i < 3; ++i) {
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
      await new Promise((r) => setTimeout(r, 300));
    }
    times.sort((a, b) => a - b);
    worst = Math.max(worst, times[2]);
    lines.push(`  frame ${String(target).padStart(5)}: worst ${times[2].toFixed(1)} ms, ` +
      `median ${times[1].toFixed(1)} ms`);
  }
  console.log('request to the frame drawn on the page (Sound Blaster at 22050 Hz):');
  for (const line of lines) console.log(line);
  console.log(`worst of all: ${worst.toFixed(1)} ms`);
} finally {
  await chrome.close();
  await server.close();
}
