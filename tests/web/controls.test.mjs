// The page's controls in headless Chromium: a phone's taps answer the questions and press keys,
// its keyboard types; the first minute's hint, the title and the icon; the overlays beside the
// picture, fading when nothing moves; the bar with the chapters, the pause and the address;
// ?kiosk.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  binDir, capture, drawn, fileUrl, keepFrameAt, launch, open, readIndexedPng, readPicture,
  waitForFrame, waitUntil,
} from './support.mjs';

const kPhone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

let chrome;
before(async () => { chrome = await launch(); });
after(async () => { await chrome?.close(); });

const screenRows = (page) => page.evaluate(() => window.korvidScreenText().split('\n'));
// The place of the text screen's row that reads `line`.
async function rowOf(page, line) {
  return page.evaluate((l) => {
    const r = window.korvidScreenText().split('\n').indexOf(l);
    return r < 0 ? null : window.korvidTextRow(r);
  }, line);
}

function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++count;
  }
  return count;
}

test('on a phone two taps answer the questions and a tap in the plasma ends its variant',
  async () => {
    // The show starts in the plasma's first variant once the questions are answered.
    const { page, errors } = await open(chrome.browser, fileUrl('#t=1400'), kPhone);
    await page.waitForFunction(() => window.korvidScreenText().includes('Soundblaster'));
    // Each choice is a target the width of the screen, tapped here near its right end.
    const device = await rowOf(page, '2=Soundblaster at 220H');
    assert.equal(device.x, 0);
    assert.equal(device.width, kPhone.width);
    assert.ok(device.height >= 20, `a row ${device.height} pixels high`);
    await page.touchscreen.tap(device.x + device.width - 20, device.y + device.height / 2);
    await page.waitForFunction(() => window.korvidScreenText().includes('16000=fast 386'));
    const rate = await rowOf(page, '16000=fast 386');
    await page.touchscreen.tap(rate.x + rate.width - 20, rate.y + rate.height / 2);
    await waitForFrame(page, 1400);
    // The screen as if 2 and 16000 were typed, and the show plays at that device and rate.
    const answers = '2\n16000\n';
    const expected = capture([], answers).stdout.trimEnd().split('\n');
    expected.splice(expected.indexOf('Mixing Rate?'), 0, '2');
    expected.push('16000');
    assert.deepEqual(await screenRows(page), expected);
    assert.equal(await page.evaluate(() => window.korvidAudio.context.sampleRate), 16000);

    // A tap on the picture in the plasma is a space: the key test of the next frame sees it.
    await waitForFrame(page, 1420);
    const box = await page.evaluate(() => ({ x: innerWidth / 2, y: innerHeight / 2 }));
    const untapped = await page.evaluate(() => window.korvidFrame);
    await page.touchscreen.tap(box.x, box.y);
    const tapped = await page.evaluate(() => window.korvidFrame);
    assert.ok(untapped >= 1420 && tapped < 2000, `tapped in frame ${untapped} to ${tapped}`);
    await waitForFrame(page, tapped + 200);
    const shown = await readPicture(page);
    const png = (args) => readIndexedPng(
      capture([...args, '--png', `${shown.frame}:@DIR@/f.png`], answers).files['f.png']).rgba;
    const plain = png([]);
    assert.notEqual(differingPixels(shown.rgba, plain), 0, 'the tap changed the plasma');
    const matches = [];
    for (let frame = untapped; frame <= tapped + 1; ++frame) {
      if (differingPixels(shown.rgba, png(['--key', String(frame)])) === 0) matches.push(frame);
    }
    assert.ok(matches.length > 0, `frame ${shown.frame} is that of a space in frame ${untapped}` +
      ` to ${tapped + 1}`);
    assert.deepEqual(errors, []);
    await page.close();
  });

