// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The page's server as ./play --web runs it: on 127.0.0.1 at the port asked for; a port that is
// taken, or no port at all, is one line and a failing exit, never a stack trace.
'use strict';
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const path = require('node:path');
const { test } = require('node:test');
const { serve } = require('./server.js');

const kServer = path.join(__dirname, 'server.js');

// Starts the server; resolves with its first line of output, or its exit and what it wrote.
function start(args) {
  const child = spawn(process.execPath, [kServer, process.env.BLORP_SITE, ...args]);
  let out = '', err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  const result = new Promise((resolve) => {
    child.stdout.on('data', () => { if (out.includes('\n')) resolve({ child, line: out.trim() }); });
    child.on('exit', (code) => resolve({ child, code, out, err }));
  });
  return result;
}

test('the server listens on 127.0.0.1 at the port it is given', async () => {
  // A port free a moment ago, found by listening on any and letting it go.
  const probe = await serve(process.env.BLORP_SITE, 0);
  const port = probe.address().port;
  await new Promise((resolve) => probe.close(resolve));
  const { child, line, code, err } = await start([String(port)]);
  try {
    assert.strictEqual(code, undefined, err);
    assert.strictEqual(line, `http://127.0.0.1:${port}/`);
    const response = await fetch(line);
    assert.strictEqual(response.status, 200);
    assert.match(await response.text(), /<title>Blorp<\/title>/);
  } finally {
    child.kill();
  }
});

test('a taken port or a bad one is one line and a failing exit', async () => {
  const taken = await serve(process.env.BLORP_SITE, 0);
  const port = taken.address().port;
  try {
    const cases = [
      { args: [String(port)], code: 1, line: new RegExp(`^The port ${port} on 127\\.0\\.0\\.1 is already in use`) },
      { args: ['eighty'], code: 2, line: /^usage: / },
      { args: ['70000'], code: 2, line: /^usage: / },
    ];
    for (const c of cases) {
      const got = await start(c.args);
      assert.strictEqual(got.code, c.code, `${c.args}: ${got.err}`);
      assert.strictEqual(got.out, '', `${c.args}`);
      const lines = got.err.trimEnd().split('\n');
      assert.strictEqual(lines.length, 1, `${c.args}: ${got.err}`);
      assert.match(lines[0], c.line);
    }
  } finally {
    await new Promise((resolve) => taken.close(resolve));
  }
});
