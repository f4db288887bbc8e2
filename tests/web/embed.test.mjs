// The page inside another, in headless Chromium: docs/embed-example.html on one server with the
// page from another (another origin) in its frame, driven by the player.js messages. "ready"
// lists the API, seekTo(30) lands within a frame of 30 s and a timeupdate follows, pause pauses
// and the questions are answered; a frame that did not ask to play by itself waits with a play
// button; full screen where the frame allows it, a tab of its own where it does not; the bar and
// the questions fit a small frame; where the browser holds the sound back, ?autoplay starts the
// show muted with "sound on", and the music is in step once it is on.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launch, root, serve, waitForFrame, waitUntil, watch } from './support.mjs';

const kFrame = 1796 / 125875;
const kEvents = ['ready', 'timeupdate', 'play', 'pause', 'ended', 'error'];
const kMethods = ['play', 'pause', 'getPaused', 'seekTo', 'getCurrentTime', 'getDuration',
  'setLoop', 'getLoop', 'mute', 'unmute', 'getMuted', 'setVolume', 'getVolume', 'getFrame',
  'seekToFrame', 'getChapters', 'addEventListener', 'removeEventListener'];

let chrome;
let parents;
let pages;
before(async () => {
  chrome = await launch();
  parents = await serve({ 'embed-example.html': path.join(root, 'docs/embed-example.html') });
  pages = await serve();
});
after(async () => {
  await chrome?.close();
  await parents?.close();
  await pages?.close();
});

