// Prints the embedding API's round trip in headless Chromium: docs/embed-example.html on one
// server with the page from another (another origin) in its frame, Sound Blaster at 22050 Hz.
// For each target, three times: from the parent's seekTo message to the new picture drawn in the
// frame (its next animation frame with the target on screen), and to the parent's "timeupdate"
// of that frame. Run after scripts/build-web and npm ci in tests/web:
//   node bench/page_embed.mjs
import path from 'node:path';
import { launch, root, serve } from '../tests/web/support.mjs';

const kFrame = 1796 / 125875;
const targets = [5, 10, 20, 30, 45, 60, 90];  // seconds
const chrome = await launch();
const parents = await serve({ 'embed-example.html': path.join(root, 'docs/embed-example.html') });
const pages = await serve();
try {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 900, height: 900 });
  const src = pages.url('?sound=sb:22050&autoplay&loop');
  await page.goto(parents.urlOf('embed-example.html', `?src=${encodeURIComponent(src)}`));
  const frame = await (await page.waitForSelector('#korvid')).contentFrame();
  await frame.waitForFunction(() => window.korvidFrame > 100, { timeout: 60000 });
  const lines = [];
  let worst = 0;
  for (const seconds of targets) {
    const target = 1 + Math.round(seconds / kFrame);
    const drawn = [];
    const told = [];
    for (let i = 0; i < 3; ++i) {
      // The frame notes when the target is first drawn, on the clock both documents share.
      const seen = frame.evaluate((f) => new Promise((resolve) => {
        const look = () => {
          if (window.korvidFrame === f) resolve(performance.timeOrigin + performance.now());
          else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }), target);
      const { sent, heard } = await page.evaluate((s, f, frameSeconds) => new Promise((resolve) => {
        const from = window.korvidEmbed.heard.length;
        const at = performance.timeOrigin + performance.now();
        window.korvidEmbed.send('seekTo', s);
        const wait = () => {
          const h = window.korvidEmbed.heard.slice(from).find((m) =>
            m.data.event === 'timeupdate' &&
            Math.abs(m.data.value.seconds - (f - 1) * frameSeconds) < frameSeconds / 2);
          if (h) resolve({ sent: at, heard: performance.timeOrigin + h.at });
          else setTimeout(wait, 1);
        };
        wait();
      }), seconds, target, kFrame);
      drawn.push(await seen - sent);
      told.push(heard - sent);
      await new Promise((resolve) => { setTimeout(resolve, 300); });
    }
    drawn.sort((a, b) => a - b);
    told.sort((a, b) => a - b);
    worst = Math.max(worst, drawn[2]);
    lines.push(`  seekTo(${String(seconds).padStart(2)}) (frame ${String(target).padStart(4)}): ` +
      `drawn ${drawn[1].toFixed(1)} ms median, ${drawn[2].toFixed(1)} worst; timeupdate at the ` +
      `parent ${told[1].toFixed(1)} median, ${told[2].toFixed(1)} worst`);
  }
  console.log("seekTo from the parent page to the new picture (Sound Blaster at 22050 Hz):");
  for (const line of lines) console.log(line);
  console.log(`worst of all: ${worst.toFixed(1)} ms`);
} finally {
  await chrome.close();
  await parents.close();
  await pages.close();
}
