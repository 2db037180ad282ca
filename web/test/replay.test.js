// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Play a demo: the desktop's demos, picked or dropped on the page, play at their pace with
// sound to the desktop's report and digest; Escape leaves one; a demo of another data file, a
// damaged or an over-large one is refused in one line, the desktop's words where it has them,
// and the game running goes on.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness.js');
const d = require('./demos.js');

const status = (page) => page.evaluate(() => document.getElementById('status').textContent);
const demo = (name) => path.join(d.kDemos, name);
// Waits for the page's `n`th replay to end; what it reported.
const replayEnded = async (page, n, timeout = 90000) => (await h.until(page, (k) =>
  window.blorpTest.replays.length >= k && window.blorpTest.replays,
{ arg: n, what: `replay ${n} to end`, timeout }))[n - 1];
// Waits for the page's `n`th refusal of a demo, said before anything running was left for it.
const refused = async (page, n) => (await h.until(page, (k) =>
  window.blorpTest.refusals.length >= k && window.blorpTest.refusals,
{ arg: n, what: `demo ${n} to be refused` }))[n - 1];
// What the page has run so far; a refused demo leaves it be.
const runsSoFar = (page) => page.evaluate(() => ({ runs: window.blorpTest.runs.map((r) => r.kind),
  ends: window.blorpTest.ends.length, frames: window.blorpTest.frameTimes.length }));
// The game that ran before a demo was refused still runs: no run started or ended since.
async function playsOn(page, before, what) {
  await h.waitFrames(page, before.frames + 10);
  const now = await runsSoFar(page);
  assert.deepStrictEqual(now.runs, before.runs, `${what}: no replay started`);
  assert.strictEqual(now.ends, before.ends, `${what}: the game was not left`);
}

test('the desktop\'s demos play in the page to the desktop\'s report, picked or dropped', async () => {
  // keys.demo steers and fires with sounds, close.demo ends as a closed window, stick.demo
  // plays with the joystick.
  const cases = [['keys.demo', 'pick'], ['close.demo', 'drop'], ['stick.demo', 'pick']];
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    for (const [i, [name, how]] of cases.entries()) {
      const speakerBefore = await page.evaluate(() => window.blorpTest.speaker.length);
      if (how === 'pick') await d.pick(page, demo(name));
      else await d.drop(page, name, fs.readFileSync(demo(name)));
      const from = await d.runStarted(page, 'replay', i + 1);
      await h.until(page, (n) => document.getElementById('status').textContent.startsWith(`Playing the demo ${n};`),
        { arg: name, what: `the page to say ${name} plays` });
      if (i === 0) {
        await h.waitFrames(page, from + 20, 30000);
        await h.snapshot(page, 'demo-playing');
      }
      const ended = await replayEnded(page, i + 1);
      const want = d.expected(name);
      assert.strictEqual(ended.report.split('\n')[0], want.outcome, name);
      assert.strictEqual(d.digestLines(ended.report), want.digest, `${name}: shown and sounded as on the desktop`);
      assert.strictEqual(await status(page), want.outcome, `${name}: the end in one line`);
      const seen = await page.evaluate((a) => ({ frames: window.blorpTest.frameTimes.length - a,
        speaker: window.blorpTest.speaker.length }), from);
      const frames = Number(want.outcome.match(/frame (\d+)/)[1]);
      assert.strictEqual(seen.frames, frames, `${name}: every frame on the canvas`);
      assert.ok(seen.speaker > speakerBefore, `${name}: the speaker sounded`);
      assert.ok(await h.box(page, '#again'), `${name}: Play again offered`);
    }
    assert.deepStrictEqual(page.errors, []);
  });
});

test('a demo plays at its pace and Escape leaves it, as on the desktop', { skip: d.kNoProgram }, async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    await d.pick(page, demo('edges.demo'));
    const from = await d.runStarted(page, 'replay');
    await h.waitFrames(page, from + 12, 30000);
    const shown = await page.evaluate((a) => window.blorpTest.frameTimes.slice(a), from);
    await page.keyboard.press('Escape');
    const ended = await replayEnded(page, 1, 20000);
    assert.match(ended.report, /^replay left at frame \d+\n/);
    assert.strictEqual(await status(page), ended.report.split('\n')[0]);
    // At the recorded pace: the desktop's replay of the same frames took as much game time.
    const desktop = d.desktopReplay(demo('edges.demo'));
    const gameSeconds = Number(desktop.stdout.match(/frames, ([\d.]+) s of game time/)[1]);
    const framesPerSecond = 343 / gameSeconds;
    const wall = (shown.at(-1) - shown[0]) / 1000;
    assert.ok(wall >= 0.5 * (shown.length - 1) / framesPerSecond,
      `${shown.length} frames in ${wall} s, not flat out`);
    assert.deepStrictEqual(page.errors, []);
  });
});

