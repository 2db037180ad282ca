// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Quicker looks at the browser page than bench/web.js, for trying a change on a copy of the
// built page against the page as built:
//   node bench/web-probe.js start SITE [LOADS]     first visits: when each file came, the game's
//                                                  start and its first frame (ms after navigation)
//   node bench/web-probe.js turns LOADS SITE...    the same for several builds of the page, one
//                                                  visit of each in turn, in one browser
//   node bench/web-probe.js idle SITE [RUNS] [S]   idle play above a blank page, RUNS times S s
//   node bench/web-probe.js trace SITE [S]         a trace of S s of idle play: each process's
//                                                  threads and their busiest events, ms a second
//   node bench/web-probe.js starttrace SITE        a trace of one first visit up to the first
//                                                  frame: the page's thread, task by task
// NODE_MODULES (puppeteer-core) defaults to build-web/web-node/node_modules, as bench/web-run
// leaves it; TRACE_OUT=FILE keeps starttrace's whole trace (for chrome://tracing or Perfetto);
// WITH_SW=1 lets the page register its service worker, as on a player's first visit.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const [mode, site] = process.argv.slice(2, 4);
process.env.BLORP_SITE = site;
process.env.BLORP_NODE_MODULES = process.env.NODE_MODULES ||
  path.join(__dirname, '..', 'build-web', 'web-node', 'node_modules');
const h = require('../web/test/harness.js');
const { cpuOver } = require('./web.js');
const { serve } = require('../web/test/server.js');

const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
// As the browser tests open the page, without its service worker unless WITH_SW=1 says so: a
// player's first visit registers it.
const kQuery = `?test${process.env.WITH_SW === '1' ? '' : '&nosw'}&nodigest&tod=${h.kTimeOfDay}`;
const kTickMs = 65536 / 1193182 * 1000;

// `loads` first visits of each of `sites` ({ url, site }), one of each in turn, so that the
// machine's load changes land on all alike.
async function start(browser, sites, loads) {
  const rows = sites.map(() => []);
  for (let i = 0; i < loads; ++i) {
    for (const [n, { url }] of sites.entries()) {
      const context = await browser.createBrowserContext();  // a first visit each time
      const page = await context.newPage();
      await page.goto(url + kQuery);
      await h.waitFrames(page, 1);
      const row = await page.evaluate(() => {
        const r = { play: window.blorpTest.playAt[0], first: window.blorpTest.frameTimes[0] };
        for (const m of performance.getEntriesByType('mark')) r[m.name] = m.startTime;
        for (const e of performance.getEntriesByType('resource'))
          r[e.name.split('/').pop()] = [Math.round(e.startTime), Math.round(e.responseEnd)];
        return r;
      });
      rows[n].push(row);
      const label = sites.length > 1 ? `${n + 1} ` : '';
      const rounded = (k, v) => (typeof v === 'number' ? Math.round(v) : v);
      console.log(label + JSON.stringify(row, rounded));
      await context.close();
    }
  }
  for (const [n, site] of rows.entries()) {
    const at = (key) => median(site.map((r) => r[key]));
    const label = sites.length > 1 ? `${n + 1} (${sites[n].site}): ` : '';
    console.log(`${label}medians of ${loads}: game started ${at('play').toFixed(0)} ms, ` +
      `first frame ${at('first').toFixed(0)} ms, ` +
      `less a tick ${(at('first') - kTickMs).toFixed(0)} ms`);
    // Visits in the same turn met much the same load: their differences are steadier.
    if (n === 0) continue;
    const by = (key) => median(site.map((r, i) => r[key] - rows[0][i][key])).toFixed(0);
    console.log('   against 1, median of the differences within a turn: ' +
      `game started ${by('play')} ms, first frame ${by('first')} ms`);
  }
}

// Each site on a server of its own, in one browser.
async function turns(loads, sites) {
  const servers = await Promise.all(sites.map((site) => serve(site, 0)));
  const browser = await h.launch();
  try {
    await start(browser, servers.map((server, n) =>
      ({ url: `http://127.0.0.1:${server.address().port}/`, site: sites[n] })), loads);
  } finally {
    await browser.close();
    await Promise.all(servers.map((server) => new Promise((resolve) => server.close(resolve))));
  }
}

