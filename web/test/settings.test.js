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
