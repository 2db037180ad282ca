// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The page around the game as players use it: keys that reach the game whatever was clicked,
// the keys' hint, the layout on desktops, phones and tiny windows, touch buttons that repeat
// and a Leave that must be held, the end of a game, the player's bad data files, and
// fullscreen left the browser's way.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const h = require('./harness.js');

const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const lying = (v) => ({ ...v, width: v.height, height: v.width, isLandscape: true });
const openAt = (browser, url, viewport, more = {}) => h.openGame(browser, url, {
  ...more, before: async (p) => { await p.setViewport(viewport); if (more.before) await more.before(p); } });

// What the controls hold, to see that a key pressed none of them.
const controlsState = (page) => page.evaluate(() => ({
  mute: document.getElementById('mute').checked, volume: document.getElementById('volume').value,
  shots: window.blorpTest.shots.length, fullscreen: !!document.fullscreenElement,
  hint: document.getElementById('hint').hidden, again: document.getElementById('again').hidden }));
const lastKeys = (page, n) => page.evaluate((k) => window.blorpTest.keys.slice(-k), n);
const active = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);
const status = (page) => page.evaluate(() => document.getElementById('status').textContent);

test('after any control the keys are the game\'s: no control takes the arrows, Space or Enter', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    const controls = [
      ['Mute', (p) => p.click('#mute')],
      ['the volume slider', (p) => p.click('#volume')],
      ['Choose file', async (p) => {
        const [chooser] = await Promise.all([p.waitForFileChooser(), p.click('#datafile')]);
        await chooser.cancel();
      }],
      ['Fullscreen', (p) => p.click('#fullscreen')],
      ['Screenshot', (p) => p.click('#shot')],
      ['the keys\' button', (p) => p.click('#help')],
    ];
    for (const [name, use] of controls) {
      await use(page);
      const used = await controlsState(page);
      await h.until(page, () => document.activeElement === document.getElementById('picture'));
      for (const key of ['ArrowLeft', 'Space', 'Enter', 'ArrowRight']) await page.keyboard.press(key);
      assert.deepStrictEqual((await lastKeys(page, 4)).map((k) => [k.code, k.doing]),
        [['ArrowLeft', 'keystroke'], ['Space', 'keystroke'], ['Enter', 'keystroke'], ['ArrowRight', 'keystroke']], name);
      assert.deepStrictEqual(await controlsState(page), used, `${name}: no control pressed again`);
      assert.strictEqual(await active(page), 'picture', name);
    }
    // Tab too is the game's while it runs.
    await page.keyboard.press('Tab');
    assert.deepStrictEqual((await lastKeys(page, 1)).map((k) => k.doing), ['keystroke']);
    assert.strictEqual(await active(page), 'picture');
    assert.deepStrictEqual(page.errors, []);
  });
});

test('once the game has ended Tab reaches the controls, and the picture shows its focus', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    assert.strictEqual(await page.evaluate(() => document.getElementById('picture').matches(':focus-visible')), false,
      'no outline over the picture while it has the keys from the start');
    await page.keyboard.press('Escape');
    await h.until(page, () => window.blorpTest.ends.length === 1);
    assert.strictEqual(await active(page), 'again');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.strictEqual(await active(page), 'picture');
    const ring = await page.evaluate(() => {
      const c = document.getElementById('picture');
      return { visible: c.matches(':focus-visible'), outline: getComputedStyle(c).outlineStyle };
    });
    assert.deepStrictEqual(ring, { visible: true, outline: 'solid' });
    await page.keyboard.press('Tab');
    assert.strictEqual(await active(page), 'again');
  });
});

