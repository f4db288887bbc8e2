// The strip in headless Chromium: a drag along it, the mouse's or a finger's, shows the frame
// under the pointer as it moves (at least 20 pictures a second, each within 35 frames of the
// pointer's frame, the exact one where it rests) and lands where it is let go; a tap lands on
// the frame under the finger, whatever name is there; the bar beside the picture of a phone held
// sideways; the overlays off the picture where the black has room, readable on a white one.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  drawn, expectCapture, launch, openPlayer, readPng, serve, waitForFrame, waitUntil,
} from './support.mjs';

const kLandscape = { width: 844, height: 390, isMobile: true, hasTouch: true,
  deviceScaleFactor: 2, isLandscape: true };
const kLast = 6739;

let chrome;
let server;
before(async () => {
  chrome = await launch();
  server = await serve();
});
after(async () => {
  await chrome?.close();
  await server?.close();
});

// Records in the page every frame put on screen and every pointer position on the strip, with
// their times.
function record(page) {
  return page.evaluate(() => {
    window.shownFrames = [];
    window.pointerFrames = [];
    const track = document.getElementById('korvid-track');
    const under = (x) => {
      const r = track.getBoundingClientRect();
      return 1 + Math.round(Math.min(1, Math.max(0, (x - r.left) / r.width)) * 6738);
    };
    for (const type of ['pointerdown', 'pointermove', 'pointerup']) {
      track.addEventListener(type, (e) =>
        window.pointerFrames.push([performance.now(), under(e.clientX), type]), true);
    }
    const kept = Object.getOwnPropertyDescriptor(window, 'korvidFrame');
    Object.defineProperty(window, 'korvidFrame', {
      configurable: true,
      get: kept.get,
      set: (value) => {
        kept.set(value);
        window.shownFrames.push([performance.now(), value]);
      },
    });
  });
}

// A pointer's path along the strip at a hand's pace: one position every 16 ms, sent as a mouse
// or a touch screen sends them, whether or not the page has taken the one before.
async function slide(page, kind, points) {
  const client = await page.createCDPSession();
  const sent = [];
  const send = (phase, [x, y]) => (kind === 'touch'
    ? client.send('Input.dispatchTouchEvent', { type: `touch${phase}`,
      touchPoints: phase === 'End' ? [] : [{ x, y }] })
    : client.send('Input.dispatchMouseEvent', { type: { Start: 'mousePressed', Move: 'mouseMoved',
      End: 'mouseReleased' }[phase], x, y, button: 'left', buttons: phase === 'End' ? 0 : 1,
    clickCount: 1 }));
  await send('Start', points[0]);
  for (const point of points.slice(1)) {
    sent.push(send('Move', point));
    await new Promise((r) => setTimeout(r, 16));
  }
  await Promise.all(sent);
  return { end: () => send('End', points.at(-1)), detach: () => client.detach() };
}

async function strip(page) {
  return page.$eval('#korvid-track', (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.left, y: r.top + r.height / 2, width: r.width, height: r.height };
  });
}
const xOf = (box, frame) => box.x + (frame - 1) / (kLast - 1) * box.width;

// The pictures shown while the pointer was down: how many a second, and the farthest any was
// from the pointer's frame at its time.
function judge({ shownFrames, pointerFrames }, what) {
  const down = pointerFrames.find(([, , type]) => type === 'pointerdown')[0];
  const up = pointerFrames.find(([, , type]) => type === 'pointerup')[0];
  const shown = shownFrames.filter(([t]) => t > down && t < up);
  let farthest = 0;
  for (const [t, frame] of shown) {
    const pointer = pointerFrames.filter(([pt]) => pt <= t).pop()[1];
    farthest = Math.max(farthest, Math.abs(pointer - frame));
    if (process.env.KORVID_DEBUG_DRAG) console.log(Math.round(t - down), frame, pointer);
  }
  const rate = shown.length / ((up - down) / 1000);
  const moves = pointerFrames.filter(([t, , type]) => type === 'pointermove' && t < up).length /
    ((up - down) / 1000);
  assert.ok(rate >= 20, `${what}: ${rate.toFixed(1)} pictures a second, the pointer ` +
    `${moves.toFixed(1)} moves a second`);
  assert.ok(farthest <= 35, `${what}: a picture ${farthest} frames from the pointer's`);
  return { rate, farthest };
}