async function idle(browser, url, runs, seconds) {
  // The browser's own start-up work lands in whatever is measured first: a round is thrown away.
  const above = [];
  for (let i = 0; i <= runs; ++i) {
    const blank = await browser.newPage();
    await blank.goto('about:blank');
    const b = await cpuOver(browser, seconds, (stop) => h.sleep(stop - Date.now()));
    await blank.close();
    const page = await h.openGame(browser, url, { frames: 3, query: '&nodigest' });
    const p = await cpuOver(browser, seconds, (stop) => h.sleep(stop - Date.now()));
    await page.close();
    if (i === 0) continue;
    above.push(p - b);
    console.log(`blank ${b.toFixed(1)} %, idle play ${p.toFixed(1)} %, ` +
      `above blank ${(p - b).toFixed(1)} %`);
  }
  console.log(`median of ${runs}: ${median(above).toFixed(1)} % of one core above blank`);
}

async function trace(browser, url, seconds) {
  const page = await h.openGame(browser, url, { frames: 3, query: '&nodigest' });
  await h.sleep(3000);  // past the browser's own start-up work
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'blorp-trace-')), 'trace.json');
  await page.tracing.start({ path: file, categories: ['toplevel', 'cc', 'viz', 'gpu', 'blink',
    'v8', 'devtools.timeline', 'disabled-by-default-devtools.timeline'] });
  await h.sleep(seconds * 1000);
  await page.tracing.stop();
  const events = JSON.parse(fs.readFileSync(file, 'utf8')).traceEvents;
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  const threads = {}, processes = {};
  for (const e of events) {
    if (e.name === 'thread_name') threads[`${e.pid}:${e.tid}`] = e.args.name;
    if (e.name === 'process_name') processes[e.pid] = e.args.name;
  }
  const where = (e) => `${processes[e.pid] || e.pid} / ${threads[`${e.pid}:${e.tid}`] || e.tid}`;
  // Thread time where the trace has it, else wall time; events nest, so only the top-level
  // tasks add up to a thread's total.
  const sum = (key, e, into) => {
    const s = into[key] || (into[key] = { count: 0, us: 0 });
    s.count += 1;
    s.us += e.tdur || e.dur;
  };
  const perThread = {}, perEvent = {};
  for (const e of events) {
    if (e.ph !== 'X' || !e.dur) continue;
    if (e.name === 'ThreadControllerImpl::RunTask') sum(where(e), e, perThread);
    sum(`${where(e)}  ${e.name}`, e, perEvent);
  }
  const show = (table, n) => Object.entries(table).sort((a, b) => b[1].us - a[1].us).slice(0, n)
    .forEach(([k, v]) => console.log(`${(v.us / 1000 / seconds).toFixed(2).padStart(7)} ms/s ` +
      `${String(v.count).padStart(6)}  ${k.slice(0, 110)}`));
  console.log(`threads, top-level tasks, over ${seconds} s:`);
  show(perThread, 15);
  console.log('events (nested ones counted in their callers too):');
  show(perEvent, 40);
}