test('a demo of another data file is refused with the desktop\'s words, and the game plays on', { skip: d.kNoProgram }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'blorp-replay-'));
  try {
    // The build's data file with one byte more: a data file the game takes, but another one.
    const other = Buffer.concat([fs.readFileSync(path.join(process.env.BLORP_DATA, 'blorp.dat')), Buffer.from([0])]);
    fs.writeFileSync(path.join(dir, 'other.dat'), other);
    fs.copyFileSync(demo('keys.demo'), path.join(dir, 'keys.demo'));
    const desktop = require('node:child_process').spawnSync(process.env.BLORP_PROGRAM,
      ['--play', 'keys.demo', '--headless', '--data', 'other.dat'], { cwd: dir, encoding: 'utf8' });
    assert.strictEqual(desktop.status, 2, desktop.stderr);
    const words = desktop.stderr.trim().replace(/^blorp: /, '');
    assert.match(words, /^keys\.demo: demo recorded with another data file/);
    await h.withBrowser(async ({ browser, url }) => {
      const page = await h.openGame(browser, url, { frames: 3 });
      await d.drop(page, 'other.dat', other);
      await d.runStarted(page, 'game', 2);
      await h.waitFrames(page, (await page.evaluate(() => window.blorpTest.runs.at(-1).frame)) + 3);
      const before = await runsSoFar(page);
      await d.pick(page, path.join(dir, 'keys.demo'));
      assert.strictEqual((await refused(page, 1)).report, words);
      assert.strictEqual(await status(page), words);
      await playsOn(page, before, 'keys.demo');
      await h.snapshot(page, 'demo-refused');
      assert.deepStrictEqual(page.errors, []);
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a damaged or over-large demo is one line, and the game plays on', { skip: d.kNoProgram }, async () => {
  const good = fs.readFileSync(demo('keys.demo'));
  const flipped = Buffer.from(good);
  flipped[12] ^= 0x01;  // in the program's name: the header's CRC fails
  const cut = good.subarray(0, 9);
  const torn = Buffer.from(good);
  torn[good.length - 200] ^= 0xFF;  // inside a block
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'blorp-replay-'));
  try {
    await h.withBrowser(async ({ browser, url }) => {
      const page = await h.openGame(browser, url, { frames: 3 });
      const before = await runsSoFar(page);
      // The biggest the page takes is read whole: a demo with noughts after its end mark.
      const most = await page.evaluate(() => window.blorpTest.numbers.demo.maxBytes);
      const long = Buffer.alloc(most);
      good.copy(long);
      const cases = [['flipped.demo', flipped], ['cut.demo', cut], ['torn.demo', torn], ['long.demo', long]];
      for (const [i, [name, bytes]] of cases.entries()) {
        fs.writeFileSync(path.join(dir, name), bytes);
        const desktop = require('node:child_process').spawnSync(process.env.BLORP_PROGRAM,
          ['--play', name, '--headless'], { cwd: dir, encoding: 'utf8' });
        const words = desktop.stderr.trim().replace(/^blorp: /, '');
        assert.ok(words.startsWith(`${name}: demo `) && !words.includes('\n'), words);
        await d.drop(page, name, bytes);  // told from a data file by its first bytes
        assert.strictEqual((await refused(page, i + 1)).report, words, name);
        assert.strictEqual(await status(page), words, name);
      }
      // A name that would break the line is told with a mark for what breaks it.
      await d.drop(page, 'two\nlines.demo', cut);
      assert.strictEqual((await refused(page, cases.length + 1)).report, 'two?lines.demo: demo cut short inside its header');
      assert.strictEqual(await status(page), 'two?lines.demo: demo cut short inside its header');
      // Bigger than the page holds: refused unread.
      const memory = await page.evaluate(() => window.blorpTest.memory());
      const big = Buffer.alloc(3 << 20);
      good.copy(big);
      await d.drop(page, 'big.demo', big);
      const said = await h.until(page, () => /big\.demo was not played/.test(document.getElementById('status').textContent) &&
        document.getElementById('status').textContent, { what: 'the big demo refused' });
      assert.match(said, /^Your demo big\.demo was not played: it is 3\.0 MB, and the page plays demos of at most \d+ MB\.$/);
      await playsOn(page, before, 'the refused demos');
      assert.strictEqual(await page.evaluate(() => window.blorpTest.memory()), memory);
      assert.deepStrictEqual(page.errors, []);
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
