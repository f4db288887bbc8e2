// The page for every viewer, in headless Chromium: axe-core finds nothing over the page before the
// show (the questions), during it (the bar shown) and after it (the end), on a desktop and on a
// phone.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import { fileUrl, launch, open, waitForFrame, waitUntil } from './support.mjs';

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