test("a phone's keyboard types the answers; a tap beside the choices brings it up", async () => {
  const { page, errors } = await open(chrome.browser, fileUrl(), kPhone);
  await page.waitForFunction(() => window.korvidScreenText().includes('Soundblaster'));
  const question = await rowOf(page, 'Sound Device?');
  await page.touchscreen.tap(question.x + 40, question.y + question.height / 2);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'korvid-type');
  // Characters come without keys, as a phone's keyboard gives them; its Backspace rubs one out.
  await page.keyboard.sendCharacter('3');
  await page.evaluate(() => {
    const field = document.getElementById('korvid-type');
    field.value = field.value.slice(0, -1);
    field.dispatchEvent(new InputEvent('input', { inputType: 'deleteContentBackward' }));
  });
  await page.keyboard.sendCharacter('0');
  await page.keyboard.press('Enter');
  await waitForFrame(page, 1);
  const expected = capture([], '0\n').stdout.trimEnd().split('\n');
  expected.push('0');
  assert.deepEqual(await screenRows(page), expected);
  assert.notEqual(await page.evaluate(() => document.activeElement.id), 'korvid-type');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the first minute: a hint under the screen until the show starts, the title, the icon',
  async () => {
    const { page, errors } = await open(chrome.browser, fileUrl());
    await page.waitForFunction(() => window.korvidScreenText().includes('Soundblaster'));
    assert.match(await page.title(), /^Out of Orbit/);
    await page.waitForSelector('#korvid-intro', { visible: true });
    const intro = await page.$eval('#korvid-intro', (e) => {
      const r = e.getBoundingClientRect();
      return { text: e.textContent, top: r.top, height: r.height,
               wide: e.scrollWidth <= e.clientWidth };
    });
    assert.match(intro.text, /Enter/);
    assert.match(intro.text, /\?sound=/);
    assert.ok(intro.wide, 'one line that fits');
    const last = await page.evaluate(() => window.korvidTextRow(24));
    assert.ok(last.y + last.height <= intro.top, 'the hint is outside the 80 x 25 screen');
    // The icon is the installed one, made from the same logo.
    const icon = path.join(binDir, '../packaging/icons/32x32/korvid.png');
    const same = await page.evaluate(async (installed) => {
      const read = async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return Array.from(context.getImageData(0, 0, image.width, image.height).data);
      };
      const ours = await read(document.querySelector('link[rel=icon]').href);
      const theirs = await read('data:image/png;base64,' + installed);
      return ours.length === 32 * 32 * 4 && ours.every((v, i) => v === theirs[i]);
    }, fs.readFileSync(icon).toString('base64'));
    assert.ok(same, 'the page shows the installed 32 x 32 icon');
    await page.keyboard.type('0');
    await page.keyboard.press('Enter');
    await waitForFrame(page, 1);
    await page.waitForSelector('#korvid-intro', { hidden: true });
    assert.deepEqual(errors, []);
    await page.close();
  });

test('a click on a choice answers it too; an address that answers shows no hint', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl());
  await page.waitForFunction(() => window.korvidScreenText().includes('Soundblaster'));
  const none = await rowOf(page, '0=No Sound');
  await page.mouse.click(none.x + 10, none.y + none.height / 2);
  await waitForFrame(page, 1);
  assert.ok((await screenRows(page)).includes('0'));
  await page.goto(fileUrl('?sound=none'));
  await waitForFrame(page, 1);
  assert.equal(await page.$eval('#korvid-intro', (e) => getComputedStyle(e).display), 'none');
  assert.deepEqual(errors, []);
  await page.close();
});

// The overlays' places and looks, read from the page.
function overlays(page) {
  return page.evaluate(() => {
    const box = (id) => {
      const e = document.getElementById(id);
      const r = e.getBoundingClientRect();
      const style = getComputedStyle(e);
      return { x: r.left, y: r.top, width: r.width, height: r.height, display: style.display,
               opacity: Number(style.opacity) };
    };
    return { full: box('korvid-fullscreen'), hint: box('korvid-hint') };
  });
}
const overlapsPicture = (r, w, h) => {
  // The picture: the largest 4:3 rectangle of the page, centred.
  const pw = Math.min(w, h * 4 / 3);
  const ph = pw * 3 / 4;
  const px = (w - pw) / 2;
  const py = (h - ph) / 2;
  return r.x < px + pw - 1 && px + 1 < r.x + r.width &&
      r.y < py + ph - 1 && py + 1 < r.y + r.height;
};

test('overlays sit beside the picture where the black leaves room, and fade when still',
  async () => {
    for (const viewport of [{ width: 1280, height: 600 }, { width: 600, height: 800 }]) {
      const { page, errors } = await open(chrome.browser, fileUrl('?sound=none'), viewport);
      await waitForFrame(page, 1);
      await page.mouse.move(100, 100);
      await page.mouse.move(120, 110);
      const moved = await overlays(page);
      assert.ok(moved.full.opacity > 0.3, 'shown after a movement');
      assert.ok(!overlapsPicture(moved.full, viewport.width, viewport.height),
        `the button at ${JSON.stringify(moved.full)} in ${viewport.width} x ${viewport.height}`);
      // Two seconds still, then the 0.6 s fade.
      await waitUntil(page, 'the full-screen button faded when still', () =>
        Number(getComputedStyle(document.getElementById('korvid-fullscreen')).opacity) === 0, 3200);
      await page.mouse.move(130, 130);
      await waitUntil(page, 'the full-screen button back after a movement', () =>
        Number(getComputedStyle(document.getElementById('korvid-fullscreen')).opacity) > 0.3, 2000);
      assert.deepEqual(errors, []);
      await page.close();
    }
  });

test('a browser that wants a click first asks for it beside the picture', async () => {
  const strict = await launch('chrome', { gesture: true });
  try {
    const { page, errors } = await open(strict.browser, fileUrl('?sound=sb:16000'),
      { width: 1280, height: 600 });
    await page.waitForSelector('#korvid-hint', { visible: true });
    const shown = await overlays(page);
    assert.ok(!overlapsPicture(shown.hint, 1280, 600), JSON.stringify(shown.hint));
    await page.mouse.click(640, 300);
    await page.waitForSelector('#korvid-hint', { hidden: true });
    assert.deepEqual(errors, []);
  } finally {
    await strict.close();
  }
});

