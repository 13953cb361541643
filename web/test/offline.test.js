// The page as web/serve.py serves it: compressed where the browser takes it, with the
// cross-origin isolation headers; and, once visited, started again with no network, from
// what its service worker keeps, isolated still.
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const readline = require('node:readline');
const zlib = require('node:zlib');
const { describe, test } = require('node:test');
const h = require('./helpers');

const serveScript = path.join(h.top, 'web', 'serve.py');

// web/serve.py on a free port; its address once it listens.
async function startServer() {
  const child = spawn('python3', [serveScript, '--port', '0', '--quiet', '--directory', h.site],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const line = await new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`web/serve.py ended with ${code}`)));
    readline.createInterface({ input: child.stdout }).once('line', resolve);
  });
  const url = /(http:\/\/\S+\/)/.exec(line)[1];
  return {
    url,
    stop: () => new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.removeAllListeners('exit');
      child.once('exit', resolve);
      child.kill();
    }),
  };
}

// One request: status, headers and the body as it came over the wire.
function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
}

// A plain static server of the page, with none of web/serve.py's headers (as a page host
// may be): what isolates the page then is the service worker alone.
async function startPlainServer() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(h.site, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(h.site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    stop: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

const isolation = {
  'cross-origin-opener-policy': 'same-origin',
  'cross-origin-embedder-policy': 'require-corp',
};

const f = h.pageFixture(startServer);

describe('web/serve.py', () => {
  test('sends brotli or gzip as the browser takes it, the file itself otherwise', async () => {
    const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync };
    const cases = [
      { file: 'tutor.wasm', accept: 'gzip, deflate, br', encoding: 'br', type: 'application/wasm' },
      { file: 'tutor.data', accept: 'gzip', encoding: 'gzip', type: 'application/octet-stream' },
      { file: 'tutor.js', accept: 'br;q=0, gzip', encoding: 'gzip', type: /^text\/javascript/ },
      { file: 'index.html', accept: '', encoding: undefined, type: /^text\/html/, path: '' },
      { file: 'manifest.webmanifest', accept: 'br', encoding: 'br', type: /^application\/manifest\+json/ },
      { file: 'icon.png', accept: 'br, gzip', encoding: undefined, type: 'image/png' },
    ];
    for (const c of cases) {
      const res = await get(f.server.url + (c.path ?? c.file), { 'Accept-Encoding': c.accept });
      const original = fs.readFileSync(path.join(h.site, c.file));
      assert.equal(res.status, 200, c.file);
      assert.equal(res.headers['content-encoding'], c.encoding, c.file);
      assert.match(res.headers['content-type'], c.type instanceof RegExp ? c.type : new RegExp(`^${c.type}$`));
      assert.equal(res.headers.vary, 'Accept-Encoding');
      for (const [k, v] of Object.entries(isolation)) assert.equal(res.headers[k], v, `${c.file}: ${k}`);
      assert.equal(Number(res.headers['content-length']), res.body.length);
      const body = c.encoding ? decode[c.encoding](res.body) : res.body;
      assert.ok(body.equals(original), `${c.file} as sent with ${c.encoding} is not the file`);
      if (c.encoding) assert.ok(res.body.length < 0.9 * original.length, `${c.file} ${res.body.length} B`);
      // Revalidated, not sent again.
      const again = await get(f.server.url + (c.path ?? c.file),
        { 'Accept-Encoding': c.accept, 'If-None-Match': res.headers.etag });
      assert.equal(again.status, 304, c.file);
      assert.equal(again.body.length, 0);
    }
  });

  test('sends nothing from outside the page, nor its compressed copies as such', async () => {
    for (const p of ['nothing.js', '..%2fbuild.sh', '%2e%2e/%2e%2e/web/serve.py', 'tutor.wasm.br', 'licences/'])
      assert.equal((await get(f.server.url + p)).status, 404, p);
    const head = await new Promise((resolve, reject) => {
      http.request(f.server.url + 'tutor.wasm', { method: 'HEAD' }, resolve).on('error', reject).end();
    });
    assert.equal(head.statusCode, 200);
    assert.equal(Number(head.headers['content-length']), fs.statSync(path.join(h.site, 'tutor.wasm')).size);
  });
});

describe('the page offline', () => {
  test('a manifest names it in Hebrew and English, with its icons', async () => {
    const manifest = JSON.parse((await get(f.server.url + 'manifest.webmanifest')).body);
    assert.match(manifest.name, /[\u05d0-\u05ea]/);
    assert.match(manifest.name, /Arithmetic/);
    assert.ok(manifest.short_name && manifest.start_url && manifest.display);
    assert.ok(manifest.icons.length >= 3);
    for (const icon of manifest.icons) {
      const res = await get(new URL(icon.src, f.server.url).href);
      assert.equal(res.status, 200, icon.src);
      const png = h.PNG.sync.read(res.body);
      assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
    }
    assert.ok(manifest.icons.some((i) => parseInt(i.sizes, 10) >= 256));
  });

  test('served by web/serve.py, the page is cross-origin isolated', async () => {
    const page = await f.browser.newPage();
    await page.goto(f.server.url + '?seed=1');
    await page.waitForFunction(() => window.tutorState && window.tutorState.ready);
    assert.equal(await page.evaluate(() => window.crossOriginIsolated), true);
    await page.close();
  });

  test('after the first visit it starts with the network gone, cross-origin isolated by its ' +
    'service worker', async () => {
      const plain = await startPlainServer();
      const context = await f.browser.newContext({ viewport: { width: 1400, height: 1000 } });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(plain.url + '?seed=1');
      await page.waitForFunction(() => window.tutorState && window.tutorState.ready);
      assert.equal(await page.evaluate(() => window.crossOriginIsolated), false);
      // The service worker is active once it holds every file of the page.
      const kept = await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        const names = await caches.keys();
        const cache = await caches.open(names.find((n) => n.startsWith('tutor-')));
        return (await cache.keys()).map((r) => new URL(r.url).pathname);
      });
      for (const f of ['/', '/index.html', '/tutor.js', '/tutor.wasm', '/tutor.data', '/page-state.js',
        '/page-sound.js', '/page-picture.js', '/page-keys.js', '/page-start.js', '/touch-keys.js',
        '/tutor.css', '/manifest.webmanifest'])
        assert.ok(kept.includes(f), `${f} is not kept: ${kept}`);

      // No server, no network.
      await plain.stop();
      await context.setOffline(true);
      await page.reload();
      await page.waitForFunction(() => window.tutorState && window.tutorState.ready);
      assert.equal(await page.evaluate(() => !!navigator.serviceWorker.controller), true);
      assert.equal(await page.evaluate(() => window.crossOriginIsolated), true);
      await h.clickStart(page);
      await h.waitForKeyWait(page);
      assert.equal(h.frameDifference(await h.pageFrame(page), h.nativeRun('').end), null);
      // A page of its own (the parameters differ) comes from the same copy.
      await page.goto(plain.url + '?seed=1&mute=1');
      await page.waitForFunction(() => window.tutorState && window.tutorState.ready);
      assert.deepEqual(errors, []);
      await context.close();
    });
});