test('a mouse\'s drag along the strip shows the frames under it and lands where it is let go',
  async () => {
    const { page, errors } = await openPlayer(chrome.browser, server.url('?sound=sb:16000'),
      { width: 1024, height: 900 });
    await waitForFrame(page, 60);
    await page.mouse.move(500, 400);
    await page.mouse.move(510, 880);
    await page.waitForSelector('#korvid-bar', { visible: true });
    const box = await strip(page);
    await record(page);
    // Forward over the whole show in two seconds, the first time its frames are seen (the
    // show's runs on the virtual clock go through the plasma at about 5,500 frames a second),
    // then back over them in one, a step every sixtieth of a second as a hand moves; then
    // still a while, at a frame no picture is kept for.
    const path = [];
    for (let f = 100; f <= 6600; f += 55) path.push(f);
    for (let f = 6600; f >= 1000; f -= 110) path.push(f);
    const rest = 2999;
    path.push(rest);
    const hand = await slide(page, 'mouse', path.map((f) => [xOf(box, f), box.y]));
    const restAt = await page.evaluate(() => window.pointerFrames.at(-1)[1]);
    await waitUntil(page, `the exact frame ${restAt} under the still pointer`,
      (f) => window.korvidFrame === f, 3000, restAt);
    const atRest = await page.evaluate(() => {
      const canvas = document.getElementById('korvid-picture');
      return Array.from(canvas.getContext('2d').getImageData(0, 0, 320, 400).data);
    });
    await expectCapture(page, restAt, atRest);
    await hand.end();
    await hand.detach();
    const seen = judge(await page.evaluate(() => ({ shownFrames: window.shownFrames,
      pointerFrames: window.pointerFrames })), 'the mouse');
    console.log(`mouse drag: ${seen.rate.toFixed(1)} pictures a second, farthest ` +
      `${seen.farthest} frames`);
    // Let go: the show lands there and plays on, with its music from that frame's sample.
    await waitUntil(page, 'the show playing on from where it was let go',
      (f) => !_korvid_previewing() && window.korvidFrame > f + 10, 5000, restAt);
    assert.equal(await page.evaluate(() => window.korvidStarts > 1), true, 'the music again');
    assert.deepEqual(errors, []);
    await page.close();
  });

test('a phone held sideways: the bar beside the picture, a finger\'s drag along the strip ' +
  'shows the frames under it, and a tap lands under the finger whatever name is there',
async () => {
  const { page, errors } = await openPlayer(chrome.browser, server.url('?sound=none'),
    kLandscape);
  await waitForFrame(page, 30);
  // A tap in the black beside the picture brings the bar, which stands in that black.
  await page.touchscreen.tap(20, 200);
  await page.waitForSelector('#korvid-bar', { visible: true });
  const laid = await page.evaluate(() => {
    const r = document.getElementById('korvid-bar').getBoundingClientRect();
    const p = { width: 390 * 4 / 3, height: 390 };
    p.x = (innerWidth - p.width) / 2;
    return { bar: { x: r.left, y: r.top, width: r.width, height: r.height }, picture: p };
  });
  assert.ok(laid.bar.x >= laid.picture.x + laid.picture.width - 1 &&
    laid.bar.x + laid.bar.width <= 844 + 1 && laid.bar.y >= 0 &&
    laid.bar.y + laid.bar.height <= 390 + 1, JSON.stringify(laid));
  const box = await strip(page);
  // A tap at 60% of the strip, where the cloud's name stands, lands on the frame under it.
  const sixty = 1 + Math.round(0.6 * (kLast - 1));
  await page.touchscreen.tap(xOf(box, sixty), box.y);
  await waitUntil(page, `frame ${sixty} under the finger`, (f) =>
    !_korvid_previewing() && window.korvidFrame >= f && window.korvidFrame < f + 20, 5000, sixty);
  // A finger's drag: the strip follows it, at the mouse's pace, past the frames the show has
  // been through.
  await page.touchscreen.tap(20, 200);
  await record(page);
  const path = [];
  for (let f = 1500; f <= 5000; f += 55) path.push([xOf(box, f), box.y]);
  const finger = await slide(page, 'touch', path);
  await finger.end();
  await finger.detach();
  const seen = judge(await page.evaluate(() => ({ shownFrames: window.shownFrames,
    pointerFrames: window.pointerFrames })), 'the finger');
  console.log(`finger drag: ${seen.rate.toFixed(1)} pictures a second, farthest ` +
    `${seen.farthest} frames`);
  const end = await page.evaluate(() => window.pointerFrames.at(-1)[1]);
  await waitUntil(page, `landed on ${end}`, (f) => !_korvid_previewing() &&
    window.korvidFrame >= f && window.korvidFrame < f + 30, 5000, end);
  assert.deepEqual(errors, []);
  await page.close();
});

