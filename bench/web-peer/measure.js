// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The game's page beside the js-dos page running the anchor, in one browser, the same way:
// what each fetches (gzipped), its first picture, and the processor all of Chromium's
// processes use above a blank page, idle and firing. Any request off 127.0.0.1 fails the run.
//   node bench/web-peer/measure.js SITE NODE_MODULES PEER_SITE     (bench/web-peer/run)
'use strict';
const { serve } = require('../../web/test/server.js');
const { cpuOver } = require('../web.js');  // sets the harness's site and modules from argv
const h = require('../../web/test/harness.js');

const kTickMs = 65536 / 1193182 * 1000;
const kSeconds = Number(process.env.BLORP_BENCH_SECONDS || 20);
const kLoads = 11;

// Every request is let through only to 127.0.0.1; the others are stopped and noted, and each
// response's body length (gzipped where the server sent it so) is added up. Without
// `intercept` the requests are only watched, not held for an answer: the browser's host
// rules (main) already leave no other host to reach.
async function watchNetwork(page, record, intercept = true) {
  if (intercept) await page.setRequestInterception(true);
  page.on('request', (request) => {
    const address = new URL(request.url());
    const local = address.protocol === 'data:' || address.protocol === 'blob:' ||
      address.hostname === '127.0.0.1';
    if (!local) record.offHost.push(request.url());
    if (intercept) local ? request.continue() : request.abort();
  });
  page.on('response', (response) => {
    const length = Number(response.headers()['content-length'] || 0);
    record.bytes += length;
    record.files.push(`${new URL(response.url()).pathname} ${response.status()} ${length}`);
  });
}

// A page in a context of its own (a first visit: nothing cached), and when its picture came.
// The start-up visits only watch their requests, as a player's browser has none held: held for
// the harness's answer, as interception does, they made our page's first frame 26 ms later
// and the emulator page's 118 ms later (medians of 11 first visits each way, in turns).
async function openOurs(browser, url, record, intercept) {
  const context = await browser.createBrowserContext();
  const page = await h.openGame(context, url, { frames: 3, query: '&nodigest',
    before: (p) => watchNetwork(p, record, intercept) });
  const t = await page.evaluate(() => ({ start: window.blorpTest.playAt[0],
    first: window.blorpTest.frameTimes[0] }));
  return { context, page, first: t.first, start: t.start };
}

async function openPeer(browser, url, bundle, record, intercept) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await watchNetwork(page, record, intercept);
  await page.goto(`${url}?bundle=${bundle}`);
  await page.waitForFunction(() => window.peer.firstPicture !== null,
    { timeout: 30000, polling: 20 });
  const t = await page.evaluate(() => ({ ink: window.peer.firstInk,
    picture: window.peer.firstPicture }));
  return { context, page, first: t.ink, picture: t.picture };
}

// The game fires once a frame: an Up arrow after each frame it shows, as the desktop's
// benchmark does after each present.
async function fireEveryFrame(page, stop) {
  let shots = 0;
  while (Date.now() < stop) {
    const shown = await page.evaluate(() => window.blorpTest.frameTimes.length);
    await page.keyboard.press('ArrowUp');
    ++shots;
    await page.waitForFunction((n) => window.blorpTest.frameTimes.length > n,
      { timeout: Math.max(1, stop - Date.now()), polling: 10 }, shown).catch(() => {});
  }
  return shots;
}

const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
const newRecord = () => ({ bytes: 0, files: [], offHost: [] });
const settle = () => h.sleep(1000);  // a closed context's processes end

