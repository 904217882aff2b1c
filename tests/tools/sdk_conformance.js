#!/usr/bin/env node
// The storage emulator (tools/storage_emulator.py) checked by the storage
// service's official Node.js SDK: npm package qiniu, at the version pinned in
// tests/tools/node-sdk/package.json, installed outside the tree by
// scripts/install-node-sdk.sh. The SDK makes its own put policies and tokens,
// uploads through the form upload and resumable uploads v1 and v2, stats, lists,
// deletes and queries the bucket's region; the emulator must answer as the
// service's documents say (the rules are named in the emulator, beside the code
// that applies them), and the hashes it gives must be the service's own.
//
// Environment: TESSELLON_NODE_SDK_DIR (the SDK's folder; by default the one the
// install script uses), TESSELLON_EMULATOR (the emulator script), TESSELLON_PYTHON
// (its interpreter). A missing SDK fails the test; it is never skipped.
'use strict';

const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const readline = require('readline');

const AK = 'ak-conformance';
const SK = 'sk-conformance';
const BUCKET = 'pics';
const MIB = 1024 * 1024;
const BLOCK = 4 * MIB;
const TIME_LIMIT_MS = 240 * 1000;

// --- the SDK ---------------------------------------------------------------

function pinnedVersion () {
  const pin = path.join(__dirname, 'node-sdk', 'package.json');
  return JSON.parse(fs.readFileSync(pin, 'utf8')).dependencies.qiniu;
}

// The folder scripts/install-node-sdk.sh installs into.
function sdkFolder (version) {
  if (process.env.TESSELLON_NODE_SDK_DIR) return process.env.TESSELLON_NODE_SDK_DIR;
  const cache = process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache');
  return path.join(cache, 'tessellon', 'node-qiniu-' + version);
}

function loadSdk () {
  const version = pinnedVersion();
  const folder = sdkFolder(version);
  const main = path.join(folder, 'node_modules', 'qiniu');
  let installed;
  try {
    installed = JSON.parse(fs.readFileSync(path.join(main, 'package.json'), 'utf8')).version;
  } catch (err) {
    installed = null;
  }
  if (installed !== version) {
    console.error(`The storage service's Node.js SDK (npm package qiniu ${version}) is not ` +
      `installed in ${folder}` + (installed ? ` (found ${installed})` : '') +
      '. Run scripts/install-node-sdk.sh (scripts/install-deps.sh runs it).');
    process.exit(1);
  }
  return require(main);
}

// --- hashes, computed here as the service documents them -------------------

