// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Record: a game played in the page, on its own clock with nothing fixed, is recorded as
// played; the download is a demo the desktop replays to what the page showed and sounded.
'use strict';
const assert = require('node:assert');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness.js');
const d = require('./demos.js');

// The status line, and what the page has recorded so far.
const status = (page) => page.evaluate(() => document.getElementById('status').textContent);
const recordings = (page) => page.evaluate(() => window.blorpTest.recordings);

test('a game recorded in the page replays on the desktop to the digest the page showed', { skip: d.kNoProgram }, async () => {
  // The real time of day: the game's seed is the page's, as a player's is.
  await d.withDownloads(async (page, dir) => {
    assert.strictEqual(await page.evaluate(() => document.getElementById('record').textContent), 'Record');
    await page.click('#record');
    const from = await d.recordingStarted(page);
    assert.strictEqual(await page.evaluate(() => document.getElementById('record').textContent), 'Stop recording');
    await h.waitFrames(page, from + 5);
    await h.snapshot(page, 'demo-recording');
    // Steer and fire, each key once the game has shown a frame since the last.
    await d.playSomeKeys(page);
    await page.click('#record');  // Stop
    const [recorded] = await h.until(page, () => window.blorpTest.recordings.length === 1 &&
      window.blorpTest.recordings, { what: 'the recording to end', timeout: 20000 });
    assert.strictEqual(recorded.name, 'blorp0001.demo');
    const said = await status(page);
    assert.match(said, /^demo blorp0001\.demo: \d+ frames$/);
    assert.strictEqual(said, recorded.text.split('\n')[0], 'the desktop\'s line for its end');
    assert.strictEqual(await page.evaluate(() => document.getElementById('record').textContent), 'Record');
    const file = await d.downloaded(path.join(dir, recorded.name), recorded.size);
    const desktop = d.desktopReplay(file);
    const frames = Number(said.match(/: (\d+) frames/)[1]);
    assert.strictEqual(desktop.outcome, `replay finished at frame ${frames}, exit code 0`);
    assert.strictEqual(desktop.digest, d.digestLines(recorded.text), 'what the page showed and sounded');
    assert.match(desktop.digest, /shots [1-9]\d* hits \d+$/, 'the keys were played');
  }, { frames: 3 });
});

test('a recorded game that ends by itself is downloaded whole; the next is blorp0002.demo', { skip: d.kNoProgram }, async () => {
  await d.withDownloads(async (page, dir) => {
    // Between games the controls have the keys: Record is reached and pressed by keyboard.
    await d.leaveGame(page);
    for (let i = 0; i < 12 && (await page.evaluate(() => document.activeElement.id)) !== 'record'; ++i)
      await page.keyboard.press('Tab');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'record', 'Tab reaches Record');
    await page.keyboard.press('Enter');
    for (const [n, name] of [[1, 'blorp0001.demo'], [2, 'blorp0002.demo']]) {
      const from = await d.recordingStarted(page, n);
      await h.waitFrames(page, from + 3);
      await page.keyboard.press('ArrowUp');
      await h.waitFrames(page, from + 6);
      await d.leaveGame(page);  // the game's own end
      const recorded = (await h.until(page, (k) => window.blorpTest.recordings.length === k &&
        window.blorpTest.recordings, { arg: n, what: `recording ${n} to end` }))[n - 1];
      assert.strictEqual(recorded.name, name);
      const file = await d.downloaded(path.join(dir, name), recorded.size);
      const desktop = d.desktopReplay(file);
      assert.match(desktop.outcome, /^replay finished at frame \d+, exit code 0$/, name);
      assert.strictEqual(desktop.digest, d.digestLines(recorded.text), name);
      assert.ok(await h.box(page, '#again'), 'Play again offered');
      if (n === 1) await page.click('#record');
    }
    assert.deepStrictEqual((await recordings(page)).map((r) => r.name), ['blorp0001.demo', 'blorp0002.demo']);
  }, { frames: 3 });
});

test('Record and Play a demo sit off the picture in every layout, and are at hand after a game', async () => {
  const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const cases = [
    ['wide', { width: 1280, height: 800 }],
    ['bar', { width: 960, height: 800 }],
    ['narrow', { width: 640, height: 900 }],
    ['phone-upright', kPhone],
    ['phone-lying', { ...kPhone, width: kPhone.height, height: kPhone.width, isLandscape: true }],
  ];
  await h.withBrowser(async ({ browser, url }) => {
    for (const [name, viewport] of cases) {
      if (name === 'bar') {
        // Recording from the first click, the keys' hint still up: the recording's line joins
        // it below the picture, and Stop recording stays wholly in sight.
        const page = await h.openGame(browser, url, { frames: 3, before: (p) => p.setViewport(viewport) });
        await page.click('#record');
        await h.waitFrames(page, (await d.recordingStarted(page)) + 10);
        const box = await h.box(page, '#record');
        assert.ok(box && box.top >= 0 && box.bottom <= viewport.height,
          `${name}: Stop recording wholly in the window while recording: ${JSON.stringify(box)}`);
        await h.snapshot(page, 'demo-controls-bar-recording');
        await page.close();
      }
      const page = await h.openGame(browser, url, { frames: 3, before: (p) => p.setViewport(viewport) });
      await page.keyboard.press('ArrowDown');  // the hint goes: the game is being played
      await h.until(page, () => document.getElementById('picture').style.width !== '', { what: 'the picture placed' });
      const picture = await h.box(page, '#picture');
      for (const control of ['#record', '#pickdemo']) {
        const box = await h.box(page, control);
        assert.ok(!box || !h.overlap(box, picture), `${name}: ${control} off the picture while playing`);
        if (name === 'wide' || name === 'bar') assert.ok(box, `${name}: ${control} shown while playing`);
        if (box) {
          assert.ok(box.top >= 0 && box.bottom <= viewport.height && box.left >= 0 && box.right <= viewport.width,
            `${name}: ${control} wholly in the window while playing: ${JSON.stringify(box)}`);
        }
      }
      await h.snapshot(page, `demo-controls-${name}`);
      await d.leaveGame(page);
      for (const control of ['#record', '#pickdemo'])
        assert.ok(await h.box(page, control), `${name}: ${control} at hand after the game`);
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    }
  });
});