test('the keys\' hint: the player\'s bindings, before the first key and on demand, off the picture', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    for (const [name, viewport] of [['desktop', { width: 1280, height: 800 }], ['phone', kPhone]]) {
      const first = await h.openGame(browser, url, { frames: 0 });
      await first.evaluate(() => localStorage.setItem('blorp.conf', 'bind.fire = Space\n'));
      await first.close();
      const page = await openAt(browser, url, viewport, { frames: 3 });
      const hint = await page.evaluate(() => document.getElementById('hint').textContent);
      for (const key of ['Left', 'Right', 'Up', 'Space', 'Escape', 'F8', 'F12', 'Alt+Enter', 'Tab'])
        assert.ok(hint.includes(key), `${name}: ${key} in ${hint}`);
      assert.match(hint, /Up\/KP8\/Space fires/, 'the bound key with the game\'s own');
      const shown = await h.box(page, '#hint');
      assert.ok(shown, `${name}: shown before the first key`);
      assert.ok(!h.overlap(shown, await h.box(page, '#picture')), `${name}: beside the picture`);
      await h.snapshot(page, `hint-${name}`);
      await page.keyboard.press('ArrowLeft');
      assert.strictEqual(await h.box(page, '#hint'), null, `${name}: gone at the first key`);
      await page.click('#help');
      const again = await h.box(page, '#hint');
      assert.ok(again && !h.overlap(again, await h.box(page, '#picture')), `${name}: on demand`);
      await page.click('#help');
      assert.strictEqual(await h.box(page, '#hint'), null);
      await page.close();
    }
  });
});

// The touch buttons' boxes by label, and the picture's.
async function layout(page) {
  return page.evaluate(() => {
    const boxOf = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const buttons = {};
    for (const b of document.querySelectorAll('#touch button')) buttons[b.getAttribute('aria-label')] = boxOf(b);
    return { buttons, picture: boxOf(document.getElementById('picture')),
      W: document.documentElement.clientWidth, H: document.documentElement.clientHeight };
  });
}

test('the picture takes the window; on phones the buttons sit for thumbs, Leave far from Fire', async () => {
  const cases = [
    { name: 'desktop', viewport: { width: 1280, height: 800 }, fills: 'height', rows: true },
    { name: 'tiny', viewport: { width: 320, height: 240 }, fills: 'both' },
    { name: 'phone-upright', viewport: kPhone, fills: 'width', touch: true },
    { name: 'phone-lying', viewport: lying(kPhone), fills: 'height', touch: true },
  ];
  await h.withBrowser(async ({ browser, url }) => {
    for (const c of cases) {
      const page = await openAt(browser, url, c.viewport, { frames: 5 });
      await h.until(page, () => document.getElementById('picture').style.width !== '');
      await page.keyboard.press('ArrowDown');  // the hint goes: the game is being played
      const got = await layout(page);
      await h.snapshot(page, `layout-${c.name}`);
      const p = got.picture;
      if (c.fills !== 'height') assert.ok(Math.abs(p.width - got.W) < 1, `${c.name}: ${JSON.stringify(got)}`);
      if (c.fills !== 'width') assert.ok(Math.abs(p.height - got.H) < 1, `${c.name}: ${JSON.stringify(got)}`);
      if (!c.touch) {
        // Rows of one height: the picture's height a whole multiple of 200.
        if (c.rows) assert.strictEqual(p.height % 200, 0, `${c.name}: ${p.height}`);
        const side = await h.box(page, '#side');
        if (side) assert.ok(!h.overlap(side, p), `${c.name}: the panel off the picture while playing`);
        await page.close();
        continue;
      }
      if (c.fills === 'width') assert.ok(p.top < 1, `${c.name}: no band above the picture`);
      const b = got.buttons;
      for (const [label, box] of Object.entries(b)) {
        assert.ok(box.width >= 44 && box.height >= 44, `${c.name}: ${label} ${JSON.stringify(box)}`);
        assert.ok(!h.overlap(box, p), `${c.name}: ${label} off the picture`);
      }
      const middle = (box) => box.left + box.width / 2;
      for (const label of ['Left', 'Centre', 'Right']) {
        assert.ok(middle(b[label]) < got.W / 2, `${c.name}: ${label} on the left`);
        assert.ok(b[label].right < b.Fire.left, `${c.name}: ${label} left of Fire`);
      }
      assert.ok(middle(b.Fire) > got.W / 2, `${c.name}: Fire on the right`);
      const leave = b['Leave (hold)'];
      const gap = Math.max(leave.left - b.Fire.right, b.Fire.left - leave.right, leave.top - b.Fire.bottom, b.Fire.top - leave.bottom);
      assert.ok(gap >= 40, `${c.name}: Leave ${gap} px from Fire`);
      await page.close();
    }
  });
});

