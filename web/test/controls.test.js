// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The game controller as joystick 1, and the on-screen buttons of touch screens.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { KnownDevices } = require(require('node:path').join(process.env.BLORP_NODE_MODULES, 'puppeteer-core'));
const h = require('./harness.js');

// A controller the page's script can move: window.pad.axes, window.pad.buttons, window.pad.connected.
function mockPad() {
  const button = () => ({ pressed: false, value: 0 });
  window.pad = { connected: true, axes: [0, 0], buttons: Array.from({ length: 16 }, button),
    id: 'test pad', index: 0, mapping: 'standard' };
  navigator.getGamepads = () => [window.pad.connected ? window.pad : null];
}

test('a game controller steers and fires, and the game goes on once it is lost', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 1, before: (p) => p.evaluateOnNewDocument(mockPad) });
    // Present at the start: the three calibration screens, each left with a key.
    for (let i = 0; i < 3; ++i) {
      await h.sleep(300);
      await page.keyboard.press('Space');
    }
    await h.sleep(1500);
    const start = await h.cannonX(page);
    await page.evaluate(() => { window.pad.axes[0] = 1; });
    await h.sleep(700);
    await page.evaluate(() => { window.pad.axes[0] = 0; });
    await h.sleep(300);
    const moved = await h.cannonX(page);
    assert.ok(moved >= start + 9, `from ${start} to ${moved}`);
    await page.evaluate(() => { window.pad.buttons[14].pressed = true; });  // the D-pad's left
    await h.sleep(700);
    await page.evaluate(() => { window.pad.buttons[14].pressed = false; });
    await h.sleep(300);
    assert.ok(await h.cannonX(page) < moved, 'the D-pad steers');
    await page.evaluate(() => { window.pad.buttons[0].pressed = true; });
    await h.until(page, () => window.blorpTest.speaker.some((s) => s.divisor === 184));
    await page.evaluate(() => { window.pad.buttons[0].pressed = false; window.pad.connected = false; });
    const frames = await page.evaluate(() => window.blorpTest.frames.length);
    await h.waitFrames(page, frames + 5);
    assert.deepStrictEqual(page.errors, []);
  });
});

test('on a touch screen the on-screen buttons move and fire; elsewhere they are hidden', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const plain = await h.openGame(browser, url, { frames: 1 });
    assert.strictEqual(await plain.evaluate(() => document.getElementById('touch').hidden), true);
    await plain.close();
    const page = await h.openGame(browser, url, { frames: 3, before: (p) => p.emulate(KnownDevices['iPad Pro 11 landscape']) });
    assert.strictEqual(await page.evaluate(() => document.getElementById('touch').hidden), false);
    await h.sleep(300);
    const start = await h.cannonX(page);
    await page.tap('#touch [aria-label="Right"]');
    await h.sleep(400);
    assert.strictEqual(await h.cannonX(page), start + 10);
    await page.tap('#touch [aria-label="Fire"]');
    await h.until(page, () => window.blorpTest.speaker.some((s) => s.divisor === 184));
    // Leave is held, not tapped: a slip never ends the game.
    const leave = await h.box(page, '#leave');
    await page.touchscreen.touchStart(leave.left + leave.width / 2, leave.top + leave.height / 2);
    await h.until(page, () => window.blorpTest.ends.length === 1);
    await page.touchscreen.touchEnd();
  });
});