function urlsafeBase64 (bytes) {
  return bytes.toString('base64').replace(/\+/g, '-').replace(/\//g, '_');
}

function sha1 (bytes) {
  return crypto.createHash('sha1').update(bytes).digest();
}

// The service's hash of a file (qetag, https://developer.qiniu.com/kodo/1231/appendix):
// SHA-1 of the content up to 4 MiB, behind 0x16; beyond, the SHA-1 of the SHA-1s of
// its 4 MiB blocks, behind 0x96.
function etagBytes (data) {
  if (data.length <= BLOCK) return Buffer.concat([Buffer.from([0x16]), sha1(data)]);
  const digests = [];
  for (let i = 0; i < data.length; i += BLOCK) digests.push(sha1(data.subarray(i, i + BLOCK)));
  return Buffer.concat([Buffer.from([0x96]), sha1(Buffer.concat(digests))]);
}

function etag (data) {
  return urlsafeBase64(etagBytes(data));
}

// The hash of a file uploaded in parts that are not all 4 MiB ("Etag V2" of the same
// appendix): the SHA-1 of the parts' own hashes without their prefix byte, behind 0x9e.
function etagOfParts (parts) {
  const digests = parts.map(part => etagBytes(part).subarray(1));
  return urlsafeBase64(Buffer.concat([Buffer.from([0x9e]), sha1(Buffer.concat(digests))]));
}

// --- the emulator ----------------------------------------------------------

function startEmulator () {
  const script = process.env.TESSELLON_EMULATOR ||
    path.join(__dirname, '..', '..', 'tools', 'storage_emulator.py');
  const python = process.env.TESSELLON_PYTHON || 'python3';
  const child = childProcess.spawn(python, [script, '--access-key', AK, '--secret-key', SK,
    '--bucket', BUCKET, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.once('line', line => {
      const match = /^port (\d+)$/.exec(line);
      if (match) resolve({ child, port: Number(match[1]) });
      else reject(new Error('the emulator said ' + JSON.stringify(line)));
    });
    child.once('exit', code => reject(new Error('the emulator ended with ' + code)));
  });
}

// The SDK addresses the service by host names; every name under .emulator.test
// reaches the emulator, and no other name reaches anything. Names without a port
// are used because the SDK signs "Qiniu" access tokens over "Host: host:port:port"
// when a URL names a port (7.15.2, util.generateAccessTokenV2 adds the port to a
// host that already holds it), which the service's access token document does not
// allow; the emulator follows the document.
function routeNamesToEmulator (port) {
  const connect = http.Agent.prototype.createConnection;
  http.Agent.prototype.createConnection = function (options, oncreate) {
    const host = options.host || options.hostname || '';
    if (host.endsWith('.emulator.test')) return net.createConnection({ host: '127.0.0.1', port });
    if (host === '127.0.0.1') return connect.call(this, options, oncreate);
    throw new Error('the conformance test reaches no host but the emulator: ' + host);
  };
}

function control (port, method, target, body) {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port, method, path: target }, response => {
      const chunks = [];
      response.on('data', chunk => chunks.push(chunk));
      response.on('end', () => resolve(JSON.parse(Buffer.concat(chunks).toString('utf8'))));
    });
    request.on('error', reject);
    request.end(body || '');
  });
}

// --- checks ------------------------------------------------------------------

const results = [];

async function check (name, body) {
  try {
    await body();
    results.push(true);
    console.log('ok - ' + name);
  } catch (err) {
    results.push(false);
    console.log('not ok - ' + name);
    console.log('    ' + String(err && err.stack ? err.stack : err).replace(/\n/g, '\n    '));
  }
}

