// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The page's surroundings: its title and heading, the manifest and the icons it names (their
// sizes read from the PNGs themselves), the dark scheme of its native controls, and zoom left
// to the reader.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const h = require('./harness.js');

// Width and height from a PNG's header, or null when it is no PNG.
function pngSize(bytes) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  if (bytes.length < 24 || signature.some((b, i) => bytes[i] !== b)) return null;
  if (Buffer.from(bytes.slice(12, 16)).toString('latin1') !== 'IHDR') return null;
  const view = Buffer.from(bytes);
  return `${view.readUInt32BE(16)}x${view.readUInt32BE(20)}`;
}

async function fetchBytes(page, href) {
  return page.evaluate(async (u) => {
    const r = await fetch(u);
    return { status: r.status, type: r.headers.get('content-type'),
      bytes: Array.from(new Uint8Array(await r.arrayBuffer())) };
  }, href);
}

test('the manifest and the page name icons that are served at their stated sizes', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 2 });
    const head = await page.evaluate(() => ({
      manifest: document.querySelector('link[rel=manifest]').href,
      touch: [...document.querySelectorAll('link[rel=apple-touch-icon]')]
        .map((l) => ({ href: l.href, sizes: l.getAttribute('sizes') })),
      icons: [...document.querySelectorAll('link[rel=icon][type="image/png"]')]
        .map((l) => ({ href: l.href, sizes: l.getAttribute('sizes') })),
    }));
    const served = await fetchBytes(page, head.manifest);
    assert.strictEqual(served.status, 200);
    assert.match(served.type, /^application\/manifest\+json/);
    const manifest = JSON.parse(Buffer.from(served.bytes).toString('utf8'));
    assert.strictEqual(new URL(manifest.id, head.manifest).href, url);
    assert.strictEqual(new URL(manifest.start_url, head.manifest).href, url);
    const pngs = manifest.icons.filter((i) => i.type === 'image/png')
      .map((i) => ({ href: new URL(i.src, head.manifest).href, sizes: i.sizes }));
    assert.deepStrictEqual(pngs.map((i) => i.sizes).sort(), ['192x192', '512x512']);
    assert.deepStrictEqual(head.touch.map((i) => i.sizes), ['180x180']);
    assert.ok(head.icons.length >= 1);
    for (const icon of [...pngs, ...head.touch, ...head.icons]) {
      const got = await fetchBytes(page, icon.href);
      assert.strictEqual(got.status, 200, icon.href);
      assert.strictEqual(got.type, 'image/png', icon.href);
      assert.strictEqual(pngSize(got.bytes), icon.sizes, icon.href);
    }
    // The service worker keeps every icon and the manifest for the page offline.
    const worker = Buffer.from((await fetchBytes(page, `${url}sw.js`)).bytes).toString('utf8');
    for (const icon of [...pngs, ...head.touch, { href: head.manifest }]) {
      const name = new URL(icon.href).pathname.slice(1);
      assert.ok(worker.includes(`'${name}'`), `sw.js keeps ${name}`);
    }
  });
});

test('the page is titled, headed, dark in its controls and can be zoomed', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 2 });
    await h.until(page, () => !document.getElementById('side').hidden);
    // A system that prefers light still gets dark controls on the black page.
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
    const seen = await page.evaluate(() => {
      const heading = document.querySelector('h1');
      const box = heading ? heading.getBoundingClientRect() : null;
      const meta = (name) => document.querySelector(`meta[name=${name}]`)?.content ?? null;
      return {
        title: document.title,
        heading: heading ? heading.textContent.trim() : null,
        headingShown: !!box && box.width > 0 && box.height > 0 && getComputedStyle(heading).visibility === 'visible',
        scheme: meta('color-scheme'),
        controls: getComputedStyle(document.getElementById('volume')).colorScheme,
        viewport: meta('viewport'),
      };
    });
    assert.strictEqual(seen.title, 'Blorp');
    assert.strictEqual(seen.heading, 'Blorp');
    assert.ok(seen.headingShown, 'the heading is shown');
    assert.deepStrictEqual(seen.scheme.split(/\s+/).sort(), ['dark', 'light']);
    assert.match(seen.controls, /dark/);
    assert.doesNotMatch(seen.viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/i);
    await page.screenshot({ path: h.shotFile('site-page.png') });
  });
});