// The example page with the page of `query` in its frame, from the other server.
async function openExample(browser, query, viewport = { width: 900, height: 900 }) {
  const page = await browser.newPage();
  watch(page);
  const errors = [];
  page.on('console', (said) => { if (said.type() === 'error') errors.push(said.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.setViewport(viewport);
  const src = encodeURIComponent(pages.url(query));
  await page.goto(parents.urlOf('embed-example.html', `?src=${src}`));
  const frame = await (await page.waitForSelector('#korvid')).contentFrame();
  return { page, frame, errors };
}

// The first message of the frame's with this event after `since` (the parent's clock), and for a
// timeupdate within a frame of `near` seconds where that is given: {at, data}.
async function message(page, event, since, { near = null, timeout = 30000 } = {}) {
  const what = `the frame's "${event}"` + (near === null ? '' : ` at ${near} s`);
  const found = await waitUntil(page, what,
    (e, s, n, f) => window.korvidEmbed.heard.find((h) => h.at >= s && h.data.event === e &&
      (n === null || Math.abs(h.data.value.seconds - n) <= f)) || false,
    timeout, event, since, near, kFrame);
  return found.jsonValue();
}
// Sends a method from the parent; the parent's clock then.
const send = (page, method, value) => page.evaluate((m, v) => {
  const at = performance.now();
  window.korvidEmbed.send(m, v);
  return at;
}, method, value);
// A question's answer.
async function ask(page, method) {
  const since = await send(page, method);
  return (await message(page, method, since)).data.value;
}
const frameShown = (frame) => frame.evaluate(() => window.korvidFrame);
const settle = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

test('ready lists the API; seekTo(30) lands within a frame and a timeupdate follows; pause ' +
  'pauses; the questions are answered', async (t) => {
  const { page, frame, errors } = await openExample(chrome.browser, '?sound=none&autoplay');
  const ready = await message(page, 'ready', 0);
  assert.deepEqual([...ready.data.value.events].sort(), [...kEvents].sort());
  assert.deepEqual([...ready.data.value.methods].sort(), [...kMethods].sort());
  assert.match(ready.data.value.src, /korvid\.html\?sound=none&autoplay$/);
  // It plays by itself, maybe before the parent listens for "play".
  await waitForFrame(frame, 100);
  assert.equal(await ask(page, 'getPaused'), false);

  const asked = await send(page, 'seekTo', 30);
  const landed = await message(page, 'timeupdate', asked, { near: 30, timeout: 10000 });
  t.diagnostic(`seekTo(30) to its picture on screen, from the parent: ` +
    `${(landed.at - asked).toFixed(1)} ms`);
  assert.ok(Math.abs(landed.data.value.duration - 6739 * kFrame) < 1e-9);
  const next = await message(page, 'timeupdate', landed.at + 0.001, { timeout: 5000 });
  assert.ok(next.data.value.seconds > landed.data.value.seconds, 'the show plays on from there');

  const pausedAt = await send(page, 'pause');
  await message(page, 'pause', pausedAt);
  assert.equal(await ask(page, 'getPaused'), true);
  const held = await frameShown(frame);
  await settle(300);
  assert.equal(await frameShown(frame), held, 'no frame passes while paused');
  assert.equal(await ask(page, 'getFrame'), held);
  assert.ok(Math.abs(await ask(page, 'getCurrentTime') - (held - 1) * kFrame) < 1e-9);

  // A jump while paused shows its frame and holds there.
  const jumped = await send(page, 'seekToFrame', 1339);
  await message(page, 'timeupdate', jumped, { near: 1338 * kFrame, timeout: 10000 });
  await settle(300);
  assert.equal(await frameShown(frame), 1339);
  assert.equal(await ask(page, 'getPaused'), true);

  assert.deepEqual((await ask(page, 'getChapters')).map((c) => [c.name, c.frame]),
    [['titles', 1], ['logo', 688], ['plasma', 1339], ['grid', 2403], ['scroller', 3153],
      ['cloud', 4193], ['credits', 5307]]);
  assert.equal(await ask(page, 'getDuration'), 6739 * kFrame);
  await send(page, 'setLoop', true);
  assert.equal(await ask(page, 'getLoop'), true);
  await send(page, 'setLoop', false);
  assert.equal(await ask(page, 'getLoop'), false);
  await send(page, 'setVolume', 40);
  assert.equal(await ask(page, 'getVolume'), 40);
  await send(page, 'mute');
  assert.equal(await ask(page, 'getMuted'), true);
  await send(page, 'unmute');
  assert.equal(await ask(page, 'getMuted'), false);
  const wrong = await send(page, 'explode');
  assert.equal((await message(page, 'error', wrong)).data.value.code, 2);

  const played = await send(page, 'play');
  await message(page, 'play', played);
  await waitForFrame(frame, 1339 + 70);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a frame that did not ask to play by itself waits on the first frame with a play button; ' +
  "the parent's play starts it", async () => {
  const { page, frame, errors } = await openExample(chrome.browser, '?sound=none');
  await message(page, 'ready', 0);
  await frame.waitForSelector('#korvid-start', { visible: true });
  assert.equal(await frame.$eval('#korvid-start', (e) => e.textContent), 'play');
  await settle(500);
  assert.ok(await frameShown(frame) <= 1, 'the show waits');
  assert.equal(await ask(page, 'getPaused'), true);
  const played = await send(page, 'play');
  await message(page, 'play', played);
  await waitForFrame(frame, 70);
  await frame.waitForSelector('#korvid-start', { hidden: true });
  assert.deepEqual(errors, []);
  await page.close();
});

test('full screen where the frame allows it; where it does not, a tab of its own at the frame ' +
  'on screen', async () => {
  const { page, frame, errors } = await openExample(chrome.browser, '?sound=none&autoplay');
  await waitForFrame(frame, 10);
  assert.equal(await frame.evaluate(() => document.fullscreenEnabled), true);
  assert.match(await frame.$eval('#korvid-bar-fullscreen', (e) => e.title), /^Full screen/);
  // The same frame without the right.
  await page.evaluate(() => {
    const f = document.getElementById('korvid');
    f.removeAttribute('allow');
    f.src = f.src.replace('autoplay', 'autoplay&again');
  });
  const bare = await page.waitForFrame((f) => f.url().includes('again'));
  await waitForFrame(bare, 10);
  assert.equal(await bare.evaluate(() => document.fullscreenEnabled), false);
  await bare.evaluate(() => document.getElementById('korvid-screen').focus());
  await page.keyboard.press('Tab');
  await bare.waitForSelector('#korvid-bar', { visible: true });
  assert.match(await bare.$eval('#korvid-bar-fullscreen', (e) => e.title), /tab of its own/);
  const opened = chrome.browser.waitForTarget(
    (target) => /korvid\.html.*#t=\d+$/.test(target.url()), { timeout: 10000 });
  await bare.click('#korvid-bar-fullscreen');
  const tab = await opened;
  const there = Number(/#t=(\d+)$/.exec(tab.url())[1]);
  await waitUntil(bare, 'the show here paused', () => _korvid_paused() === 1, 2000);
  assert.ok(Math.abs(there - await frameShown(bare)) <= 2, `the tab opens at frame ${there}`);
  await (await tab.page())?.close();
  assert.deepEqual(errors, []);
  await page.close();
});

test('in a small frame the questions and the bar fit it', async () => {
  const { page, frame, errors } = await openExample(chrome.browser, '');
  await page.$eval('#korvid', (e) => { e.style.width = '320px'; });
  await frame.waitForFunction(() => window.korvidScreenText?.().includes('Soundblaster'));
  await frame.waitForSelector('#korvid-intro', { visible: true });
  const questions = await frame.evaluate(() => ({
    width: innerWidth, height: innerHeight,
    choices: Array.from(document.querySelectorAll('#korvid-choices button'), (e) => {
      const r = e.getBoundingClientRect();
      return { text: e.textContent, left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    }),
    intro: (() => {
      const e = document.getElementById('korvid-intro');
      return { fits: e.scrollWidth <= e.clientWidth, top: e.getBoundingClientRect().top };
    })(),
  }));
  assert.equal(questions.width, 320);
  assert.deepEqual(questions.choices.map((c) => c.text),
    ['0=No Sound', '1=PC Speaker', '2=Soundblaster at 220H']);
  for (const c of questions.choices) {
    assert.ok(c.left >= 0 && c.right <= 320 && c.bottom <= questions.intro.top, JSON.stringify(c));
  }
  assert.ok(questions.intro.fits, 'the line under the questions fits');
  // A choice answered with the keyboard.
  await frame.focus('#korvid-choices button');
  await page.keyboard.press('Enter');
  await waitForFrame(frame, 10);
  await page.keyboard.press('Tab');
  await frame.waitForSelector('#korvid-bar', { visible: true });
  const bar = await frame.evaluate(() => {
    const r = document.getElementById('korvid-bar').getBoundingClientRect();
    const controls = Array.from(document.querySelectorAll('#korvid-controls button'))
      .filter((e) => getComputedStyle(e).display !== 'none')
      .map((e) => e.getBoundingClientRect().right);
    return { top: r.top, bottom: r.bottom, right: r.right, height: innerHeight, controls };
  });
  assert.ok(bar.bottom <= bar.height && bar.top >= bar.height * 0.75, JSON.stringify(bar));
  for (const right of bar.controls) assert.ok(right <= bar.right + 0.5, JSON.stringify(bar));
  assert.deepEqual(errors, []);
  await page.close();
});

test('where the browser holds the sound back, ?autoplay starts the show muted with "sound ' +
  'on"; once on, the music is in step with the frames', async (t) => {
  const strict = await launch('chrome', { gesture: true });
  try {
    const { page, frame, errors } = await openExample(strict.browser,
      '?sound=sb:16000&autoplay');
    await waitForFrame(frame, 100);
    assert.equal(await ask(page, 'getPaused'), false);
    await frame.waitForSelector('#korvid-hint', { visible: true });
    assert.equal(await frame.$eval('#korvid-hint', (e) => e.textContent), 'sound on');
    assert.equal(await frame.evaluate(() => window.korvidAudio.context.state), 'suspended');
    assert.equal(await ask(page, 'getMuted'), true);
    await frame.click('#korvid-hint');
    await waitUntil(frame, 'the music running', () =>
      window.korvidAudio.context.state === 'running', 2000);
    await frame.waitForSelector('#korvid-hint', { hidden: true });
    assert.equal(await ask(page, 'getMuted'), false);
    await settle(300);
    const offsets = await frame.evaluate(async () => {
      const found = [];
      for (let i = 0; i < 10; ++i) {
        await new Promise((resolve) => { setTimeout(resolve, 97); });
        found.push(window.korvidAudio.heard() - window.korvidFrame * 1796 / 125875);
      }
      return found;
    });
    t.diagnostic(`offsets (ms): ${offsets.map((o) => (o * 1000).toFixed(1)).join(' ')}`);
    for (const offset of offsets) {
      assert.ok(Math.abs(offset) < 2 * kFrame, `the music is ${(offset * 1000).toFixed(1)} ms off`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await strict.close();
  }
});
