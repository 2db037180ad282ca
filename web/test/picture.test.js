// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The picture: the canvas shows what the desktop shows of the same game (the page's own,
// recorded as played and replayed by the desktop), frame for frame, scaled as it is.
'use strict';
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness.js');
const d = require('./demos.js');

const kFrames = 12;
// The desktop's first `count` frames of the demo `file`, as the canvas would hold them.
const desktopFrames = (file, count) => execFileSync(process.env.BLORP_WEB_FRAMES,
  [process.env.BLORP_DATA, file, String(count)]).toString().trim().split('\n');

// Records a game in the page from its start until it has shown `count` frames (the game is
// then stopped, or left with Escape when `leave`), and returns the canvas's digests of those
// frames, the pixels each put, and the downloaded demo. The game's seed is whatever the page's
// clock gave it: the demo holds it.
async function recordFrames(page, dir, count, { leave = false, n = 1 } = {}) {
  const from = await d.recordingStarted(page, n);
  await h.waitFrames(page, from + count, 30000);
  const got = await page.evaluate((a, b) => ({ frames: window.blorpTest.frames.slice(a, b),
    puts: window.blorpTest.puts.slice(a, b) }), from, from + count);
  if (leave) await d.leaveGame(page);
  else await page.click('#record');
  const recorded = (await h.until(page, (k) => window.blorpTest.recordings.length >= k &&
    window.blorpTest.recordings, { arg: n, what: `recording ${n} to end`, timeout: 20000 }))[n - 1];
  const file = await d.downloaded(path.join(dir, recorded.name), recorded.size);
  return { ...got, file };
}

test('the canvas shows the desktop\'s frames of the same game, pixel for pixel', async () => {
  await d.withDownloads(async (page, dir) => {
    await page.click('#record');
    const got = await recordFrames(page, dir, kFrames);
    assert.strictEqual(got.frames.length, kFrames);
    assert.deepStrictEqual(got.frames, desktopFrames(got.file, kFrames));
  });
});

test('the picture is placed as on the desktop, centred, and follows the window', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 2 });
    const sizes = [];
    for (const [width, height] of [[960, 800], [700, 900], [1500, 600]]) {
      await page.setViewport({ width, height });
      await h.until(page, (v) => window.blorpTest.fits.some((f) => f.W === v.width && f.H === v.height),
        { arg: { width, height }, what: `the picture placed in ${width} x ${height}` });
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

test('play puts only what changed, the canvas still the desktop\'s, the next game too', async () => {
  const kPlay = 30, kWhole = 320 * 200;
  await d.withDownloads(async (page, dir) => {
    await page.click('#record');
    const first = await recordFrames(page, dir, kPlay, { leave: true });
    assert.deepStrictEqual(first.frames, desktopFrames(first.file, kPlay));
    assert.strictEqual(first.puts[0], kWhole);
    // Past the opening colours, a frame of play moves a few things and puts little more.
    for (const put of first.puts.slice(2)) assert.ok(put < kWhole / 4, JSON.stringify(first.puts));
    // The game ended; the next one starts on a canvas that kept the last picture.
    await page.click('#record');
    const again = await recordFrames(page, dir, kFrames, { n: 2 });
    assert.deepStrictEqual(again.frames, desktopFrames(again.file, kFrames));
    assert.strictEqual(again.puts[0], kWhole);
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
