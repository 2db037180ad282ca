// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Sound: no audio at all until the first key, then the desktop's tones, pitch and length, then
// suspended once the speaker rests.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const h = require('./harness.js');

const kTimerHz = 1193182;

// The bursts of sound in the captured samples: start and length in samples, and the pitch
// from the zero crossings over the burst's middle.
function bursts(samples, rate) {
  const found = [];
  let i = 0;
  while (i < samples.length) {
    if (Math.abs(samples[i]) < 1e-4) { ++i; continue; }
    let end = i;
    let quiet = 0;
    for (let j = i; j < samples.length && quiet < rate / 500; ++j) {
      if (Math.abs(samples[j]) < 1e-4) ++quiet; else { quiet = 0; end = j; }
    }
    const from = i + Math.floor((end - i) * 0.1), to = i + Math.floor((end - i) * 0.9);
    let crossings = 0, first = -1, last = -1;
    for (let j = from + 1; j < to; ++j) {
      if ((samples[j - 1] < 0) !== (samples[j] < 0)) {
        if (first < 0) first = j;
        last = j;
        ++crossings;
      }
    }
    found.push({ start: i, length: end - i + 1, hertz: ((crossings - 1) / 2) * rate / (last - first) });
    i = end + 1;
  }
  return found;
}

test('the audio waits for the first key, then plays the shot at its pitch and length', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const logged = [];
    const page = await h.openGame(browser, url, { frames: 3,
      before: (p) => p.on('console', (m) => logged.push(`${m.type()}: ${m.text()}`)) });
    // Time passing with no key: the page makes no audio of its own accord. (A fixed time on
    // purpose: nothing is to happen in it.)
    await h.sleep(300);
    assert.strictEqual(await page.evaluate(() => window.blorpTest.audioState()), 'none');
    await page.keyboard.press('ArrowUp');
    await h.until(page, () => window.blorpTest.audioState() === 'running');
    // Where the browser has audio worklets, the deprecated script processor is not made.
    await h.until(page, () => window.blorpTest.audioNode !== undefined);
    if (await page.evaluate(() => typeof AudioWorkletNode === 'function')) {
      assert.strictEqual(await page.evaluate(() => window.blorpTest.audioNode), 'AudioWorkletNode');
    }
    await h.until(page, () => window.blorpTest.speaker.filter((s) => s.soundAllowed).length >= 2);
    // Once the tone has ended the audio rests again (how soon, bench/web.js measures).
    await h.until(page, () => window.blorpTest.audioState() === 'suspended', { what: 'the audio to rest after the shot' });
    const { samples, rate, speaker } = await page.evaluate(() => {
      const t = window.blorpTest;
      const all = [];
      for (const b of t.samples) all.push(...b);
      return { samples: all, rate: t.sampleRate, speaker: t.speaker.filter((s) => s.soundAllowed) };
    });
    const on = speaker.find((s) => s.divisor !== 0), off = speaker[speaker.indexOf(on) + 1];
    assert.strictEqual(on.divisor, 184);
    assert.strictEqual(off.divisor, 0);
    assert.deepStrictEqual(logged.filter((m) => /ScriptProcessor/i.test(m)), []);
    const found = bursts(samples, rate);
    assert.strictEqual(found.length, 1, JSON.stringify(found));
    const expectedHz = kTimerHz / on.divisor;
    assert.ok(Math.abs(found[0].hertz - expectedHz) < expectedHz * 0.005, `${found[0].hertz} Hz`);
    // As long as the speaker was on, give or take the fade-out and a millisecond.
    const seconds = (off.cycles - on.cycles) / kTimerHz;
    const heard = found[0].length / rate;
    assert.ok(Math.abs(heard - seconds) < 0.0015 + 0.001, `heard ${heard} s, sounded ${seconds} s`);
    // The shot sounds until the third tick's edge, the first of which may come at once: more
    // than two ticks, never less. How late after that edge it ends is the browser timer's
    // lateness, which bench/web.js measures.
    assert.ok(off.cycles - on.cycles > 2 * 65536, `${off.cycles - on.cycles} cycles`);
  });
});

test('a first key that sounds nothing leaves the audio ready for the next tone', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    // A move allows sound without making any; the audio is made and rests.
    await page.keyboard.press('ArrowLeft');
    await h.until(page, () => window.blorpTest.audioNode !== undefined, { what: 'the audio node' });
    await h.until(page, () => window.blorpTest.audioState() === 'suspended', { what: 'the audio to rest' });
    // Long enough after the node is up that it has asked for its first block while resting.
    const shown = await page.evaluate(() => window.blorpTest.frameTimes.length);
    await h.moreFrames(page, 10);
    assert.strictEqual(await page.evaluate(() => window.blorpTest.audioState()), 'suspended');
    await page.keyboard.press('ArrowUp');
    await h.until(page, () => window.blorpTest.audioState() === 'running',
      { what: `the shot to wake the audio (${shown} frames shown before)` });
    await h.until(page, () => window.blorpTest.audioState() === 'suspended', { what: 'the audio to rest after the shot' });
  });
});
