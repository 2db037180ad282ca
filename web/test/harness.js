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

// Opens the game with the hooks on, the time of day fixed and no service worker (unless
// asked), and waits until the game has shown `frames` frames.
async function openGame(browser, url, { frames = 1, query = '', before } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.errors = errors;
  if (before) await before(page);
  await page.goto(`${url}?test&nosw&tod=${kTimeOfDay}${query}`);
  if (frames > 0) await waitFrames(page, frames);
  return page;
}

async function waitFrames(page, count, timeout = 20000) {
  await page.waitForFunction((n) => window.blorpTest && window.blorpTest.frameTimes.length >= n,
    { timeout, polling: 20 }, count);
}

// The time of day as the headless host takes it: BIOS ticks since midnight.
function timeOfDayTicks() { return Math.floor(kTimeOfDay * 1193182 / 65536); }

module.exports = { launch, withBrowser, openGame, waitFrames, timeOfDayTicks, kTimeOfDay };

// ---- Reading the picture back from the canvas ----
// The cannon's left edge: the first column with anything but black in the rows it stands in.
async function cannonX(page) {
  return page.evaluate(() => {
    const data = document.getElementById('picture').getContext('2d').getImageData(0, 160, 320, 26).data;
    let left = 320;
    for (let y = 0; y < 26; ++y)
      for (let x = 0; x < left; ++x) {
        const i = 4 * (y * 320 + x);
        if (data[i] | data[i + 1] | data[i + 2]) left = x;
      }
    return left;
  });
}

// The status bar, rows 187 to 199, as one string to compare.
async function statusBar(page) {
  return page.evaluate(() => Array.from(document.getElementById('picture').getContext('2d')
    .getImageData(0, 187, 320, 13).data).join(','));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `condition` (a function run in the page) holds, polling every 20 ms.
async function until(page, condition, arg, timeout = 10000) {
  await page.waitForFunction(condition, { timeout, polling: 20 }, arg);
}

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
module.exports.sleep = sleep;
module.exports.until = until;

// Where a test leaves a screenshot for a person to look at: web-shots/NAME in the build tree.
function shotFile(name) {
  const dir = path.join(process.env.BLORP_DATA || os.tmpdir(), 'web-shots');
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

module.exports.shotFile = shotFile;