// One first visit traced from before the navigation to the first frame: the renderer's main
// thread's top-level tasks in order, with the longest events inside each, in ms after the
// navigation's start (tracing adds its own cost, so the times are later than untraced ones).
async function startTrace(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'blorp-trace-')), 'trace.json');
  await page.tracing.start({ path: file, categories: ['toplevel', 'blink', 'loading', 'v8',
    'v8.wasm', 'devtools.timeline', 'disabled-by-default-devtools.timeline',
    'disabled-by-default-v8.compile', 'blink.user_timing'] });
  // A mark at a known time after the navigation ties the trace's clock to the page's.
  await page.evaluateOnNewDocument(() => performance.mark('probe-anchor'));
  await page.goto(url + kQuery);
  await h.waitFrames(page, 1);
  const marks = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    return { play: window.blorpTest.playAt[0], first: window.blorpTest.frameTimes[0],
      responseEnd: nav.responseEnd, domInteractive: nav.domInteractive,
      domContentLoaded: nav.domContentLoadedEventEnd, load: nav.loadEventEnd,
      marks: performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]) };
  });
  await page.tracing.stop();
  await context.close();
  const events = JSON.parse(fs.readFileSync(file, 'utf8')).traceEvents;
  if (process.env.TRACE_OUT) fs.copyFileSync(file, process.env.TRACE_OUT);
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  // The mark was made on the page's main thread (other renderers, Chromium's own pages, load
  // at the same time).
  const anchor = events.find((e) => e.name === 'probe-anchor');
  const anchorAt = marks.marks.find(([name]) => name === 'probe-anchor')[1];
  const t0 = anchor.ts - anchorAt * 1000;
  const ms = (us) => ((us - t0) / 1000).toFixed(1).padStart(7);
  const main = events.filter((e) => e.pid === anchor.pid && e.tid === anchor.tid &&
    e.ph === 'X' && e.dur && e.ts >= t0).sort((a, b) => a.ts - b.ts);
  const firstAt = t0 + marks.first * 1000;
  // Events that only wrap the one inside them.
  const wrappers = new Set(['ThreadControllerImpl::RunTask', 'RunTask', 'Receive mojo message',
    'SimpleWatcher::OnHandleReady', 'AsyncTask Run', 'PendingScript::ExecuteScriptBlock',
    'HTMLDocumentParser::PumpTokenizerIfPossible', 'v8.callFunction',
    'HTMLDocumentParser::DeferredPumpTokenizerIfPossible']);
  console.log(`from navigation: page in ${marks.responseEnd.toFixed(1)}, interactive ` +
    `${marks.domInteractive.toFixed(1)}, content loaded ${marks.domContentLoaded.toFixed(1)}, ` +
    `load ${marks.load.toFixed(1)}, game started ${marks.play.toFixed(1)}, ` +
    `first frame ${marks.first.toFixed(1)} ms`);
  for (const [name, at] of marks.marks) console.log(`mark ${name} at ${at.toFixed(1)}`);
  console.log('the page\'s main thread, tasks of 1 ms or more and the events of 0.5 ms or more ' +
    'in them (start, length, ms):');
  for (const task of main.filter((e) => e.name === 'ThreadControllerImpl::RunTask')) {
    if (task.ts > firstAt) break;
    if (task.dur < 1000) continue;
    console.log(`${ms(task.ts)} ${(task.dur / 1000).toFixed(1).padStart(6)}  task`);
    const inside = main.filter((e) => e !== task && e.ts >= task.ts &&
      e.ts + e.dur <= task.ts + task.dur && e.dur >= 500 && !wrappers.has(e.name));
    for (const e of inside.slice(0, 16)) {
      const what = e.args && e.args.data && (e.args.data.url || e.args.data.functionName) || '';
      console.log(`        ${ms(e.ts)} ${(e.dur / 1000).toFixed(1).padStart(6)}  ${e.name} ` +
        `${String(what).split('/').pop()}`);
    }
  }
}

async function main() {
  if (!['start', 'turns', 'idle', 'trace', 'starttrace'].includes(mode) || !site) {
    console.error('usage: node bench/web-probe.js start|idle|trace|starttrace SITE [COUNT] ' +
      '[SECONDS]\n       node bench/web-probe.js turns LOADS SITE...');
    process.exit(2);
  }
  if (mode === 'turns') return turns(Number(site), process.argv.slice(4));
  const a = process.argv.slice(4).map(Number);
  await h.withBrowser(({ browser, url }) => {
    if (mode === 'start') return start(browser, [{ url, site }], a[0] || 7);
    if (mode === 'idle') return idle(browser, url, a[0] || 3, a[1] || 10);
    if (mode === 'starttrace') return startTrace(browser, url);
    return trace(browser, url, a[0] || 5);
  }, { site });
}

main().catch((e) => { console.error(e); process.exit(1); });
