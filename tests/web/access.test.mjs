// The page for every viewer, in headless Chromium: axe-core finds nothing over the page before the
// show (the questions), during it (the bar shown) and after it (the end), on a desktop and on a
// phone; Tab reaches every control of the questions and the bar, each named and with its focus
// seen, and Enter and Space work them; the canvas names the chapter on screen and the text
// screen's lines are read out; reduced motion starts the show paused, saying so; the captions go
// into a live region and, asked for, under the picture; a show with flashes says where before it
// starts, and goes on when asked.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import { drawn, fileUrl, launch, open, waitForFrame, waitUntil, watch } from './support.mjs';

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
  'utf8');
const kViewports = {
  desktop: { width: 1280, height: 800 },
  phone: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
};

let chrome;
before(async () => { chrome = await launch(); });
after(async () => { await chrome?.close(); });

// axe's violations over the page as it is, one line each: the rule, its impact, and the
// elements it found.
async function violations(page) {
  await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id} (${v.impact}): ${v.help}: ` +
      v.nodes.map((n) => n.target.join(' ')).join(', '));
  });
  return found;
}

for (const [name, viewport] of Object.entries(kViewports)) {
  test(`axe finds nothing before, during and after the show on a ${name}`, async () => {
    const found = {};
    const { page, errors } = await open(chrome.browser, fileUrl(), viewport);
    await page.waitForFunction(() => window.korvidScreenText?.().includes('Soundblaster'));
    found.questions = await violations(page);
    await page.keyboard.type('0');
    await page.keyboard.press('Enter');
    await waitForFrame(page, 1);
    await page.mouse.move(100, 100);
    await page.mouse.move(120, 110);
    await page.waitForSelector('#korvid-bar', { visible: true });
    found.show = await violations(page);
    await page.goto(fileUrl('?sound=none#t=6700'));
    await waitUntil(page, 'the end of the show', () =>
      getComputedStyle(document.getElementById('korvid-again')).display !== 'none', 30000);
    found.end = await violations(page);
    assert.deepEqual(found, { questions: [], show: [], end: [] });
    assert.deepEqual(errors, []);
    await page.close();
  });
}

// What a screen reader is told of the element with the focus: its role and name, whether its
// focus is drawn, and whether it is on the page.
async function focused(page) {
  const handle = await page.evaluateHandle(() => document.activeElement);
  const node = await page.accessibility.snapshot({ root: handle, interestingOnly: false });
  const seen = await handle.evaluate((e) => {
    const style = getComputedStyle(e);
    const r = e.getBoundingClientRect();
    let opacity = 1;
    for (let at = e; at; at = at.parentElement) opacity *= Number(getComputedStyle(at).opacity);
    return { id: e.id, key: e.id || e.textContent, tag: e.tagName, opacity,
             outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 1,
             inside: r.width > 0 && r.left >= 0 && r.right <= innerWidth + 0.5 && r.top >= 0 &&
               r.bottom <= innerHeight + 0.5 };
  });
  await handle.dispose();
  return { role: node?.role, name: node?.name ?? '', ...seen };
}
// Tab until the focus leaves the page or comes back: what each stop was.
async function tabAround(page, most = 20) {
  const stops = [];
  for (let i = 0; i < most; ++i) {
    await page.keyboard.press('Tab');
    const stop = await focused(page);
    if (stop.tag === 'BODY' || (stops.length && stop.name === stops[0].name)) break;
    stops.push(stop);
  }
  return stops;
}
function assertSeen(stops) {
  for (const stop of stops) {
    assert.notEqual(stop.name.trim(), '', `${stop.tag}#${stop.id} is named`);
    assert.ok(stop.outline, `the focus on "${stop.name}" is drawn`);
    assert.ok(stop.inside && stop.opacity === 1, `"${stop.name}" is on the page: ` +
      JSON.stringify(stop));
  }
}