function expect (actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${what}: got ${a}, expected ${e}`);
}

// The SDK answers an HTTP error either by resolving with it or by rejecting with
// the response attached; either way, its status and body.
async function outcome (promise) {
  try {
    const { data, resp } = await promise;
    return { status: resp.statusCode, data };
  } catch (err) {
    if (err && err.resp && err.resp.statusCode > 0) {
      return { status: err.resp.statusCode, data: err.resp.data || err.data };
    }
    throw err;
  }
}

function bytes (seed, length) {
  const out = Buffer.alloc(length);
  let state = seed >>> 0 || 1;
  for (let i = 0; i < length; i++) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    out[i] = state >>> 24;
  }
  return out;
}

async function main () {
  const qiniu = loadSdk();
  const { child, port } = await startEmulator();
  // However the test ends, the emulator ends with it.
  process.on('exit', () => child.kill());
  process.on('unhandledRejection', err => {
    console.log('not ok - a promise of the SDK failed unhandled: ' + (err && err.stack ? err.stack : err));
    process.exit(1);
  });
  const timer = setTimeout(() => {
    console.log('not ok - the conformance test took longer than ' + TIME_LIMIT_MS / 1000 + ' s');
    child.kill();
    process.exit(1);
  }, TIME_LIMIT_MS);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'sdk-conformance-'));
  try {
    routeNamesToEmulator(port);
    await runChecks(qiniu, port, folder);
  } finally {
    clearTimeout(timer);
    child.kill();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  const passed = results.filter(Boolean).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(passed === results.length ? 0 : 1);
}

async function runChecks (qiniu, port, folder) {
  const mac = new qiniu.auth.digest.Mac(AK, SK);
  const endpoint = host => new qiniu.httpc.Endpoint(host, { defaultScheme: 'http' });
  const services = {};
  for (const service of ['up', 'uc', 'rs', 'rsf', 'api', 'io']) {
    services[service] = [endpoint(service + '.emulator.test')];
  }
  const config = new qiniu.conf.Config({
    regionsProvider: new qiniu.httpc.StaticRegionsProvider([
      new qiniu.httpc.Region({ regionId: 'z0', services })
    ])
  });
  const bucketManager = new qiniu.rs.BucketManager(mac, config);
  const formUploader = new qiniu.form_up.FormUploader(config);
  const resumeUploader = new qiniu.resume_up.ResumeUploader(config);
  const token = policy => new qiniu.rs.PutPolicy(policy).uploadToken(mac);
  let fileCount = 0;

  const uploads = {
    form: (uploadToken, key, data) =>
      formUploader.put(uploadToken, key, data, new qiniu.form_up.PutExtra()),
    v1: (uploadToken, key, data, partSize) => resumable(uploadToken, key, data, 'v1', partSize),
    v2: (uploadToken, key, data, partSize) => resumable(uploadToken, key, data, 'v2', partSize)
  };
  function resumable (uploadToken, key, data, version, partSize) {
    const file = path.join(folder, 'upload-' + ++fileCount + '.bin');
    fs.writeFileSync(file, data);
    const extra = qiniu.resume_up.PutExtra.create(
      null, null, null, null, null, partSize || BLOCK, version);
    return resumeUploader.putFileV2(uploadToken, key, file, extra);
  }
  const stat = key => outcome(bucketManager.stat(BUCKET, key));
  const reset = () => control(port, 'POST', '/_emulator/reset', '{"objects": true}');

  await check('region query (v4/query): the bucket\'s region and hosts, then a form upload to them',
    async () => {
      const queryConfig = new qiniu.conf.Config({
        ucEndpointsProvider: new qiniu.httpc.StaticEndpointsProvider([endpoint('uc.emulator.test')]),
        regionsQueryResultCachePath: null
      });
      const regions = await (await queryConfig.getRegionsProvider({
        bucketName: BUCKET, accessKey: AK
      })).getRegions();
      const listener = '127.0.0.1:' + port;
      expect(regions.length, 1, 'regions');
      expect(regions[0].regionId, 'z0', 'region');
      for (const service of ['up', 'uc', 'rs', 'rsf', 'api', 'io', 's3']) {
        expect(regions[0].services[service].map(e => e.host), [listener], service + ' hosts');
      }
      const data = bytes(7, 1000);
      const uploaded = await outcome(new qiniu.form_up.FormUploader(queryConfig).put(
        token({ scope: BUCKET }), 'queried', data, new qiniu.form_up.PutExtra()));
      expect(uploaded, { status: 200, data: { hash: etag(data), key: 'queried' } }, 'upload');

      // Asked of a bucket no account owns, straight (the cached provider would
      // also retry it in the background).
      let refusal = null;
      try {
        await new qiniu.httpc.QueryRegionsProvider({
          accessKey: AK,
          bucketName: 'not-mine',
          endpointsProvider: new qiniu.httpc.StaticEndpointsProvider([endpoint('uc.emulator.test')]),
          preferredScheme: 'http'
        }).getRegions();
      } catch (err) {
        refusal = String(err.message);
      }
      if (!refusal || !refusal.includes('631')) {
        throw new Error('a bucket of no account: ' + refusal);
      }
    });

  // Every interface, every kind of put policy: a new key, the same content again
  // (always accepted), then other content: replaced, or refused with 614 leaving
  // the old content. What each case expects is written out, after 上传策略
  // (https://developer.qiniu.com/kodo/1206/put-policy) and 创建文件 (mkfile,
  // https://developer.qiniu.com/kodo/api/mkfile).
  const overwriteCases = [
    // interface, scope of the bucket alone or bucket:key, insertOnly, other content replaces
    ['form', 'bucket', undefined, false],
    ['form', 'bucket', 1, false],
    ['form', 'bucket:key', undefined, true],
    ['form', 'bucket:key', 1, false],
    ['v1', 'bucket', undefined, true],
    ['v1', 'bucket', 1, false],
    ['v1', 'bucket:key', undefined, true],
    ['v1', 'bucket:key', 1, false],
    ['v2', 'bucket', undefined, false],
    ['v2', 'bucket', 1, false],
    ['v2', 'bucket:key', undefined, true],
    ['v2', 'bucket:key', 1, false]
  ];
  for (const [iface, scope, insertOnly, replaces] of overwriteCases) {
    const name = `${iface} upload, scope ${scope}, insertOnly ${insertOnly === undefined ? 'absent' : insertOnly}: ` +
      `other content ${replaces ? 'replaces the old' : 'is refused with 614'}`;
    await check(name, async () => {
      const key = `overwrite/${iface}/${scope}/${insertOnly || 0}`;
      const policy = { scope: scope === 'bucket' ? BUCKET : BUCKET + ':' + key };
      if (insertOnly !== undefined) policy.insertOnly = insertOnly;
      const uploadToken = token(policy);
      // Two blocks or parts for the resumable uploads, one request for the form.
      const size = iface === 'form' ? 3000 : BLOCK + 3000;
      const old = bytes(1, size);
      const other = bytes(2, size);
      const upload = uploads[iface];

      expect(await outcome(upload(uploadToken, key, old)), { status: 200, data: { hash: etag(old), key } },
        'a new key');
      expect(await outcome(upload(uploadToken, key, old)), { status: 200, data: { hash: etag(old), key } },
        'the same content again');
      const again = await outcome(upload(uploadToken, key, other));
      const stored = await stat(key);
      if (replaces) {
        expect(again, { status: 200, data: { hash: etag(other), key } }, 'other content');
        expect(stored.data.hash, etag(other), 'the stored hash');
      } else {
        expect(again, { status: 614, data: { error: 'file exists' } }, 'other content');
        expect(stored.data.hash, etag(old), 'the stored hash');
      }
    });
  }

  await check('v2 upload in parts of 4 MiB: the plain hash; of 1 MiB: the parts\' hash (Etag V2)',
    async () => {
      const data = bytes(3, 2 * BLOCK + MIB / 2);
      const uploadToken = token({ scope: BUCKET });
      expect(await outcome(uploads.v2(uploadToken, 'parts/4MiB', data, BLOCK)),
        { status: 200, data: { hash: etag(data), key: 'parts/4MiB' } }, '4 MiB parts');
      const parts = [];
      for (let i = 0; i < data.length; i += MIB) parts.push(data.subarray(i, i + MIB));
      const partsHash = etagOfParts(parts);
      if (partsHash === etag(data)) throw new Error('the two hashes should differ');
      expect(await outcome(uploads.v2(uploadToken, 'parts/1MiB', data, MIB)),
        { status: 200, data: { hash: partsHash, key: 'parts/1MiB' } }, '1 MiB parts');
      expect((await stat('parts/1MiB')).data.hash, partsHash, 'the stored hash');
    });

  await check('v1 and v2 uploads without a key: the hash becomes the key', async () => {
    for (const iface of ['v1', 'v2']) {
      const data = bytes(iface === 'v1' ? 4 : 5, 5000);
      expect(await outcome(uploads[iface](token({ scope: BUCKET }), null, data)),
        { status: 200, data: { hash: etag(data), key: etag(data) } }, iface);
    }
  });

  await check('an upload token for one key allows no other key (403)', async () => {
    const uploadToken = token({ scope: BUCKET + ':only' });
    for (const iface of ['form', 'v2']) {
      const refused = await outcome(uploads[iface](uploadToken, 'other', bytes(6, 100)));
      expect(refused, { status: 403, data: { error: 'key doesn\'t match with scope' } }, iface);
    }
  });

  await check('stat: size, hash, MIME type, times; 612 for a key that is not there', async () => {
    await reset();
    const data = bytes(8, 12345);
    await outcome(uploads.v2(token({ scope: BUCKET }), 'stat.png', data));
    const stated = await stat('stat.png');
    expect(stated.status, 200, 'status');
    expect([stated.data.fsize, stated.data.hash, stated.data.type],
      [data.length, etag(data), 0], 'fsize, hash, type');
    // putFileV2 names the file's MIME type after its name; the SDK's file is .bin.
    expect(stated.data.mimeType, 'application/octet-stream', 'mimeType');
    const now = Date.now() * 1e4;
    if (!(Math.abs(stated.data.putTime - now) < 600 * 1e7)) {
      throw new Error('putTime is not now in 100 ns units: ' + stated.data.putTime);
    }
    expect(stated.data.lastModify, stated.data.putTime, 'lastModify');
    expect(await stat('missing'), { status: 612, data: { error: 'no such file or directory' } }, 'missing');
  });

  await check('form upload: the object\'s MIME type is the declared one (the file part\'s ' +
    'Content-Type), application/octet-stream without one', async () => {
    await reset();
    const cases = [['typed.webp', 'image/webp', 'image/webp'],
      ['untyped.webp', null, 'application/octet-stream']];
    for (const [key, declared, stored] of cases) {
      const extra = new qiniu.form_up.PutExtra(null, null, declared);
      const data = bytes(9, 700);
      expect(await outcome(formUploader.put(token({ scope: BUCKET }), key, data, extra)),
        { status: 200, data: { hash: etag(data), key } }, key);
      const stated = await stat(key);
      expect([stated.status, stated.data.mimeType], [200, stored], key + ' stat');
    }
  });

  await check('list: pages with a marker, common prefixes with a delimiter', async () => {
    await reset();
    const keys = ['list/a', 'list/b', 'list/c/1', 'list/c/2', 'other'];
    for (const key of keys) await outcome(uploads.form(token({ scope: BUCKET }), key, Buffer.from(key)));
    const list = options => outcome(bucketManager.listPrefix(BUCKET, options));

    const first = await list({ prefix: 'list/', limit: 3 });
    expect(first.data.items.map(i => i.key), ['list/a', 'list/b', 'list/c/1'], 'first page');
    if (!first.data.marker) throw new Error('no marker after the first page');
    const second = await list({ prefix: 'list/', limit: 3, marker: first.data.marker });
    expect(second.data.items.map(i => i.key), ['list/c/2'], 'second page');
    expect(second.data.marker, '', 'marker of the last page');

    const folders = await list({ prefix: 'list/', delimiter: '/' });
    expect(folders.data.commonPrefixes, ['list/c/'], 'common prefixes');
    expect(folders.data.items.map(i => [i.key, i.hash, i.fsize]),
      [['list/a', etag(Buffer.from('list/a')), 6], ['list/b', etag(Buffer.from('list/b')), 6]], 'items');
  });

  await check('delete: the key is gone; deleting it again is 612', async () => {
    await outcome(uploads.form(token({ scope: BUCKET }), 'doomed', Buffer.from('doomed')));
    expect(await outcome(bucketManager.delete(BUCKET, 'doomed')), { status: 200, data: {} }, 'delete');
    expect((await stat('doomed')).status, 612, 'stat after');
    expect(await outcome(bucketManager.delete(BUCKET, 'doomed')),
      { status: 612, data: { error: 'no such file or directory' } }, 'delete again');
  });

  await check('batch delete: one answer per operation, 200 when all were done, else 298',
    async () => {
      const t = token({ scope: BUCKET });
      for (const key of ['batch/a', 'batch/b', 'batch/中文 c']) {
        await outcome(uploads.form(t, key, Buffer.from(key)));
      }
      const ops = keys => keys.map(key => qiniu.rs.deleteOp(BUCKET, key));
      expect(await outcome(bucketManager.batch(ops(['batch/a', 'batch/中文 c']))),
        { status: 200, data: [{ code: 200 }, { code: 200 }] }, 'all done');
      expect((await stat('batch/中文 c')).status, 612, 'stat after');
      expect(await outcome(bucketManager.batch(ops(['batch/a', 'batch/b']))),
        { status: 298, data: [{ code: 612, data: { error: 'no such file or directory' } }, { code: 200 }] },
        'one already gone');
      expect((await stat('batch/b')).status, 612, 'the other deleted');
    });
}

main().catch(err => {
  console.log('not ok - the conformance test could not run: ' + (err && err.stack ? err.stack : err));
  process.exit(1);
});
