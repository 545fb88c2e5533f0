// The fediverse benchmark (see run): prints each figure and a GOAL line per goal.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { createHash, generateKeyPairSync, sign } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { createDatabase, eventually, freePort, startServer } from '../../tests/e2e/fediverse/harness.mjs';

const inboxes = 100;
const followers = 1000;
const inboxDelayMs = 200;
const signedPosts = 2000;
const burst = 10_000;
const burstConcurrency = 100;

const password = 'bench-password';
const auth = `Basic ${Buffer.from(`admin:${password}`).toString('base64')}`;
const { publicKey, privateKey } = generateKeyPairSync('rsa', { modulusLength: 2048 });
const publicPem = publicKey.export({ type: 'spki', format: 'pem' });
const privatePem = privateKey.export({ type: 'pkcs8', format: 'pem' });

// The peers: one server whose paths /inbox/N are the 100 shared inboxes, and whose /actor is
// the actor that signs the inbox POSTs.
const received = new Set();
let peerBase = '';
const peer = http.createServer((req, res) => {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', async () => {
    if (req.url === '/actor') {
      res.writeHead(200, { 'Content-Type': 'application/activity+json' });
      res.end(JSON.stringify({
        '@context': 'https://www.w3.org/ns/activitystreams', id: `${peerBase}/actor`, type: 'Person',
        inbox: `${peerBase}/inbox/0`, publicKey: { id: `${peerBase}/actor#key`, owner: `${peerBase}/actor`, publicKeyPem: publicPem },
      }));
      return;
    }
    await sleep(inboxDelayMs);
    if (req.url.startsWith('/inbox/')) received.add(req.url);
    res.writeHead(202).end();
  });
});
const peerPort = await freePort();
peerBase = `http://127.0.0.1:${peerPort}`;
await new Promise((resolve) => peer.listen(peerPort, '127.0.0.1', resolve));

const db = createDatabase();
const port = await freePort();
const blog = await startServer({
  logPath: path.join(process.env.BLOG_TEST_WORK, 'server.log'),
  config: {
    APP_PORT: String(port), DB_HOST: process.env.BLOG_DB_HOST, DB_PORT: process.env.BLOG_DB_PORT,
    DB_NAME: db.name, DB_USER: process.env.BLOG_DB_USER, DB_PASSWORD: process.env.BLOG_DB_PASSWORD || '',
    ADMIN_USER: 'admin', ADMIN_PASSWORD: password, ADMIN_EMAIL: '', SMTP_HOST: '', SMTP_PORT: '',
    SMTP_USER: '', SMTP_PASSWORD: '', STATIC_VERSION: 'bench', GA_ENABLED: 'false',
    SITE_URL: `http://127.0.0.1:${port}`, ACTIVITYPUB: 'on', ACTIVITYPUB_ALLOW_PRIVATE: 'on',
    CACHE_SINGLE_FLIGHT: 'on', CACHE_SHARED_PARTS: 'on', DB_STATEMENT_CACHE: '64', DB_IDLE_CONNECTIONS: '64',
  },
});

async function publish(slug) {
  const form = {
    title: `Статья ${slug}`, url: slug, preview_text: 'Кратко', format: 'html', text: `<p>${'Текст статьи. '.repeat(400)}</p>`,
    publish_time: '2027-01-03', image: '/img/http.svg', meta_keywords: '', meta_description: '', is_active: 'on', action: 'save',
  };
  const response = await fetch(`${blog.url}/admin/article/add`, {
    method: 'POST', redirect: 'manual', body: new URLSearchParams(form).toString(),
    headers: { Authorization: auth, 'Content-Type': 'application/x-www-form-urlencoded' },
  });
  if (response.status !== 302) throw new Error(`publishing ${slug}: ${response.status}`);
}

// wrk runs beside this process's event loop, which answers the deliveries meanwhile.
async function wrkP99(seconds) {
  const { stdout: out } = await promisify(execFile)('wrk', ['-t2', '-c16', `-d${seconds}s`, '--latency', `${blog.url}/article/page`], { encoding: 'utf8' });
  const line = out.split('\n').find((l) => l.trim().startsWith('99%'));
  const [, value, unit] = line.trim().match(/^99%\s+([\d.]+)(us|ms|s)/);
  return Number(value) * (unit === 'us' ? 0.001 : unit === 's' ? 1000 : 1);
}

