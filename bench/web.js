// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The browser page's measurements: its download, its start-up, its frame period and the
// processor all of Chromium's processes use, idle and firing, above a blank page.
//   node bench/web.js SITE NODE_MODULES     (bench/web-run builds what it needs and runs this)
'use strict';
const fs = require('fs');
const path = require('path');
process.env.BLORP_SITE = process.argv[2];
process.env.BLORP_NODE_MODULES = process.argv[3];
const h = require('../web/test/harness.js');

const kTickMs = 65536 / 1193182 * 1000;
const kSeconds = Number(process.env.BLORP_BENCH_SECONDS || 20);

// Processor seconds of a process and all its descendants, from /proc.
function treeSeconds(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      const ticks = Number(fields[11]) + Number(fields[12]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({ pid: Number(name), ticks });
    } catch (e) { /* gone meanwhile */ }
  }
  const own = (() => {
    const stat = fs.readFileSync(`/proc/${root}/stat`, 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(f[11]) + Number(f[12]);
  })();
  let total = own;
  const stack = [root];
  while (stack.length) {
    for (const c of children.get(stack.pop()) || []) {
      total += c.ticks;
      stack.push(c.pid);
    }
  }
  return total / 100;  // USER_HZ
}

async function cpuOver(browser, seconds, during) {
  const pid = browser.process().pid;
  const before = treeSeconds(pid);
  const stop = Date.now() + seconds * 1000;
  await during(stop);
  return (treeSeconds(pid) - before) / seconds * 100;  // per cent of one core
}

async function main() {
  const site = process.argv[2];
  const files = ['index.html', 'page.js', 'blorp.js', 'blorp.wasm', 'blorp.dat',
    'manifest.webmanifest', 'icon.svg', 'sw.js'];
  let gz = 0, raw = 0;
  for (const f of files) {
    gz += fs.statSync(path.join(site, f + '.gz')).size;
    raw += fs.statSync(path.join(site, f)).size;
  }
  console.log(`page size: ${(gz / 1024).toFixed(1)} KiB gzipped (${(raw / 1024).toFixed(1)} KiB plain), ${files.length} files`);
  for (const f of ['blorp.wasm', 'blorp.js', 'blorp.dat'])
    console.log(`  ${f}: ${(fs.statSync(path.join(site, f + '.gz')).size / 1024).toFixed(1)} KiB gzipped`);

  await h.withBrowser(async ({ browser, url }) => {
    // Start-up, five fresh loads: navigation to the game's start, and to its first frame.
    const starts = [], firsts = [];
    for (let i = 0; i < 5; ++i) {
      const page = await h.openGame(browser, url, { frames: 1, query: '&nodigest' });
      const t = await page.evaluate(() => ({ play: window.blorpTest.playAt[0], first: window.blorpTest.frameTimes[0] }));
      starts.push(t.play);
      firsts.push(t.first);
      await page.close();
    }
    const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
    console.log(`start-up: game started ${median(starts).toFixed(0)} ms after navigation, first frame at ${median(firsts).toFixed(0)} ms (medians of 5); the game's own speed measurement before it takes up to ${(2 * kTickMs).toFixed(0)} ms`);

    const blank = await browser.newPage();
    await blank.goto('about:blank');
    const blankCpu = await cpuOver(browser, kSeconds, (stop) => h.sleep(stop - Date.now()));
    await blank.close();
    const page = await h.openGame(browser, url, { frames: 3, query: '&nodigest' });
    const idle = await cpuOver(browser, kSeconds, (stop) => h.sleep(stop - Date.now()));
    const times = await page.evaluate(() => window.blorpTest.frameTimes.slice(-60));
    const periods = times.slice(1).map((t, i) => (t - times[i]) / kTickMs).sort((a, b) => a - b);
    const firing = await cpuOver(browser, kSeconds, async (stop) => {
      while (Date.now() < stop) {
        await page.keyboard.press('ArrowUp');
        await h.sleep(200);
      }
    });
    console.log(`processor, all Chromium processes, ${kSeconds} s each: blank page ${blankCpu.toFixed(1)}%, idle play ${idle.toFixed(1)}% (${(idle - blankCpu).toFixed(1)}% above blank), firing ${firing.toFixed(1)}% (${(firing - blankCpu).toFixed(1)}% above blank) of one core`);
    console.log(`idle frame period: median ${periods[Math.floor(periods.length / 2)].toFixed(2)} ticks (${periods[0].toFixed(2)} to ${periods[periods.length - 1].toFixed(2)} over ${periods.length} frames)`);

    // The shots' tones while firing: the game sounds each to the third tick's edge, so 2 to 3
    // ticks; what is longer is the browser's timer waking the game late.
    const tones = await page.evaluate(() => {
      const changes = window.blorpTest.speaker;
      const lengths = [];
      for (let i = 1; i < changes.length; ++i)
        if (changes[i - 1].divisor === 184 && changes[i].divisor === 0)
          lengths.push((changes[i].cycles - changes[i - 1].cycles) / 65536);
      return lengths.sort((a, b) => a - b);
    });
    console.log(`shot tone: median ${median(tones).toFixed(2)} ticks, ${tones[0].toFixed(2)} to ${tones.at(-1).toFixed(2)} over ${tones.length} shots (the game's 2 to 3, the rest timer lateness)`);
  });
}

module.exports = { treeSeconds, cpuOver };
if (require.main === module) main().catch((e) => { console.error(e); process.exit(1); });
