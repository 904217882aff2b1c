#!/usr/bin/env node
// The storage service's official Node.js SDK (npm package qiniu, the version
// pinned for the conformance test) sending pictures already cut, as a short
// script around the SDK would: the anchor publish_bench.py measures
// `tessellon-cli publish` against. Every file goes up under its own name with
// the SDK's form upload (one request a file) or its resumable upload v1 (mkblk
// and mkfile), `concurrency` files at once.
//
//   node bench/sdk_upload.js SDK_DIR HOST:PORT ACCESS_KEY SECRET_KEY BUCKET form|v1 CONCURRENCY FILE...
//
// Prints "seconds=S files=N" once every file is stored; exits 1 on the first
// failure, with the service's answer.
'use strict';

const path = require('path');

async function main () {
  const [sdkDir, host, ak, sk, bucket, way, concurrencyText, ...files] = process.argv.slice(2);
  if (!files.length || !['form', 'v1'].includes(way)) {
    console.error('usage: see the comment at the top of sdk_upload.js');
    process.exit(2);
  }
  const qiniu = require(path.join(sdkDir, 'node_modules', 'qiniu'));
  const mac = new qiniu.auth.digest.Mac(ak, sk);
  const endpoint = new qiniu.httpc.Endpoint(host, { defaultScheme: 'http' });
  const services = {};
  for (const service of ['up', 'uc', 'rs', 'rsf', 'api', 'io']) services[service] = [endpoint];
  const config = new qiniu.conf.Config({
    regionsProvider: new qiniu.httpc.StaticRegionsProvider([
      new qiniu.httpc.Region({ regionId: 'z0', services })
    ])
  });
  const token = new qiniu.rs.PutPolicy({ scope: bucket, expires: 3600 }).uploadToken(mac);
  const form = new qiniu.form_up.FormUploader(config);
  const resumable = new qiniu.resume_up.ResumeUploader(config);
  const upload = file => {
    const key = path.basename(file);
    if (way === 'form') return form.putFile(token, key, file, new qiniu.form_up.PutExtra());
    const extra = qiniu.resume_up.PutExtra.create(
      null, null, null, null, null, 4 * 1024 * 1024, 'v1');
    return resumable.putFileV2(token, key, file, extra);
  };

  const start = process.hrtime.bigint();
  let next = 0;
  const worker = async () => {
    while (next < files.length) {
      const file = files[next++];
      const { data, resp } = await upload(file);
      if (resp.statusCode !== 200) {
        console.error(`${file}: ${resp.statusCode} ${JSON.stringify(data)}`);
        process.exit(1);
      }
    }
  };
  const concurrency = Math.max(1, Number(concurrencyText) || 1);
  await Promise.all(Array.from({ length: Math.min(concurrency, files.length) }, worker));
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  console.log(`seconds=${seconds.toFixed(4)} files=${files.length}`);
}

main().catch(err => {
  console.error(err && err.stack ? err.stack : String(err));
  process.exit(1);
});