// Within a box of a screenshot: the light of its ground (the light most of it has) and of its
// lightest pixel, 0 to 255.
function lightsIn(shot, box) {
  const counts = new Map();
  let lightest = 0;
  for (let y = Math.ceil(box.y); y < Math.floor(box.y + box.height); ++y) {
    for (let x = Math.ceil(box.x); x < Math.floor(box.x + box.width); ++x) {
      const i = 4 * (y * shot.width + x);
      const light = Math.round((shot.rgba[i] + shot.rgba[i + 1] + shot.rgba[i + 2]) / 3);
      counts.set(light, (counts.get(light) ?? 0) + 1);
      lightest = Math.max(lightest, light);
    }
  }
  const ground = [...counts].sort((a, b) => b[1] - a[1])[0][0];
  return { ground, lightest };
}

test('the hint and the button keep off the picture where the black has room, and read on ' +
  'a white picture', async () => {
  const strict = await launch('chrome', { gesture: true });
  try {
    for (const viewport of [{ width: 1280, height: 800 }, { width: 800, height: 600 }]) {
      const what = `${viewport.width} x ${viewport.height}`;
      const { page, errors } = await openPlayer(strict.browser,
        server.url('?sound=sb:16000#t=1200'), viewport);
      await page.waitForSelector('#korvid-hint', { visible: true });
      // The logo's pause on white, while the overlays are still there (no movement yet).
      await waitForFrame(page, 1210);
      await drawn(page);
      const boxes = await page.evaluate(() => ['korvid-fullscreen', 'korvid-hint'].map((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { id, x: r.left, y: r.top, width: r.width, height: r.height };
      }));
      const shot = readPng(Buffer.from(await page.screenshot({ type: 'png' })));
      const pw = Math.min(viewport.width, viewport.height * 4 / 3);
      const px = (viewport.width - pw) / 2;
      for (const box of boxes) {
        const beside = box.x + box.width <= px + 1 || box.x >= px + pw - 1;
        // Beside the picture where the black is wider than the overlay's margin and a few
        // characters.
        if (px >= 60) assert.ok(beside, `${what}: ${JSON.stringify(box)} on the picture`);
        else assert.ok(!beside, `${what}: the black is too narrow, yet ${box.id} is in it`);
        const { ground, lightest } = lightsIn(shot, box);
        assert.ok(ground < 80 && lightest - ground > 100,
          `${what}: ${box.id} on a ground of light ${ground}, its lightest ${lightest}`);
      }
      // On the 4:3 page it lies over the white picture.
      if (px < 60) {
        const r = boxes[1];
        const around = lightsIn(shot, { x: r.x + r.width + 2, y: r.y, width: 6, height: r.height });
        assert.ok(around.ground > 200, `${what}: the picture beside the hint is ${around.ground}`);
      }
      assert.deepEqual(errors, []);
      await page.close();
    }
  } finally {
    await strict.close();
  }
});
