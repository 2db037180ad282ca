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

// Keeps where the cannon stands in every frame the game shows, from the page's start on.
function recordCannon() {
  window.cannonAt = [];
  const start = () => { window.blorpTest.onFrame = () => window.cannonAt.push(window.blorpProbe.cannonX()); };
  if (window.blorpTest) start(); else document.addEventListener('DOMContentLoaded', start);
}

// Holds the controller's `input` (a function the page runs with true, then false) from one
// frame of play until the cannon has moved three frames' worth; then every frame it was
// held moved the cannon by exactly `step`, and once let go it stands.
async function steer(page, input, step) {
  const from = (await page.evaluate(() => window.cannonAt.length)) - 1;
  const x = await page.evaluate((i) => window.cannonAt[i], from);
  await page.evaluate(input, true);
  await h.until(page, (end) => Math.abs(window.blorpProbe.cannonX() - end.x) >= 3 * Math.abs(end.step),
    { arg: { x, step }, what: `the cannon to move from ${x} by ${step} a frame` });
  await page.evaluate(input, false);
  await h.moreFrames(page, 2);  // the frame that read the input let go, and one more
  const at = await page.evaluate((i) => window.cannonAt.slice(i), from);
  const moves = at.slice(1).map((a, i) => a - at[i]);
  // Held from one frame to another: frames still, then moving, then still again.
  const held = moves.filter((m) => m !== 0);
  assert.ok(held.length >= 3 && held.every((m) => m === step), `moves ${moves}`);
  assert.match(moves.map((m) => (m === 0 ? '.' : 'm')).join(''), /^\.*m+\.\.+$/, `moves ${moves}`);
  return at.at(-1);
}

test('a game controller steers and fires, and the game goes on once it is lost', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 0, before: async (p) => {
      await p.evaluateOnNewDocument(mockPad);
      await p.evaluateOnNewDocument(recordCannon);
    } });
    // Present at the start: the three calibration screens, each left with a key. The game
    // drops keys typed before it waits, and each screen is one frame, shown as it waits.
    for (let screen = 1; screen <= 3; ++screen) {
      await h.waitFrames(page, screen);
      assert.strictEqual(await h.framesShown(page), screen, `calibration screen ${screen} waits for its key`);
      await page.keyboard.press('Space');
    }
    // Playing: the dissolve has left the cannon's rows black, and the cannon stands in them.
    await h.until(page, () => window.cannonAt.includes(320) && window.cannonAt.at(-1) < 320,
      { what: 'the cannon shown after the calibration' });
    // The stick far right: centred plus far beyond the dead zone, 3 + 6 pixels a frame.
    const right = await steer(page, (on) => { window.pad.axes[0] = on ? 1 : 0; }, 9);
    // The D-pad's left steers as the stick far left.
    const left = await steer(page, (on) => { window.pad.buttons[14].pressed = on; }, -9);
    assert.ok(left < right);
    await page.evaluate(() => { window.pad.buttons[0].pressed = true; });
    await h.until(page, () => window.blorpTest.speaker.some((s) => s.divisor === 184), { what: 'the shot\'s tone' });
    await page.evaluate(() => { window.pad.buttons[0].pressed = false; window.pad.connected = false; });
    await h.moreFrames(page, 5);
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
    const start = await h.cannonX(page);
    await page.tap('#touch [aria-label="Right"]');
    assert.strictEqual(await h.cannonMoved(page, start, 'a tap on Right'), start + 10);
    await page.tap('#touch [aria-label="Fire"]');
    await h.until(page, () => window.blorpTest.speaker.some((s) => s.divisor === 184));
    // Leave is held, not tapped: a slip never ends the game.
    const leave = await h.box(page, '#leave');
    await page.touchscreen.touchStart(leave.left + leave.width / 2, leave.top + leave.height / 2);
    await h.until(page, () => window.blorpTest.ends.length === 1);
    await page.touchscreen.touchEnd();
  });
});