// Holds a finger on `selector` until `condition` holds in the page, then lifts it.
async function hold(page, selector, condition) {
  const box = await h.box(page, selector);
  await page.touchscreen.touchStart(box.left + box.width / 2, box.top + box.height / 2);
  try {
    await h.until(page, condition);
  } finally {
    await page.touchscreen.touchEnd();
  }
}

test('a held button repeats as a held key does; Leave ends the game only when held', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await openAt(browser, url, kPhone, { frames: 3 });
    await hold(page, '#touch [aria-label="Right"]', () => window.blorpTest.taps.filter((t) => t.repeat).length >= 3);
    const taps = await page.evaluate(() => window.blorpTest.taps);
    assert.deepStrictEqual(taps[0], { code: 'ArrowRight', repeat: false, doing: 'keystroke' });
    assert.ok(taps.slice(1).every((t) => t.code === 'ArrowRight' && t.repeat && t.doing === 'keystroke'), JSON.stringify(taps));
    const frames = await page.evaluate(() => window.blorpTest.frames.length);
    await h.waitFrames(page, frames + 15);
    assert.strictEqual(await page.evaluate(() => window.blorpTest.taps.length), taps.length,
      'the repeat stops with the finger');
    // A slip: the bar starts to fill, and the game goes on.
    const filling = () => {
      const t = getComputedStyle(document.querySelector('#leave .hold')).transform;
      return t !== 'none' && new DOMMatrix(t).a > 0.05;
    };
    await hold(page, '#leave', filling);
    await h.snapshot(page, 'leave-held');
    const later = await page.evaluate(() => window.blorpTest.frames.length);
    await h.waitFrames(page, later + 90);
    assert.strictEqual(await page.evaluate(() => window.blorpTest.ends.length), 0, 'a short touch does not leave');
    await hold(page, '#leave', () => window.blorpTest.ends.length === 1);
    assert.deepStrictEqual(page.errors, []);
  });
});

test('the end: the last picture stays, the last lines show, Play again is large and focused', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 20 });
    await page.keyboard.press('Escape');
    await h.until(page, () => window.blorpTest.ends.length === 1);
    const end = await page.evaluate(() => {
      const c = document.getElementById('picture');
      const bytes = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      return { canvas: window.blorpTest.digest(bytes), last: window.blorpTest.frames.at(-1),
        visible: getComputedStyle(c).visibility, panel: document.getElementById('panel').textContent };
    });
    assert.strictEqual(end.canvas, end.last, 'the canvas holds the last frame');
    assert.strictEqual(end.visible, 'visible');
    assert.match(end.panel, /Goodbye ! $/);
    const again = await h.box(page, '#again');
    assert.ok(again && again.height >= 44 && again.width >= 120, JSON.stringify(again));
    assert.strictEqual(await active(page), 'again');
    assert.ok(await h.box(page, '#panel'), 'the last lines show');
    await h.snapshot(page, 'end');
    await page.click('#shot');
    await h.until(page, () => window.blorpTest.shots.length === 1);
    assert.strictEqual(await page.evaluate(() => window.blorpTest.shots[0].canvas), end.last, 'the screenshot is the last frame');
    assert.deepStrictEqual(page.errors, []);
  });
});