test('Tab reaches every control of the questions and the bar, named, its focus seen; Enter ' +
  'and Space work them', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl('#t=1339'),
    { width: 800, height: 800 });
  await page.waitForFunction(() => window.korvidScreenText?.().includes('Soundblaster'));
  const questions = await tabAround(page);
  assertSeen(questions);
  assert.deepEqual(questions.map((s) => `${s.role}: ${s.name}`), [
    'button: 0=No Sound', 'button: 1=PC Speaker', 'button: 2=Soundblaster at 220H',
    'button: full screen']);
  // The question's lines are read out as they appear.
  await waitUntil(page, 'the question read out', () =>
    /Sound Device\?.*0=No Sound/.test(document.getElementById('korvid-log').textContent), 2000);

  // Enter on a choice answers it, as a tap does.
  await page.focus('#korvid-choices button:nth-child(2)');
  assert.equal((await focused(page)).name, '1=PC Speaker');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.korvidScreenText().includes('16000=fast 386'));
  await waitUntil(page, "the next question's first choice focused", () =>
    document.activeElement.textContent === '8000=286,386SX', 2000);
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await waitForFrame(page, 1339);
  assert.ok((await page.evaluate(() => window.korvidScreenText())).endsWith('\n16000'));
  assert.equal(await page.evaluate(() => window.korvidAudio.context.sampleRate), 16000);

  // In the show, Tab brings the bar and goes through it.
  await page.evaluate(() => document.getElementById('korvid-screen').focus());
  const bar = await tabAround(page);
  assertSeen(bar);
  // Every control the bar shows, in its order, and no other stop.
  const controls = await page.$$eval(
    '#korvid-bar button, #korvid-bar input, #korvid-bar [role="slider"]', (all) => all
      .filter((e) => e.getClientRects().length > 0).map((e) => e.id || e.textContent));
  assert.deepEqual(bar.map((s) => s.key), controls);
  const names = bar.map((s) => `${s.role}: ${s.name}`);
  for (const name of ['slider: the place in the show', 'button: pause', 'button: copy link',
    'button: full screen', 'button: chapter 3, plasma, from 0:19.1']) {
    assert.ok(names.includes(name), `${name} among ${names.join('; ')}`);
  }
  // The captions' button where the page has captions.
  const captions = await page.evaluate(() => Boolean(Module._korvid_captions));
  assert.equal(names.includes('button: CC: captions'), captions);
  // The bar stays while it has the focus, however still the mouse.
  await page.focus('#korvid-pause');
  await new Promise((resolve) => { setTimeout(resolve, 2500); });
  assert.equal(await page.$eval('#korvid-bar', (e) => getComputedStyle(e).display), 'block');
  // Enter on pause pauses, and the focus stays there; Space plays on.
  await page.keyboard.press('Enter');
  await waitUntil(page, 'the show paused', () => _korvid_paused() === 1, 2000);
  await drawn(page);
  const paused = await focused(page);
  assert.deepEqual([paused.id, paused.name], ['korvid-pause', 'play']);
  await page.keyboard.press('Space');
  await waitUntil(page, 'the show playing again', () => _korvid_paused() === 0, 2000);
  // The strip's slider: an arrow goes 5 s on.
  const from = await page.evaluate(() => window.korvidFrame);
  await page.focus('#korvid-track');
  await page.keyboard.press('ArrowRight');
  await waitUntil(page, 'five seconds on', (f) => window.korvidFrame >= f + 350 &&
    window.korvidFrame < f + 420, 5000, from);
  // A chapter's button by Enter.
  await page.focus('.korvid-chapter button[data-frame="4193"]');
  await page.keyboard.press('Enter');
  await waitUntil(page, 'the cloud', () => window.korvidFrame >= 4193 &&
    window.korvidFrame < 4260, 5000);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the canvas is a picture named for the chapter on screen', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl('?sound=none#t=1400'));
  await waitForFrame(page, 1400);
  await drawn(page);
  const picture = await page.$eval('#korvid-screen', (e) =>
    [e.getAttribute('role'), e.getAttribute('aria-label')]);
  assert.deepEqual(picture, ['img', 'Out of Orbit, the show: plasma']);
  await page.evaluate(() => _korvid_jump(5400));
  await waitForFrame(page, 5400);
  await drawn(page);
  assert.equal(await page.$eval('#korvid-screen', (e) => e.getAttribute('aria-label')),
    'Out of Orbit, the show: credits');
  assert.deepEqual(errors, []);
  await page.close();
});

test('with reduced motion asked for, the show starts paused and says so; a key plays it',
  async () => {
    const page = await chrome.browser.newPage();
    watch(page);
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    await page.goto(fileUrl('?sound=none'));
    await page.waitForSelector('#korvid-notice', { visible: true });
    assert.match(await page.$eval('#korvid-notice', (e) => e.textContent), /reduced motion/);
    assert.equal(await page.$eval('#korvid-start', (e) => e.textContent), 'play');
    await new Promise((resolve) => { setTimeout(resolve, 500); });
    assert.ok(await page.evaluate(() => window.korvidFrame) <= 1, 'the show waits');
    assert.deepEqual(await violations(page), []);
    await page.keyboard.press('Space');
    await waitForFrame(page, 70);
    await page.waitForSelector('#korvid-notice', { hidden: true });
    assert.deepEqual(errors, []);
    await page.close();
  });

