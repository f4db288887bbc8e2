// The virtual run in Debian's Firefox ESR too (WebDriver BiDi): the same trace as
// korvid-capture's, as in Chromium.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { captureTrace, fileUrl, findOnPath, launch, open } from './support.mjs';

const haveFirefox = Boolean(findOnPath('firefox-esr') ?? findOnPath('firefox'));
let firefox;
before(async () => { if (haveFirefox) firefox = await launch('firefox'); });
after(async () => { await firefox?.close(); });

const scenarios = [
  { what: 'no keys', keys: [] },
  { what: 'keys in the title, the plasma and the dots', keys: ['60', '1600:space', '3100:down'] },
];
for (const scenario of scenarios) {
  test(`Firefox: ${scenario.what}`, { skip: !haveFirefox && 'no firefox-esr' }, async () => {
    const query = ['?capture=virtual&time=12:00:00.00', ...scenario.keys.map((k) => `key=${k}`)];
    const { page, errors } = await open(firefox.browser, fileUrl(query.join('&')));
    await page.waitForFunction(() => document.title.startsWith('korvid: '), { timeout: 300000 });
    assert.equal(await page.title(), 'korvid: done');
    const trace = await page.evaluate(() => window.korvidTrace);
    const args = ['--time-of-day', '12:00:00.00', ...scenario.keys.flatMap((k) => ['--key', k])];
    const expected = captureTrace(args);
    assert.equal(trace.split('\n').length, expected.split('\n').length);
    assert.equal(trace, expected);
    assert.deepEqual(errors, []);
    await page.close();
  });
}