function procStatus(pid) {
  const text = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(text.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm'))[1]);
  return { rssMiB: field('VmRSS') / 1024, threads: field('Threads') };
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

try {
  // 1. Publishing to 1,000 followers behind 100 shared inboxes.
  const values = [];
  for (let i = 0; i < followers; i++) {
    values.push(`('${peerBase}/users/${i}', '${peerBase}/users/${i}/inbox', '${peerBase}/inbox/${i % inboxes}')`);
  }
  db.query(`INSERT INTO ap_follower (actor, inbox, shared_inbox) VALUES ${values.join(',')}`);
  await publish('page');
  await eventually(async () => received.size === inboxes, 60_000, 'the first article delivered');
  received.clear();
  const idleP99 = await wrkP99(3);
  const started = Date.now();
  // As long as the delivery takes, about 3 s.
  const during = wrkP99(3);
  await publish('second');
  await eventually(async () => received.size === inboxes, 120_000, 'the second article delivered');
  const deliveredMs = Date.now() - started;
  const duringP99 = await during;
  console.log(`publishing to ${followers} followers behind ${inboxes} inboxes (${inboxDelayMs} ms each): all delivered in ${(deliveredMs / 1000).toFixed(2)} s`);
  console.log(`article page p99 under wrk: idle ${idleP99.toFixed(2)} ms, during delivery ${duringP99.toFixed(2)} ms`);
  console.log(`server RSS after publishing: ${procStatus(blog.pid).rssMiB.toFixed(0)} MiB`);
  console.log(`GOAL fediverse publish to 1000 followers over 100 inboxes within 60 s: ${deliveredMs <= 60_000 ? 'met' : 'not met'} (${(deliveredMs / 1000).toFixed(2)} s)`);
  console.log(`GOAL fediverse page p99 during delivery <= 1.5x idle: ${duringP99 <= 1.5 * idleP99 ? 'met' : 'not met'} (${duringP99.toFixed(2)} ms against ${idleP99.toFixed(2)} ms)`);

  // 2. Inbox POSTs signed with a key the server keeps.
  const inbox = new URL('/ap/inbox', blog.url);
  const signedPost = (n) => {
    const body = JSON.stringify({
      '@context': 'https://www.w3.org/ns/activitystreams', id: `${peerBase}/likes/${n}`, type: 'Like',
      actor: `${peerBase}/actor`, object: `${blog.url}/article/page`,
    });
    const date = new Date().toUTCString();
    const digest = `SHA-256=${createHash('sha256').update(body).digest('base64')}`;
    const signing = `(request-target): post /ap/inbox\nhost: ${inbox.host}\ndate: ${date}\ndigest: ${digest}`;
    const signature = sign('sha256', Buffer.from(signing), privatePem).toString('base64');
    return fetch(inbox, {
      method: 'POST', body,
      headers: {
        'Content-Type': 'application/activity+json', Date: date, Digest: digest,
        Signature: `keyId="${peerBase}/actor#key",algorithm="rsa-sha256",headers="(request-target) host date digest",signature="${signature}"`,
      },
    });
  };
  for (let n = 0; n < 50; n++) await (await signedPost(`warm-${n}`)).arrayBuffer();
  const latencies = [];
  for (let n = 0; n < signedPosts; n++) {
    const t = performance.now();
    const response = await signedPost(n);
    await response.arrayBuffer();
    latencies.push(performance.now() - t);
    if (response.status !== 202) throw new Error(`inbox answered ${response.status}`);
  }
  latencies.sort((a, b) => a - b);
  const inboxP99 = percentile(latencies, 99);
  console.log(`${signedPosts} signed inbox POSTs (Like, key kept), one at a time: p50 ${percentile(latencies, 50).toFixed(2)} ms, p99 ${inboxP99.toFixed(2)} ms`);
  console.log(`GOAL fediverse inbox POST with a cached key p99 <= 20 ms: ${inboxP99 <= 20 ? 'met' : 'not met'} (${inboxP99.toFixed(2)} ms)`);

  // 3. A burst of 10,000 from one address.
  const before = procStatus(blog.pid);
  let peak = { ...before };
  const sampler = setInterval(() => {
    const now = procStatus(blog.pid);
    peak = { rssMiB: Math.max(peak.rssMiB, now.rssMiB), threads: Math.max(peak.threads, now.threads) };
  }, 50);
  const statuses = new Map();
  let next = 0;
  const t0 = Date.now();
  await Promise.all(Array.from({ length: burstConcurrency }, async () => {
    while (next < burst) {
      const n = next++;
      const response = await signedPost(`burst-${n}`);
      await response.arrayBuffer();
      statuses.set(response.status, (statuses.get(response.status) ?? 0) + 1);
    }
  }));
  clearInterval(sampler);
  await sleep(2000);
  const afterBurst = procStatus(blog.pid);
  const answered = [...statuses].map(([s, c]) => `${c}×${s}`).join(', ');
  console.log(`${burst} inbox POSTs from one address, ${burstConcurrency} at a time, in ${((Date.now() - t0) / 1000).toFixed(1)} s: ${answered}`);
  console.log(`server RSS ${before.rssMiB.toFixed(0)} MiB before, ${peak.rssMiB.toFixed(0)} at the peak, ${afterBurst.rssMiB.toFixed(0)} after; threads ${before.threads} before, ${peak.threads} at the peak, ${afterBurst.threads} after`);
  const bounded = peak.rssMiB - before.rssMiB < 128 && afterBurst.threads <= before.threads + 2;
  console.log(`GOAL fediverse 10000-POST burst: bounded memory, no thread growth: ${bounded ? 'met' : 'not met'} (RSS +${(peak.rssMiB - before.rssMiB).toFixed(0)} MiB at the peak, threads ${before.threads} -> ${afterBurst.threads})`);
} finally {
  await blog.stop();
  peer.close();
  db.drop();
}
