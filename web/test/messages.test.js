// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// What the game writes: in the panel as written; the end of a game, Play again, a bad data file.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const h = require('./harness.js');

const panel = (page) => page.evaluate(() => document.getElementById('panel').textContent);
const status = (page) => page.evaluate(() => document.getElementById('status').textContent);

test('Escape: the leaving tone, "Goodbye ! " in the panel, the end said, and Play again', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    await page.keyboard.press('Escape');
    await h.until(page, () => window.blorpTest.ends.length === 1);
    const text = await panel(page);
    assert.ok(text.endsWith('\nGoodbye ! '), JSON.stringify(text));
    assert.ok(text.startsWith('BLORP Version 1.04 \n'), JSON.stringify(text));
    const leaving = await page.evaluate(() => window.blorpTest.speaker.some((s) => s.divisor === 5424));
    assert.ok(leaving, "the leaving tone, 220 Hz");
    assert.match(await status(page), /ended/);
    const frames = await page.evaluate(() => window.blorpTest.frames.length);
    await page.click('#again');
    await h.waitFrames(page, frames + 3);
    assert.strictEqual(await page.evaluate(() => document.getElementById('again').hidden), true);
    assert.deepStrictEqual(page.errors, []);
  });
});

test('a damaged data file dropped on the page gets the game\'s own message', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 3 });
    const bytes = await page.evaluate(async () => Array.from(new Uint8Array(await (await fetch('blorp.dat')).arrayBuffer())));
    const damaged = bytes.slice(0, 600);  // cut short inside the entries
    await page.evaluate((data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'blorp.dat'));
      window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
    }, damaged);
    await h.until(page, () => window.blorpTest.ends.some((e) => !e.restart));
    const end = await page.evaluate(() => window.blorpTest.ends.at(-1));
    assert.strictEqual(end.code, 1);
    assert.match(await panel(page), /Error/);
    // The good file, picked, plays again.
    const frames = await page.evaluate(() => window.blorpTest.frames.length);
    const input = await page.$('#datafile');
    const fs = require('node:fs'), os = require('node:os'), path = require('node:path');
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'blorp-dat-')), 'blorp.dat');
    fs.writeFileSync(file, Buffer.from(bytes));
    await input.uploadFile(file);
    await h.waitFrames(page, frames + 5);
    fs.rmSync(path.dirname(file), { recursive: true });
  });
});

test('without WebAssembly, or without the data file, the page says so', async () => {
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 0, before: (p) => p.evaluateOnNewDocument(() => { delete window.WebAssembly; }) });
    assert.match(await status(page), /WebAssembly/);
  });
  const fs = require('node:fs'), os = require('node:os'), path = require('node:path');
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'blorp-site-'));
  for (const name of fs.readdirSync(process.env.BLORP_SITE))
    if (!name.startsWith('blorp.dat')) fs.copyFileSync(path.join(process.env.BLORP_SITE, name), path.join(site, name));
  await h.withBrowser(async ({ browser, url }) => {
    const page = await h.openGame(browser, url, { frames: 0 });
    await h.until(page, () => window.blorpTest.ends.length === 1);
    assert.match(await status(page), /blorp\.dat could not be downloaded/);
    assert.ok((await panel(page)).length > 0, 'the game wrote its message');
  }, { site });
  fs.rmSync(site, { recursive: true });
});
