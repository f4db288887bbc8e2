// Prints what a drag along the page's strip shows, in headless Chromium with the Sound Blaster
// at 22050 Hz: how long a move of the pointer takes to a picture within 35 frames of the frame
// under it drawn on the page (for 20 frames spread over each chapter, from a strip whose
// pictures the show has passed, and the first time), how long a pointer at rest takes to its
// exact frame, how long a release takes to the show playing on from there, and the pictures a
// second of a drag at a hand's pace (a position every 16 ms). Run after scripts/build-web and
// npm ci in tests/web:
//   node bench/page_preview.mjs
import { launch, serve } from '../tests/web/support.mjs';

const chapters = [['titles', 1, 687], ['logo', 688, 1338], ['plasma', 1339, 2402],
  ['grid', 2403, 3152], ['scroller', 3153, 4192], ['cloud', 4193, 5306],
  ['credits', 5307, 6739]];
const kEach = 20;
const chrome = await launch();
const server = await serve();

// In the page: the time from a preview of `frame` to a picture within `within` frames of it
// drawn.
function previewTime(page, frame, within) {
  return page.evaluate(async (f, w) => {
    const from = performance.now();
    _korvid_preview(f);
    while (Math.abs(window.korvidFrame - f) > w) await new Promise((r) => setTimeout(r, 0));
    await new Promise((r) => requestAnimationFrame(() => r()));
    return performance.now() - from;
  }, frame, within);
}
const line = (name, times) => {
  times.sort((a, b) => a - b);
  return `  ${name.padEnd(8)}: worst ${times.at(-1).toFixed(1)} ms, median ` +
    `${times[Math.floor(times.length / 2)].toFixed(1)} ms`;
};

try {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 1152, height: 864 });
  await page.goto(server.url('?sound=sb:22050&loop'));
  await page.waitForFunction(() => window.korvidFrame > 100, { timeout: 60000 });
  // The first time: a drag that goes through the show from its start, to each chapter's middle.
  const first = [];
  for (const [name, from, to] of chapters) {
    first.push([name, await previewTime(page, Math.round((from + to) / 2), 35)]);
  }
  await page.evaluate(() => _korvid_preview_end(3000));
  await new Promise((r) => setTimeout(r, 500));
  // From a strip the show has been through: 20 frames of each chapter, in a drag that goes back
  // and forth, and the exact frame of a pointer at rest there.
  const near = [];
  const exact = [];
  let worstNear = 0;
  let worstExact = 0;
  for (const [name, from, to] of chapters) {
    const times = [];
    const rests = [];
    for (let i = 0; i < kEach; ++i) {
      const target = from + Math.round(((i * 7) % kEach) * (to - from) / (kEach - 1));
      times.push(await previewTime(page, target, 35));
      rests.push(await previewTime(page, target, 0));
    }
    worstNear = Math.max(worstNear, ...times);
    worstExact = Math.max(worstExact, ...rests);
    near.push(line(name, times));
    exact.push(line(name, rests));
  }
  // Let go: the time to the show playing on from the frame it was let go at.
  const releases = [];
  for (const [, from, to] of chapters) {
    const target = Math.round((from + to) / 2);
    await previewTime(page, target, 0);
    releases.push(await page.evaluate(async (f) => {
      const start = performance.now();
      _korvid_preview_end(f);
      while (!(window.korvidFrame >= f + 1 && window.korvidFrame < f + 5 &&
        !_korvid_previewing())) {
        await new Promise((r) => setTimeout(r, 0));
      }
      await new Promise((r) => requestAnimationFrame(() => r()));
      return performance.now() - start;
    }, target));
    await new Promise((r) => setTimeout(r, 300));
  }
  // A drag over the whole strip and back at a hand's pace, the show paused before: the
  // pictures drawn a second.
  await page.evaluate(() => _korvid_set_paused(1));
  await page.mouse.move(600, 800);
  await page.mouse.move(610, 850);
  await page.waitForSelector('#korvid-bar', { visible: true });
  const box = await page.$eval('#korvid-track', (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.left, y: r.top + r.height / 2, width: r.width };
  });
  // Each animation frame that draws another frame than the one before counts.
  await page.evaluate(() => {
    window.drawnPictures = 0;
    let last = window.korvidFrame;
    const frame = () => {
      if (window.korvidFrame !== last) window.drawnPictures += 1;
      last = window.korvidFrame;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  const client = await page.createCDPSession();
  const mouse = (type, x) => client.send('Input.dispatchMouseEvent',
    { type, x, y: box.y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1 });
  await mouse('mousePressed', box.x + 2);
  const started = Date.now();
  const steps = 240;
  const sent = [];
  for (let i = 0; i <= steps; ++i) {
    const along = i <= steps / 2 ? 2 * i / steps : 2 - 2 * i / steps;
    sent.push(mouse('mouseMoved', box.x + 2 + along * (box.width - 4)));
    await new Promise((r) => setTimeout(r, 16));
  }
  await Promise.all(sent);
  const seconds = (Date.now() - started) / 1000;
  const pictures = await page.evaluate(() => window.drawnPictures);
  await mouse('mouseReleased', box.x + 2);

  console.log('a preview, from the call to a picture within 35 frames drawn on the page:');
  console.log('  the first time (the show held runs there on the virtual clock):');
  for (const [name, time] of first) console.log(`    ${name.padEnd(8)}: ${time.toFixed(1)} ms`);
  console.log(`  through frames the show has passed (${kEach} frames a chapter):`);
  for (const text of near) console.log('  ' + text);
  console.log(`  worst of all: ${worstNear.toFixed(1)} ms`);
  console.log('the exact frame of a pointer at rest:');
  for (const text of exact) console.log(text);
  console.log(`  worst of all: ${worstExact.toFixed(1)} ms`);
  console.log('let go in the middle of each chapter, to the show playing on from there: ' +
    releases.map((t) => t.toFixed(0)).join(', ') + ' ms');
  console.log(`a drag along the whole strip and back in ${seconds.toFixed(1)} s: ` +
    `${(pictures / seconds).toFixed(1)} new pictures drawn a second`);
} finally {
  await chrome.close();
  await server.close();
}
