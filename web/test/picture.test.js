// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The picture: the canvas shows what the desktop shows, frame for frame, scaled as it is.
'use strict';
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const { test } = require('node:test');
const h = require('./harness.js');

const kFrames = 12;
const kTickMs = 65536 / 1193.182;
// The desktop's first `count` frames of a game left alone, started `later` ticks after the
// tests' time of day.
const desktopFrames = (count, later = 0) => execFileSync(process.env.BLORP_WEB_FRAMES,
  [process.env.BLORP_DATA, String(h.timeOfDayTicks() + later), String(count)])
  .toString().trim().split('\n');

// The game seeds its random numbers with the tick count it reads as its speed measurement
// ends, two ticks after it starts. A page held up there for over a tick (a loaded machine)
// reads a later count and plays the desktop's game of a later start. The count read lies
// between those two ticks and the tick of the first frame, drawn after it: `got`, the first
// `count` frames of a game started at `startedAt` whose first came at `firstAt`, must be the
// desktop's for one of those starts.
function assertDesktopFrames(got, count, startedAt, firstAt) {
  assert.strictEqual(got.length, count);
  const latest = Math.max(0, Math.floor((firstAt - startedAt) / kTickMs) - 2);
  let usual;
  for (let later = 0; later <= latest; ++later) {
    const expected = desktopFrames(count, later);
    if (expected.length === count && got.every((f, i) => f === expected[i])) return;
    usual = usual || expected;
  }
  assert.deepStrictEqual(got, usual, `none of the ${latest + 1} starts the first frame allows`);
}

test('the first frames are the desktop host\'s, pixel for pixel', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: kFrames });
    const got = await page.evaluate((n) => ({ frames: window.blorpTest.frames.slice(0, n),
      startedAt: window.blorpTest.playAt[0], firstAt: window.blorpTest.frameTimes[0] }), kFrames);
    assertDesktopFrames(got.frames, kFrames, got.startedAt, got.firstAt);
    assert.deepStrictEqual(page.errors, []);
  });
});

test('the picture is placed as on the desktop, centred, and follows the window', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 2 });
    const sizes = [];
    for (const [width, height] of [[960, 800], [700, 900], [1500, 600]]) {
      await page.setViewport({ width, height });
      await h.sleep(200);
      sizes.push(await page.evaluate(() => {
        const c = document.getElementById('picture'), s = document.getElementById('screen');
        const r = c.getBoundingClientRect(), area = s.getBoundingClientRect();
        return { w: r.width, h: r.height, left: r.left - area.left, right: area.right - r.right,
          top: r.top - area.top, bottom: area.bottom - r.bottom,
          rendering: getComputedStyle(c).imageRendering };
      }));
    }
    for (const s of sizes) {
      assert.strictEqual(s.rendering, 'pixelated');
      // Whole-number scales within 5% of 4:3, or else exactly 4:3, as on the desktop.
      const whole = Number.isInteger(s.w / 320) && Number.isInteger(s.h / 200);
      const shape = s.w / s.h / (4 / 3);
      assert.ok(whole ? Math.abs(shape - 1) <= 0.05 : Math.abs(shape - 1) < 0.01, JSON.stringify(s));
      assert.ok(Math.abs(s.left - s.right) <= 1.5 && Math.abs(s.top - s.bottom) <= 1.5, JSON.stringify(s));
    }
    assert.notStrictEqual(sizes[0].w, sizes[1].w);
  });
});

test('play puts only what changed, the canvas still the desktop\'s, Play again too', async () => {
  const kPlay = 30, kWhole = 320 * 200;
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: kPlay });
    const first = await page.evaluate((n) => ({ frames: window.blorpTest.frames.slice(0, n),
      puts: window.blorpTest.puts.slice(0, n), startedAt: window.blorpTest.playAt[0],
      firstAt: window.blorpTest.frameTimes[0] }), kPlay);
    assertDesktopFrames(first.frames, kPlay, first.startedAt, first.firstAt);
    assert.strictEqual(first.puts[0], kWhole);
    // Past the opening colours, a frame of play moves a few things and puts little more.
    for (const put of first.puts.slice(2)) assert.ok(put < kWhole / 4, JSON.stringify(first.puts));
    await page.keyboard.press('Escape');
    await h.until(page, () => window.blorpTest.ends.length === 1);
    const ended = await page.evaluate(() => window.blorpTest.frames.length);
    await page.click('#again');
    await h.waitFrames(page, ended + kFrames);
    const again = await page.evaluate((from, n) => ({
      frames: window.blorpTest.frames.slice(from, from + n),
      puts: window.blorpTest.puts.slice(from, from + n), startedAt: window.blorpTest.playAt[1],
      firstAt: window.blorpTest.frameTimes[from] }), ended, kFrames);
    assertDesktopFrames(again.frames, kFrames, again.startedAt, again.firstAt);
    assert.strictEqual(again.puts[0], kWhole);
    assert.deepStrictEqual(page.errors, []);
  });
});

// What the browser composited, each of the picture's pixels read at the middle of its block,
// with how many screen pixels differ from the middle of the block they lie in (the nearest
// picture pixel's block, as a sharp scale draws them).
async function onScreen(page) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('picture').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  const png = await page.screenshot({ clip: box, encoding: 'base64',
    captureBeyondViewport: false });
  return page.evaluate(async (data) => {
    const file = await fetch('data:image/png;base64,' + data);
    const bitmap = await createImageBitmap(await file.blob());
    const c = document.createElement('canvas');
    c.width = bitmap.width;
    c.height = bitmap.height;
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const screen = g.getImageData(0, 0, c.width, c.height).data;
    const sx = c.width / 320, sy = c.height / 200;
    const picture = new Uint8Array(320 * 200 * 4);
    const at = (x, y) => 4 * (Math.floor((y + 0.5) * sy) * c.width + Math.floor((x + 0.5) * sx));
    for (let y = 0; y < 200; ++y)
      for (let x = 0; x < 320; ++x)
        picture.set(screen.subarray(at(x, y), at(x, y) + 4), 4 * (y * 320 + x));
    let blurred = 0;
    for (let y = 0; y < c.height; ++y)
      for (let x = 0; x < c.width; ++x) {
        const i = 4 * (y * c.width + x);
        const m = at(Math.floor((x + 0.5) / sx), Math.floor((y + 0.5) / sy));
        if ([0, 1, 2].some((k) => screen[i + k] !== screen[m + k])) ++blurred;
      }
    return { width: c.width, height: c.height, digest: window.blorpTest.digest(picture), blurred };
  }, png);
}

test('the screen shows the canvas\'s last frame, each pixel a sharp block', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    // The game draws on meanwhile, and on a loaded machine a screenshot takes longer than a
    // frame: the screen must show one of the frames the canvas held while it was taken.
    const held = () => page.evaluate(() => window.blorpTest.frames.length);
    const from = await held();
    const shown = await onScreen(page);
    const canvas = await page.evaluate((a, b) => window.blorpTest.frames.slice(a - 1, b),
      from, await held());
    assert.ok(shown.width >= 640 && shown.height >= 400, JSON.stringify(shown));
    assert.ok(canvas.includes(shown.digest), `${shown.digest} is not among ${canvas}`);
    assert.strictEqual(shown.blurred, 0);
    assert.deepStrictEqual(page.errors, []);
  });
});
