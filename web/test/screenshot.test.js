// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Screenshots: F12 and the Screenshot button download the shown page as the desktop's
// palette-exact indexed PNG, blorp0001.png, blorp0002.png, ...
'use strict';
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness.js');

const shot = (...args) => execFileSync(process.env.BLORP_WEB_SHOT, args, { maxBuffer: 1 << 20 }).toString();

// Waits until the browser has written the download `file`, polling every 20 ms, for as long
// as the harness gives any wait.
async function downloaded(file) {
  const give = Date.now() + h.kWaitMs;
  while (!fs.existsSync(file)) {
    if (Date.now() > give) throw new Error(`waited ${h.kWaitMs} ms for ${file} to be downloaded, in vain`);
    await h.sleep(20);
  }
  return file;
}

test('F12 and the button save the shown page as the desktop saves it', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'blorp-shots-'));
  try {
    await h.withBrowser(async ({ browser, url }) => {
      const page = await h.openGame(browser, url, { frames: 4 });
      const cdp = await page.target().createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
      await page.keyboard.press('F12');
      await h.until(page, () => window.blorpTest.shots.length === 1);
      await h.moreFrames(page, 2);  // the targets move every frame: another picture
      await page.click('#shot');
      await h.until(page, () => window.blorpTest.shots.length === 2);
      const shots = await page.evaluate(() => window.blorpTest.shots);
      assert.deepStrictEqual(shots.map((s) => s.name), ['blorp0001.png', 'blorp0002.png']);
      for (const s of shots) {
        const browserPng = await downloaded(path.join(dir, s.name));
        const pagePath = path.join(dir, s.name + '.page');
        fs.writeFileSync(pagePath, Buffer.from([...s.pixels, ...s.dac]));
        const desktopPng = path.join(dir, s.name + '.desktop.png');
        shot('desktop', pagePath, desktopPng);
        const ours = shot('decode', browserPng), desktop = shot('decode', desktopPng);
        assert.ok(ours.startsWith('size 320 200\n'), ours.slice(0, 40));
        assert.strictEqual(ours, desktop, `${s.name}: palette and indices as the desktop's`);
        // What was saved is what the canvas showed.
        const [, paletteHex, pixelsHex] = ours.trim().split('\n').map((l) => l.split(' ')[1]);
        const palette = Buffer.from(paletteHex, 'hex'), pixels = Buffer.from(pixelsHex, 'hex');
        const rgba = Buffer.alloc(pixels.length * 4);
        pixels.forEach((p, i) => {
          palette.copy(rgba, 4 * i, 3 * p, 3 * p + 3);
          rgba[4 * i + 3] = 255;
        });
        assert.strictEqual(s.canvas, await page.evaluate((b) => window.blorpTest.digest(b),
          Array.from(rgba)), `${s.name} is the canvas`);
      }
      assert.notStrictEqual(shots[0].pixels.join(), shots[1].pixels.join(), 'two pictures');
      assert.deepStrictEqual(page.errors, []);
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
