// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Keys: they move and fire, the status bar counts, short taps are kept, the page never scrolls.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const h = require('./harness.js');

const kShotDivisor = 184;  // 1,193,182 / 6,500 Hz, the shot's tone

test('short taps move the cannon by 10, Up fires and the status bar counts', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 5 });
    await h.sleep(300);
    const start = await h.cannonX(page);
    // Taps far shorter than a frame, a frame apart (the game keeps one key a frame).
    for (let i = 0; i < 3; ++i) {
      await page.keyboard.press('ArrowRight');
      await h.sleep(250);
    }
    await page.keyboard.press('ArrowLeft');
    await h.sleep(600);
    assert.strictEqual(await h.cannonX(page), start + 20);
    const bar = await h.statusBar(page);
    await page.keyboard.press('ArrowUp');
    await h.until(page, (d) => window.blorpTest.speaker.some((s) => s.divisor === d), kShotDivisor);
    await h.sleep(800);
    assert.notStrictEqual(await h.statusBar(page), bar, 'the shot count changed');
    assert.deepStrictEqual(page.errors, []);
  });
});

test('the keys the game reads never scroll the page; others pass', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    const prevented = await page.evaluate(() => {
      window.seen = {};
      window.addEventListener('keydown', (e) => { window.seen[e.code] = e.defaultPrevented; });
      return document.activeElement.id;
    });
    assert.strictEqual(prevented, 'picture', 'the game has the focus when the page opens');
    for (const key of ['ArrowLeft', 'ArrowRight', 'ArrowDown', 'Space', 'F5']) {
      if (key === 'F5') await page.evaluate(() => window.dispatchEvent(new KeyboardEvent('keydown', { code: 'F5', key: 'F5', cancelable: true })));
      else await page.keyboard.press(key);
    }
    const seen = await page.evaluate(() => window.seen);
    assert.deepStrictEqual(seen, { ArrowLeft: true, ArrowRight: true, ArrowDown: true, Space: true, F5: false });
  });
});
