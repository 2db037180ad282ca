// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Keys: they move and fire, the status bar counts, short taps are kept, the page never scrolls;
// F8 is the page's mute and blorp.conf's bindings hold, as on the desktop.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const h = require('./harness.js');

const kShotDivisor = 184;  // 1,193,182 / 6,500 Hz, the shot's tone

// Whether the shot's tone has sounded, in the page.
const shotSounded = (d) => window.blorpTest.speaker.some((s) => s.divisor === d);

test('short taps move the cannon by 10, Up fires and the status bar counts', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 5 });
    let x = await h.cannonX(page);
    // Taps far shorter than a frame, each once the last has moved the cannon: the game keeps
    // one key a frame and drops the rest.
    for (const [key, step] of [['ArrowRight', 10], ['ArrowRight', 10], ['ArrowRight', 10], ['ArrowLeft', -10]]) {
      await page.keyboard.press(key);
      const moved = await h.cannonMoved(page, x, key);
      assert.strictEqual(moved, x + step, `${key} from ${x}`);
      x = moved;
    }
    const bar = await h.statusBar(page);
    await page.keyboard.press('ArrowUp');
    await h.until(page, shotSounded, { arg: kShotDivisor, what: 'the shot\'s tone' });
    await h.until(page, (b) => window.blorpProbe.statusBar() !== b, { arg: bar, what: 'the status bar to count the shot' });
    assert.strictEqual(await h.cannonX(page), x, 'firing leaves the cannon where it stood');
    assert.deepStrictEqual(page.errors, []);
  });
});

test('the keys the game reads never scroll the page; others pass', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    const prevented = await page.evaluate(() => {
      window.seen = {};
      window.addEventListener('keydown', (e) => { window.seen[e.code] = e.defaultPrevented; });
      return document.activeElement.id;
    });
    assert.strictEqual(prevented, 'picture', 'the game has the focus when the page opens');
    for (const key of ['ArrowLeft', 'ArrowRight', 'ArrowDown', 'Space', 'F5']) {
      if (key === 'F5') await page.evaluate(() => window.dispatchEvent(new KeyboardEvent('keydown', { code: 'F5', key: 'F5', cancelable: true })));
      else await page.keyboard.press(key);
    }
    const seen = await page.evaluate(() => window.seen);
    assert.deepStrictEqual(seen, { ArrowLeft: true, ArrowRight: true, ArrowDown: true, Space: true, F5: false });
  });
});

// The page's mute as the Mute checkbox shows it, the gain and the kept setting.
const muteState = () => ({ checked: document.getElementById('mute').checked, gain: window.blorpTest.gain(),
  kept: (/^mute = (\w+)$/m.exec(localStorage.getItem('blorp.conf') || '') || [])[1] || null });

test('F8 mutes and unmutes as the Mute checkbox does, its repeat does nothing, the game never sees it', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    await page.keyboard.press('ShiftLeft');  // the first key makes the page's audio
    await h.until(page, () => window.blorpTest.gain() !== null);
    assert.deepStrictEqual(await page.evaluate(muteState), { checked: false, gain: 1, kept: null });
    await page.keyboard.press('F8');
    await h.until(page, () => document.getElementById('mute').checked);
    assert.deepStrictEqual(await page.evaluate(muteState), { checked: true, gain: 0, kept: 'yes' });
    // Held down, it repeats: nothing more happens, and the browser does not have it either.
    const prevented = await page.evaluate(() => {
      const event = new KeyboardEvent('keydown', { code: 'F8', key: 'F8', repeat: true, cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.strictEqual(prevented, true);
    assert.deepStrictEqual(await page.evaluate(muteState), { checked: true, gain: 0, kept: 'yes' });
    await page.keyboard.press('F8');
    await h.until(page, () => !document.getElementById('mute').checked);
    assert.deepStrictEqual(await page.evaluate(muteState), { checked: false, gain: 1, kept: 'no' });
    const doings = await page.evaluate(() => window.blorpTest.keys.map((k) => `${k.code} ${k.doing}`));
    assert.deepStrictEqual(doings, ['ShiftLeft nothing', 'F8 mute', 'F8 held', 'F8 mute']);
    assert.deepStrictEqual(page.errors, []);
  });
});

const shots = (page) => page.evaluate((d) => window.blorpTest.speaker.filter((s) => s.divisor === d).length, kShotDivisor);

test('a key blorp.conf binds gives its input: bind.fire = Space fires', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    // Unbound, Space is typed but does not fire, in the frames it has until a Right moves the
    // cannon (the game takes one key a frame).
    const plain = await h.openGame(browser, url, { frames: 5 });
    const x = await h.cannonX(plain);
    await plain.keyboard.press('Space');
    await h.moreFrames(plain, 10);
    await plain.keyboard.press('ArrowRight');
    assert.strictEqual(await h.cannonMoved(plain, x, 'the Right after Space'), x + 10);
    assert.strictEqual(await shots(plain), 0, 'Space alone does not fire');
    await plain.evaluate(() => localStorage.setItem('blorp.conf', '# mine\nbind.fire = Space\n'));
    await plain.close();

    const page = await h.openGame(browser, url, { frames: 5 });
    assert.strictEqual(await shots(page), 0);
    await page.keyboard.press('Space');
    await h.until(page, shotSounded, { arg: kShotDivisor, what: 'the shot\'s tone on Space' });
    assert.deepStrictEqual(page.errors, []);
  });
});
