// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What every browser test shares: the page's server, headless Chromium with an empty profile,
// and a page opened on the game with the tests' hooks on.
//
// Environment: BLORP_SITE (the built page), BLORP_NODE_MODULES (puppeteer-core),
// BLORP_CHROMIUM (default /usr/lib/chromium/chromium, the real binary behind Debian's wrapper),
// and BLORP_WEB_SHOTS (a folder for the pictures of the page the tests take, none unless set).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve } = require('./server.js');

const puppeteer = require(path.join(process.env.BLORP_NODE_MODULES || 'node_modules', 'puppeteer-core'));
const kSite = process.env.BLORP_SITE;
const kChromium = process.env.BLORP_CHROMIUM || '/usr/lib/chromium/chromium';
const kTimeOfDay = 39000;  // seconds after midnight that the tests' games start at

async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'blorp-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--autoplay-policy=user-gesture-required',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', ...extraArgs];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: kChromium, args, headless: true,
    userDataDir: profile, defaultViewport: { width: 960, height: 800 } });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Runs `body({ browser, server, url })` with a fresh server on the site (or `site`) and a
// fresh browser, closing both afterwards whatever happens.
async function withBrowser(body, { site = kSite, args = [] } = {}) {
  const server = await serve(site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launch(args);
  try {
    return await body({ browser, server, url });
  } finally {
    await browser.close();
    await new Promise((resolve) => server.close(resolve));
  }
}

// Opens the game with the hooks on, the time of day fixed (`tod` seconds; null: the real one)
// and no service worker (unless asked), and waits until the game has shown `frames` frames.
// The page gets the tests' probe of the picture (window.blorpProbe, below) before its own
// scripts run.
async function openGame(browser, url, { frames = 1, query = '', before, tod = kTimeOfDay } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.errors = errors;
  await page.evaluateOnNewDocument(probe);
  if (before) await before(page);
  await page.goto(`${url}?test&nosw${tod === null ? '' : `&tod=${tod}`}${query}`);
  if (frames > 0) await waitFrames(page, frames);
  return page;
}

// ---- Waiting for the page ----
// Every wait is for a state, never for a time: the limit only says how long a hang is given
// before it is called one, so it is generous.
const kWaitMs = 20000;

// Polls `fn` in the page with `arg` every 20 ms until it returns something truthy, and returns
// that; past `timeout` ms, an Error naming `what` was waited for and the limit.
async function until(page, fn, { timeout = kWaitMs, what, arg } = {}) {
  let handle;
  try {
    handle = await page.waitForFunction(fn, { timeout, polling: 20 }, arg);
  } catch (e) {
    if (e.name !== 'TimeoutError') throw e;
    throw new Error(`waited ${timeout} ms for ${what || String(fn)}, in vain`);
  }
  try {
    return await handle.jsonValue();
  } finally {
    await handle.dispose();
  }
}

// Waits until the game has shown `count` frames since the page opened.
async function waitFrames(page, count, timeout = kWaitMs) {
  await until(page, (n) => window.blorpTest && window.blorpTest.frameTimes.length >= n,
    { timeout, what: `${count} frames of the game`, arg: count });
}

// Frames the game has shown since the page opened.
const framesShown = (page) => page.evaluate(() => window.blorpTest.frameTimes.length);

// Waits until the game has shown `count` more frames than it has now.
async function moreFrames(page, count) {
  await waitFrames(page, (await framesShown(page)) + count);
}

module.exports = { launch, withBrowser, openGame, until, waitFrames, framesShown, moreFrames,
  kTimeOfDay, kWaitMs };

// ---- Reading the picture back from the canvas ----
// Put in the page by openGame, so that a wait can poll what the picture shows:
// window.blorpProbe.cannonX() and .statusBar().
function probe() {
  const rows = (y, height) => document.getElementById('picture').getContext('2d')
    .getImageData(0, y, 320, height).data;
  window.blorpProbe = {
    // The cannon's left edge: the first column with anything but black in the rows it
    // stands in; 320 when they are all black.
    cannonX() {
      const data = rows(160, 26);
      let left = 320;
      for (let y = 0; y < 26; ++y)
        for (let x = 0; x < left; ++x) {
          const i = 4 * (y * 320 + x);
          if (data[i] | data[i + 1] | data[i + 2]) left = x;
        }
      return left;
    },
    // The status bar, rows 187 to 199, as one string to compare.
    statusBar: () => Array.from(rows(187, 13)).join(','),
  };
}

const cannonX = (page) => page.evaluate(() => window.blorpProbe.cannonX());
const statusBar = (page) => page.evaluate(() => window.blorpProbe.statusBar());

// Waits until the cannon stands anywhere but at `x` (after `what`); where it then stands.
async function cannonMoved(page, x, what) {
  const moved = await until(page, (from) => {
    const at = window.blorpProbe.cannonX();
    return at !== from && { at };
  }, { arg: x, what: `the cannon to move from ${x} (${what})` });
  return moved.at;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page as shown, saved as BLORP_WEB_SHOTS/NAME.png for a person to look at (when set).
async function snapshot(page, name) {
  const dir = process.env.BLORP_WEB_SHOTS;
  if (!dir) return;
  fs.mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: path.join(dir, `${name}.png`) });
}

// The box of the element `selector` (CSS pixels), or null when it is not shown.
async function box(page, selector) {
  return page.evaluate((s) => {
    const e = document.querySelector(s);
    if (!e || e.getClientRects().length === 0) return null;
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  }, selector);
}

// Whether two boxes share any area.
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

module.exports.snapshot = snapshot;
module.exports.box = box;
module.exports.overlap = overlap;
module.exports.cannonX = cannonX;
module.exports.statusBar = statusBar;
module.exports.cannonMoved = cannonMoved;
module.exports.sleep = sleep;

// Where a test leaves a screenshot for a person to look at: web-shots/NAME in the build tree.
function shotFile(name) {
  const dir = path.join(process.env.BLORP_DATA || os.tmpdir(), 'web-shots');
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

module.exports.shotFile = shotFile;
