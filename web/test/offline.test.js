// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Installable and offline: the manifest and its icon, and a second visit with the server gone.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { serve } = require('./server.js');
const h = require('./harness.js');

test('a second visit plays from the service worker with the server stopped', async () => {
  const browser = await h.launch();
  try {
    const server = await serve(process.env.BLORP_SITE, 0);
    const url = `http://127.0.0.1:${server.address().port}/`;
    const first = await browser.newPage();
    await first.goto(url);
    await first.evaluate(() => navigator.serviceWorker.ready);
    const manifest = await first.evaluate(async () => {
      const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
      const icon = await fetch(new URL(m.icons[0].src, location.href));
      return { name: m.name, start: m.start_url, icon: icon.ok, type: icon.headers.get('content-type') };
    });
    assert.deepStrictEqual(manifest, { name: 'BLORP', start: './', icon: true, type: 'image/svg+xml' });
    // The worker is active once it has kept the files; then the network goes.
    await first.close();
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    const second = await browser.newPage();
    second.on('pageerror', (e) => console.log('page error', String(e)));
    await second.goto(`${url}?test&tod=${h.kTimeOfDay}`);
    await h.waitFrames(second, 5);
    const kept = await second.evaluate(() => Promise.all(
      ['icon-192.png', 'icon-512.png', 'apple-touch-icon.png', 'manifest.webmanifest']
        .map((f) => fetch(f).then((r) => `${f} ${r.status}`, () => `${f} failed`))));
    assert.deepStrictEqual(kept, ['icon-192.png 200', 'icon-512.png 200', 'apple-touch-icon.png 200',
      'manifest.webmanifest 200']);
    await second.keyboard.press('ArrowUp');
    await h.until(second, () => window.blorpTest.speaker.some((s) => s.divisor === 184));
  } finally {
    await browser.close();
  }
});
