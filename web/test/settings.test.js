// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Settings: the page keeps the desktop's blorp.conf text in localStorage and reads and edits it
// as the desktop does its file: comments, unknown keys and bad lines stay where they were.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const h = require('./harness.js');

const kWritten = '# mine\nvolume  =  40\nmute = on\nwindow.width = wide\ncolour.scheme = amber\n';

test('volume and mute come from blorp.conf and are written back in place', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const first = await h.openGame(browser, url, { frames: 0 });
    await first.evaluate((text) => localStorage.setItem('blorp.conf', text), kWritten);
    await first.close();

    const page = await h.openGame(browser, url, { frames: 2 });
    const shown = await page.evaluate(() => ({
      volume: Number(document.getElementById('volume').value),
      mute: document.getElementById('mute').checked }));
    assert.deepStrictEqual(shown, { volume: 40, mute: true });
    await page.evaluate(() => {
      const volume = document.getElementById('volume');
      volume.value = 70;
      volume.dispatchEvent(new Event('input'));
      document.getElementById('mute').click();
    });
    const text = await page.evaluate(() => localStorage.getItem('blorp.conf'));
    assert.strictEqual(text, '# mine\nvolume  =  70\nmute = no\nwindow.width = wide\ncolour.scheme = amber\n');
    await page.close();

    const again = await h.openGame(browser, url, { frames: 2 });
    assert.strictEqual(await again.evaluate(() => document.getElementById('volume').value), '70');
    assert.strictEqual(await again.evaluate(() => document.getElementById('mute').checked), false);
  });
});

test('a page with no settings yet writes what changed under the desktop\'s heading', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 2 });
    assert.strictEqual(await page.evaluate(() => localStorage.getItem('blorp.conf')), null);
    await page.evaluate(() => document.getElementById('mute').click());
    assert.match(await page.evaluate(() => localStorage.getItem('blorp.conf')), /^# [^\n]*\nmute = yes\n$/);
  });
});

// Text the page never wrote keeps every code unit of the lines the program leaves alone: a NUL
// does not end it, and a lone surrogate is not joined to its neighbour.
const kUntouched = [
  { name: 'NULs', stored: 'volume = 40\0\nmute = yes\0no\n',
    written: 'volume = 40\0\nvolume = 55\nmute = yes\0no\n' },
  { name: 'a lone surrogate', stored: '\ud800 = 1', written: '\ud800 = 1\nvolume = 55\n' },
  { name: 'surrogates paired and not', stored: '# \ud83d\ude00 \udc00\ud800\nvolume = 10\n\ud83d',
    written: '# \ud83d\ude00 \udc00\ud800\nvolume = 55\n\ud83d' },
];
// Code units cross to the browser and back as numbers, so nothing on the way mends a surrogate.
const units = (text) => Array.from({ length: text.length }, (_, i) => text.charCodeAt(i));
for (const c of kUntouched) {
  test(`${c.name} in the stored text survive a move of the volume slider`, async () => {
    await h.withBrowser(async ({ browser, url }) => {
      const first = await h.openGame(browser, url, { frames: 0 });
      await first.evaluate((stored) => localStorage.setItem('blorp.conf', String.fromCharCode(...stored)),
        units(c.stored));
      await first.close();

      const page = await h.openGame(browser, url, { frames: 2 });
      const written = await page.evaluate(() => {
        const volume = document.getElementById('volume');
        volume.value = 55;
        volume.dispatchEvent(new Event('input'));
        const text = localStorage.getItem('blorp.conf');
        return Array.from({ length: text.length }, (_, i) => text.charCodeAt(i));
      });
      assert.deepStrictEqual(written, units(c.written));
    });
  });
}
