// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the demo tests share: the page's downloads, its recordings and replays as the tests
// hooks tell them, and the desktop's program replaying a demo headless.
//
// Environment: BLORP_PROGRAM (the desktop's blorp), BLORP_DATA (the build tree, holding
// blorp.dat), BLORP_DEMOS (the committed demos, tests/demos).
'use strict';
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness.js');

const kDemos = process.env.BLORP_DEMOS;
const kNoProgram = process.env.BLORP_PROGRAM ? false : 'the desktop program is not in this build';

// The page's downloads go to `dir`.
async function downloadsTo(page, dir) {
  const cdp = await page.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
}

// Runs `body(page, dir)` on a game (the real time of day, `frames` shown) whose downloads go
// to a folder of its own, removed afterwards; the page must have thrown nothing.
async function withDownloads(body, { frames = 1 } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'blorp-downloads-'));
  try {
    await h.withBrowser(async ({ browser, url }) => {
      const page = await h.openGame(browser, url, { frames, tod: null });
      await downloadsTo(page, dir);
      await body(page, dir);
      assert.deepStrictEqual(page.errors, []);
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Waits until `file` holds `size` bytes (the browser writes a download under another name
// and renames it once whole), and returns its name.
async function downloaded(file, size, timeout = 20000) {
  const limit = Date.now() + timeout;
  const whole = () => fs.existsSync(file) && fs.statSync(file).size === size;
  while (!whole() && Date.now() < limit) await new Promise((resolve) => setTimeout(resolve, 20));
  assert.ok(whole(), `waited ${timeout} ms for the download ${file} of ${size} bytes`);
  return file;
}

// Waits for the page's `n`th run of `kind` ('record', 'replay') to start; the index of its
// first frame in the tests' frame lists.
async function runStarted(page, kind, n = 1) {
  return (await h.until(page, (a) => {
    const runs = window.blorpTest.runs.filter((r) => r.kind === a.kind);
    return runs.length >= a.n && runs[a.n - 1].frame + 1;
  }, { arg: { kind, n }, what: `${kind} ${n} to start`, timeout: 20000 })) - 1;
}
const recordingStarted = (page, n = 1) => runStarted(page, 'record', n);

// Steers and fires, each key once the game has shown a frame since the last.
async function playSomeKeys(page, keys = ['ArrowRight', 'ArrowUp', 'ArrowLeft', 'ArrowLeft', 'ArrowUp', 'ArrowDown', 'ArrowUp']) {
  for (const key of keys) {
    const frames = await page.evaluate(() => window.blorpTest.frameTimes.length);
    await page.keyboard.press(key);
    await h.waitFrames(page, frames + 2);
  }
}

// Leaves the game running with Escape. The game reads one key a frame and lets the rest go, as
// a hit does too, so Escape is pressed again a frame or two apart until the game has ended.
async function leaveGame(page, timeout = 20000) {
  const limit = Date.now() + timeout;
  const ends = await page.evaluate(() => window.blorpTest.ends.length);
  for (;;) {
    const frames = await page.evaluate(() => window.blorpTest.frameTimes.length);
    await page.keyboard.press('Escape');
    const left = await h.until(page, (a) => window.blorpTest.ends.length > a.ends ||
      (window.blorpTest.frameTimes.length >= a.frames + 2 && 'not yet'), { arg: { ends, frames },
      what: 'the end, or two frames, after Escape', timeout });
    if (left === true) return;
    assert.ok(Date.now() < limit, `waited ${timeout} ms for Escape to end the game`);
  }
}

// The desktop's `blorp --play FILE --headless --digest ...`, beside the build's blorp.dat: its
// first line (how the replay ended), its digest and counts, and the exit code.
function desktopReplay(file, more = []) {
  const run = spawnSync(process.env.BLORP_PROGRAM, ['--play', file, '--headless', '--digest', ...more],
    { cwd: process.env.BLORP_DATA, encoding: 'utf8', maxBuffer: 1 << 24 });
  const lines = run.stdout.trim().split('\n');
  return { outcome: lines[0], digest: digestLines(run.stdout), code: run.status, stderr: run.stderr,
    stdout: run.stdout };
}
// The digest and the counts in a report, as one text.
const digestLines = (text) => text.split('\n').filter((l) => /^(digest|shots) /.test(l)).join('\n');

// A committed demo's expected replay (tests/demos/NAME.expected): its outcome line, digest and counts.
function expected(name) {
  const text = fs.readFileSync(path.join(kDemos, name.replace(/\.demo$/, '.expected')), 'utf8');
  const outcome = text.split('\n').find((l) => l.startsWith('outcome ')).slice('outcome '.length);
  return { outcome, digest: digestLines(text) };
}

// Drops a file of `bytes` named `name` on the page, as a player drags one there.
async function drop(page, name, bytes) {
  await page.evaluate((n, b) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(b)], n));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
  }, name, Array.from(bytes));
}

// Picks `file` with the Play a demo control.
async function pick(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#demofile')]);
  await chooser.accept([file]);
}

module.exports = { kDemos, kNoProgram, downloadsTo, withDownloads, downloaded, runStarted, recordingStarted,
  playSomeKeys, leaveGame, desktopReplay, digestLines, expected, drop, pick };
