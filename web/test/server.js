// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// A small static server for the page, on 127.0.0.1 only: the right types (.wasm as
// application/wasm, for streaming compilation), the .gz copy when the browser takes gzip,
// nothing outside the folder it serves.
//   node server.js FOLDER [PORT]      prints the address it listens on (PORT 8000 unless given)
// A port already taken, or one it may not use, is one line and exit status 1.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.dat': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png',
};

function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch (e) {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const headers = {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
    };
    let body = file;
    if (/\bgzip\b/.test(request.headers['accept-encoding'] || '') && fs.existsSync(file + '.gz')) {
      body = file + '.gz';
      headers['Content-Encoding'] = 'gzip';
      headers['Vary'] = 'Accept-Encoding';
    }
    headers['Content-Length'] = fs.statSync(body).size;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') response.end();
    else fs.createReadStream(body).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve(server);
    });
  });
}

module.exports = { serve };

if (require.main === module) {
  const folder = process.argv[2];
  const portText = process.argv[3] || '8000';
  const port = /^\d+$/.test(portText) ? Number(portText) : NaN;
  if (!folder || !(port >= 1 && port <= 65535)) {
    console.error('usage: node server.js FOLDER [PORT]      PORT from 1 to 65535');
    process.exit(2);
  }
  const kWhy = { EADDRINUSE: 'is already in use', EACCES: 'may not be used by this user' };
  serve(folder, port).then((server) => {
    console.log(`http://127.0.0.1:${server.address().port}/`);
  }, (error) => {
    const why = kWhy[error.code] || `cannot be listened on (${error.code || error.message})`;
    console.error(`The port ${port} on 127.0.0.1 ${why}: choose another with --port N.`);
    process.exit(1);
  });
}