async function measure(browser, ours, peer) {
  const records = [];
  // Opens one side's page in a fresh context; its record joins the run's.
  const open = (side, bundle = 'idle.jsdos', intercept = true) => {
    const record = newRecord();
    records.push(record);
    const run = side === 'ours' ? openOurs(browser, ours, record, intercept)
      : openPeer(browser, peer, bundle, record, intercept);
    return run.then((r) => ({ ...r, record }));
  };
  const idleFor = (stop) => h.sleep(stop - Date.now());
  const result = { ours: {}, peer: {} };

  const blank = await browser.newPage();
  await blank.goto('about:blank');
  await h.sleep(5000);  // the browser's own start-up is over
  result.blank = await cpuOver(browser, kSeconds, idleFor);
  await blank.close();

  const firsts = { ours: [], peer: [], picture: [], start: [] };
  for (let i = 0; i < kLoads; ++i) {
    for (const side of ['ours', 'peer']) {
      const run = await open(side, 'idle.jsdos', false);
      firsts[side].push(run.first);
      if (side === 'peer') firsts.picture.push(run.picture);
      else firsts.start.push(run.start);
      await run.context.close();
    }
  }
  result.ours.first = median(firsts.ours);
  result.peer.first = median(firsts.peer);
  result.peer.picture = median(firsts.picture);
  result.ours.start = median(firsts.start);
  await settle();

  // Idle: the size is what the page fetched from its navigation to the end of the idle run.
  for (const side of ['ours', 'peer']) {
    const run = await open(side);
    if (side === 'peer') await h.sleep(3 * 3 * kTickMs);  // three of the anchor's frames
    result[side].idle = await cpuOver(browser, kSeconds, idleFor);
    result[side].bytes = run.record.bytes;
    result[side].files = run.record.files;
    await run.context.close();
    await settle();
  }

  // Firing: the game shoots every frame; the anchor's firing build beeps every frame.
  const shooting = await open('ours');
  result.ours.firing = await cpuOver(browser, kSeconds, async (stop) => {
    result.ours.shots = await fireEveryFrame(shooting.page, stop);
  });
  await shooting.context.close();
  await settle();
  const beeping = await open('peer', 'fire.jsdos');
  await h.sleep(3 * 3 * kTickMs);
  result.peer.firing = await cpuOver(browser, kSeconds, idleFor);
  await beeping.context.close();
  await settle();

  const again = await browser.newPage();
  await again.goto('about:blank');
  result.blankAfter = await cpuOver(browser, kSeconds, idleFor);
  await again.close();

  result.offHost = records.flatMap((r) => r.offHost);
  return result;
}

function report(r) {
  const kib = (b) => `${(b / 1024).toFixed(1)} KiB`;
  const pct = (x) => `${x.toFixed(1)}%`;
  const ratio = (a, b) => (b > 0 ? (a / b).toFixed(3) : 'n/a');
  const above = (x) => x - r.blank;
  const rows = [
    ['fetched, gzipped', kib(r.ours.bytes), kib(r.peer.bytes), ratio(r.ours.bytes, r.peer.bytes)],
    [`first frame (median of ${kLoads} first visits)`, `${r.ours.first.toFixed(0)} ms`, `${r.peer.first.toFixed(0)} ms`,
      ratio(r.ours.first, r.peer.first)],
    ['idle, above blank', pct(above(r.ours.idle)), pct(above(r.peer.idle)),
      ratio(above(r.ours.idle), above(r.peer.idle))],
    ['firing, above blank', pct(above(r.ours.firing)), pct(above(r.peer.firing)),
      ratio(above(r.ours.firing), above(r.peer.firing))],
  ];
  console.log('| figure | blorp | js-dos | blorp / js-dos |');
  console.log('|---|---|---|---|');
  for (const row of rows) console.log(`| ${row.join(' | ')} |`);
  console.log(`blank page: ${pct(r.blank)} of one core before, ${pct(r.blankAfter)} after; ` +
    `${kSeconds} s each, all Chromium processes`);
  console.log(`idle in all: blorp ${pct(r.ours.idle)}, js-dos ${pct(r.peer.idle)}; ` +
    `firing in all: ` +
    `blorp ${pct(r.ours.firing)} (${r.ours.shots} shots), js-dos ${pct(r.peer.firing)}`);
  console.log(`blorp: game started at ${r.ours.start.toFixed(0)} ms, first frame less one tick ` +
    `(the speed measurement's least): ${(r.ours.first - kTickMs).toFixed(0)} ms; ` +
    `js-dos: first anchor picture at ${r.peer.picture.toFixed(0)} ms`);
  for (const side of ['ours', 'peer']) {
    console.log(`${side === 'ours' ? 'blorp' : 'js-dos'} fetched (path, status, bytes):`);
    for (const f of r[side].files) console.log(`  ${f}`);
  }
}

async function main() {
  const peerServer = await serve(process.argv[4], 0);
  const peer = `http://127.0.0.1:${peerServer.address().port}/`;
  try {
    const result = await h.withBrowser(({ browser, url }) => measure(browser, url, peer),
      { args: ['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'] });
    report(result);
    if (result.offHost.length) {
      console.error(`requests off 127.0.0.1, stopped:\n  ${result.offHost.join('\n  ')}`);
      process.exitCode = 1;
    }
  } finally {
    await new Promise((resolve) => peerServer.close(resolve));
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