// The page's script sees the program's `name` call give `json`, whatever the program has.
function giving(name, json) {
  return `(${(n, j) => {
    window.Module = window.Module || {};
    Object.defineProperty(window.Module, '_korvid_' + n, {
      configurable: true,
      set() {},
      get: () => () => {
        const p = _malloc(4 * j.length + 1);
        stringToUTF8(j, p, 4 * j.length + 1);
        return p;
      },
    })
  }})(${JSON.stringify(name)}, ${JSON.stringify(json)});`;
}
const kCues = [{ first: 20, last: 300, start: 0.271, end: 4.295, text: 'A FIRST LINE' },
  { first: 330, last: 600, start: 4.695, end: 8.576, text: 'TWO\nLINES' }];
const liveCaption = () => document.getElementById('korvid-captions-live').textContent;

test('the captions go into a live region and, with ?captions, under the picture; CC hides them',
  async () => {
    const { page, errors } = await open(chrome.browser, fileUrl('?sound=none&captions'),
      { width: 800, height: 800 }, giving('captions', JSON.stringify(kCues)));
    await waitUntil(page, 'the first caption', () =>
      document.getElementById('korvid-captions-live').textContent === 'A FIRST LINE', 10000);
    await drawn(page);
    const shown = () => page.$eval('#korvid-captions', (e) => {
      const r = e.getBoundingClientRect();
      return { display: getComputedStyle(e).display, text: e.textContent, top: r.top,
               bottom: r.bottom, height: r.height, hidden: e.getAttribute('aria-hidden') };
    });
    const first = await shown();
    // The picture is 800 x 600 from y = 100: the captions are in the black below it.
    assert.equal(first.display, 'block');
    assert.equal(first.text, 'A FIRST LINE');
    assert.equal(first.hidden, 'true', 'read once, from the live region');
    assert.ok(first.top >= 700 && first.bottom <= 800, JSON.stringify(first));
    await waitUntil(page, 'the second caption', () =>
      document.getElementById('korvid-captions-live').textContent === 'TWO LINES', 10000);
    await drawn(page);
    const second = await shown();
    assert.ok(second.height > 1.8 * first.height, 'on two lines');
    // The bar's CC hides them; the live region goes on.
    await page.mouse.move(400, 300);
    await page.mouse.move(410, 310);
    await page.waitForSelector('#korvid-cc', { visible: true });
    assert.equal(await page.$eval('#korvid-cc', (e) => e.getAttribute('aria-pressed')), 'true');
    await page.click('#korvid-cc');
    await drawn(page);
    assert.equal((await shown()).display, 'none');
    assert.equal(await page.$eval('#korvid-cc', (e) => e.getAttribute('aria-pressed')), 'false');
    await waitForFrame(page, 601);
    await drawn(page);
    assert.equal(await page.evaluate(liveCaption), '', 'no caption between them');
    assert.deepEqual(errors, []);
    await page.close();
  });

test("the program's captions: the one of the frame on screen is in the live region", async (t) => {
  const { page, errors } = await open(chrome.browser, fileUrl('?sound=none'));
  await waitForFrame(page, 1);
  const cues = await page.evaluate(() => (Module._korvid_captions
    ? JSON.parse(UTF8ToString(Module._korvid_captions())) : null));
  if (!cues) {
    t.skip('this page has no captions');
    await page.close();
    return;
  }
  assert.ok(cues.length > 0);
  const cue = cues[0];
  await page.evaluate((f) => _korvid_jump(f), cue.first + 10);
  await waitForFrame(page, cue.first + 10);
  await drawn(page);
  assert.equal(await page.evaluate(liveCaption), cue.text.replace(/\n/g, ' '));
  assert.deepEqual(errors, []);
  await page.close();
});

test('a show that flashes says where before it starts, and waits until asked to go on',
  async () => {
    const flashes = [{ first: 700, last: 760, start: 9.9738, end: 10.8584 }];
    const { page, errors } = await open(chrome.browser, fileUrl(),
      { width: 800, height: 600 }, giving('flashes', JSON.stringify(flashes)));
    // At the questions already.
    await page.waitForFunction(() => window.korvidScreenText?.().includes('Soundblaster'));
    await page.waitForSelector('#korvid-notice', { visible: true });
    const notice = await page.$eval('#korvid-notice', (e) =>
      ({ text: e.textContent, fits: e.scrollWidth <= e.clientWidth }));
    assert.match(notice.text, /flashes more than three times a second at 0:09 to 0:10/);
    assert.ok(notice.fits, 'on one line');
    await page.keyboard.type('0');
    await page.keyboard.press('Enter');
    await new Promise((resolve) => { setTimeout(resolve, 500); });
    assert.ok(await page.evaluate(() => window.korvidFrame) <= 1, 'the show waits');
    assert.equal(await page.$eval('#korvid-start', (e) => e.textContent), 'go on');
    assert.deepEqual(await violations(page), []);
    await page.click('#korvid-start');
    await waitForFrame(page, 70);
    await page.waitForSelector('#korvid-notice', { hidden: true });
    assert.deepEqual(errors, []);
    await page.close();
  });
