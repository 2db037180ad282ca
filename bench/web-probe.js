// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// Quicker looks at the browser page than bench/web.js, for trying a change on a copy of the
// built page against the page as built:
//   node bench/web-probe.js start SITE [LOADS]     first visits: when each file came, the game's
//                                                  start and its first frame (ms after navigation)
//   node bench/web-probe.js idle SITE [RUNS] [S]   idle play above a blank page, RUNS times S s
//   node bench/web-probe.js trace SITE [S]         a trace of S s of idle play: each process's
//                                                  threads and their busiest events, ms a second
// NODE_MODULES (puppeteer-core) defaults to build-web/web-node/node_modules, as bench/web-run
// leaves it.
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

const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
const kQuery = `?test&nosw&nodigest&tod=${h.kTimeOfDay}`;

async function start(browser, url, loads) {
  const rows = [];
  for (let i = 0; i < loads; ++i) {
    const context = await browser.createBrowserContext();  // a first visit each time
    const page = await context.newPage();
    await page.goto(url + kQuery);
    await h.waitFrames(page, 1);
    const row = await page.evaluate(() => {
      const r = { play: window.blorpTest.playAt[0], first: window.blorpTest.frameTimes[0] };
      for (const e of performance.getEntriesByType('resource'))
        r[e.name.split('/').pop()] = [Math.round(e.startTime), Math.round(e.responseEnd)];
      return r;
    });
    rows.push(row);
    console.log(JSON.stringify(row, (k, v) => (typeof v === 'number' ? Math.round(v) : v)));
    await context.close();
  }
  const at = (key) => median(rows.map((r) => r[key])).toFixed(0);
  console.log(`medians of ${loads}: game started ${at('play')} ms, first frame ${at('first')} ms`);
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

async function main() {
  if (!['start', 'idle', 'trace'].includes(mode) || !site) {
    console.error('usage: node bench/web-probe.js start|idle|trace SITE [COUNT] [SECONDS]');
    process.exit(2);
  }
  const a = process.argv.slice(4).map(Number);
  await h.withBrowser(({ browser, url }) => {
    if (mode === 'start') return start(browser, url, a[0] || 7);
    if (mode === 'idle') return idle(browser, url, a[0] || 3, a[1] || 10);
    return trace(browser, url, a[0] || 5);
  }, { site });
}

main().catch((e) => { console.error(e); process.exit(1); });