test('?kiosk shows no overlays', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl('?kiosk&sound=none'), kPhone);
  await waitForFrame(page, 1);
  await page.touchscreen.tap(10, 10);
  const shown = await overlays(page);
  assert.equal(shown.full.display, 'none');
  assert.equal(shown.hint.display, 'none');
  assert.deepEqual(errors, []);
  await page.close();
});

// The bar's place and the chapters' names on it.
function barState(page) {
  return page.evaluate(() => {
    const bar = document.getElementById('korvid-bar');
    const r = bar.getBoundingClientRect();
    return { shown: getComputedStyle(bar).display !== 'none', x: r.left, y: r.top,
             width: r.width, height: r.height,
             chapters: Array.from(bar.querySelectorAll('.korvid-chapter button'),
               (e) => e.textContent) };
  });
}
const barShown = () => getComputedStyle(document.getElementById('korvid-bar')).display !== 'none';
const barGone = () => getComputedStyle(document.getElementById('korvid-bar')).display === 'none';
const kChapters = ['titles', 'logo', 'plasma', 'grid', 'scroller', 'cloud', 'credits'];

test('the bar: chapters to jump to, a frame to jump to, pause with the frame in the address, ' +
  'copy link, gone when still', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl('?sound=none'),
    { width: 800, height: 800 });
  await waitForFrame(page, 1);
  assert.equal((await barState(page)).shown, false);
  await page.mouse.move(400, 300);
  await page.mouse.move(410, 310);
  await page.waitForSelector('#korvid-bar', { visible: true });
  const bar = await barState(page);
  assert.deepEqual(bar.chapters, kChapters);
  // The picture is 800 x 600 from y = 100: the bar is in the black below it.
  assert.ok(bar.y >= 700 && bar.y + bar.height <= 800, `the bar from y = ${bar.y}`);
  assert.equal(bar.width, 800);

  const plasma = await page.evaluate(() => {
    const name = Array.from(document.querySelectorAll('.korvid-chapter button'))
      .find((e) => e.textContent === 'plasma');
    const r = name.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.click(plasma.x, plasma.y);
  await page.waitForFunction(() => window.korvidFrame >= 1339 && window.korvidFrame < 1400,
    { timeout: 5000, polling: 5 });
  const shown = await readPicture(page);
  const expected = readIndexedPng(capture(['--png', `${shown.frame}:@DIR@/f.png`]).files['f.png']);
  assert.equal(differingPixels(shown.rgba, expected.rgba), 0, `frame ${shown.frame}`);

  await keepFrameAt(page, 'click');
  await page.click('#korvid-pause');
  // The show holds after the frame it was making at the click, and the address names it.
  await waitUntil(page, 'the frame held after the pause, named in the address', () =>
    window.korvidFrame > window.korvidFrameAt && location.hash === `#t=${window.korvidFrame}`,
  5000);
  await page.evaluate(() => {
    window.copied = [];
    navigator.clipboard.writeText = (text) => {
      window.copied.push(text);
      return Promise.resolve();
    };
  });
  await page.click('#korvid-copy');
  const address = await page.evaluate(() => location.href);
  assert.deepEqual(await page.evaluate(() => window.copied), [address]);
  await page.click('#korvid-pause');
  await page.waitForFunction(() => location.hash === '');

  // Half way along the strip is half way through the show.
  const strip = await page.$eval('#korvid-track', (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  await page.mouse.click(strip.x + strip.width / 2, strip.y + 2);
  await page.waitForFunction(() => Math.abs(window.korvidFrame - 3370) < 60,
    { timeout: 5000, polling: 5 });
  await waitUntil(page, 'the bar gone after two seconds still', barGone, 2600);
  assert.deepEqual(errors, []);
  await page.close();
});

test('on a phone a tap beside the picture or a long press on it shows the bar', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl('?sound=none'), kPhone);
  await waitForFrame(page, 1);
  // Still for two seconds since it opened, and no bar.
  await waitUntil(page, 'the page still after two seconds',
    () => document.body.classList.contains('korvid-still'), 2200);
  assert.equal((await barState(page)).shown, false);
  await page.touchscreen.tap(195, 800);
  await page.waitForSelector('#korvid-bar', { visible: true });
  const bar = await barState(page);
  // The picture is 390 x 292.5 in the middle of the page: the bar is in the black below it.
  assert.ok(bar.y >= 844 / 2 + 292.5 / 2, `the bar from y = ${bar.y}`);
  await waitUntil(page, 'the bar gone after two seconds still', barGone, 2600);
  // Held half a second, a finger on the picture brings the bar; lifted, it was no tap.
  await page.touchscreen.touchStart(195, 422);
  await waitUntil(page, 'the bar under a finger held on the picture', barShown, 700);
  await page.touchscreen.touchEnd();
  await drawn(page);
  assert.equal((await barState(page)).shown, true, 'a long press shows it');
  assert.deepEqual(errors, []);
  await page.close();
});

test('?kiosk shows no bar', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl('?kiosk&sound=none'));
  await waitForFrame(page, 1);
  await page.mouse.move(400, 300);
  await page.mouse.move(420, 320);
  await drawn(page);
  assert.equal((await barState(page)).shown, false);
  assert.deepEqual(errors, []);
  await page.close();
});