// Drops a file of `bytes` (an array, or {noise: N} for N random bytes made in the page) named
// `name` on the page.
async function drop(page, name, bytes) {
  await page.evaluate((n, data) => {
    let content;
    if (Array.isArray(data)) content = new Uint8Array(data);
    else {
      content = new Uint8Array(data.noise);
      for (let i = 0; i < content.length; i += 65536) crypto.getRandomValues(content.subarray(i, i + 65536));
    }
    const transfer = new DataTransfer();
    transfer.items.add(new File([content], n));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
  }, name, bytes);
}

test('a bad data file is named as the player\'s, with the game\'s reason, and the way back', async () => {
  let seed = 7;
  const garbage = Array.from({ length: 5000 }, () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24);
  const png = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52,
    0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 0x1F, 0x15, 0xC4, 0x89];
  const cases = [['garbage.dat', garbage], ['empty.dat', []], ['picture.dat', png]];
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    for (const [name, bytes] of cases) {
      const ends = await page.evaluate(() => window.blorpTest.ends.filter((e) => !e.restart).length);
      await drop(page, name, bytes);
      await h.until(page, (n) => window.blorpTest.ends.filter((e) => !e.restart).length > n,
        { arg: ends, what: `the game to end on ${name}` });
      const seen = await page.evaluate(() => {
        const c = document.getElementById('picture');
        const bytes = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        const lines = document.getElementById('panel').textContent.split('\n').filter((l) => l.trim());
        return { lit: bytes.some((v, i) => i % 4 !== 3 && v !== 0), line: lines.at(-1) || '',
          code: window.blorpTest.ends.at(-1).code };
      });
      assert.notStrictEqual(seen.code, 0, name);
      assert.ok(seen.line.length > 0, `${name}: the game wrote why`);
      assert.strictEqual(await status(page), `Your data file ${name} was rejected: ${seen.line.trim()}`);
      assert.strictEqual(seen.lit, false, `${name}: no picture of the game before`);
      assert.ok(await h.box(page, '#builtin'), `${name}: the way back offered`);
      assert.strictEqual(await h.box(page, '#again'), null, `${name}: not the same file again`);
      assert.strictEqual(await active(page), 'builtin');
      if (name === cases[0][0]) await h.snapshot(page, 'bad-file');
      const frames = await page.evaluate(() => window.blorpTest.frames.length);
      await page.click('#builtin');
      await h.waitFrames(page, frames + 5);
      assert.strictEqual(await status(page), '', `${name}: the built-in data plays`);
    }
    // 50 MB of noise: refused unread in one line; the game plays on and the memory stays.
    const before = await page.evaluate(() => ({ memory: window.blorpTest.memory(), frames: window.blorpTest.frames.length }));
    await drop(page, 'noise.dat', { noise: 50 << 20 });
    await h.until(page, () => /noise\.dat was not used/.test(document.getElementById('status').textContent));
    const said = await status(page);
    assert.ok(!said.includes('\n'), said);
    await h.waitFrames(page, before.frames + 10);
    assert.strictEqual(await page.evaluate(() => window.blorpTest.memory()), before.memory);
    assert.strictEqual(await page.evaluate(() => window.blorpTest.ends.length), 3 + cases.length);
    assert.deepStrictEqual(page.errors, []);
  });
});

test('fullscreen left the browser\'s way is remembered so', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    const conf = () => page.evaluate(() => localStorage.getItem('blorp.conf') || '');
    await page.click('#fullscreen');
    await h.until(page, () => !!document.fullscreenElement);
    assert.match(await conf(), /fullscreen = yes/);
    await page.evaluate(() => document.exitFullscreen());  // as Escape or F11 leave it
    await h.until(page, () => !document.fullscreenElement);
    await h.until(page, () => /fullscreen = no/.test(localStorage.getItem('blorp.conf')));
    await page.close();
    const next = await h.openGame(browser, url, { frames: 3 });
    await next.keyboard.press('ArrowLeft');
    const frames = await next.evaluate(() => window.blorpTest.frames.length);
    await h.waitFrames(next, frames + 5);
    assert.strictEqual(await next.evaluate(() => !!document.fullscreenElement), false, 'the next visit stays in the window');
  });
});
