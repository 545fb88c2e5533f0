// The blog federating with a peer built on Fedify, over loopback: the peer follows the blog,
// receives its articles signed, replies, and is refused when what it sends is not properly
// signed.
import assert from 'node:assert/strict';
import { createHash, sign } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { Follow, Service } from '@fedify/fedify';
import { artifactsDir, createDatabase, eventually, freePort, missingDatabase, startServer } from './harness.mjs';
import { startPeer } from './peer.mjs';

const skip = missingDatabase() || false;
const password = 'fediverse-test-password';
const auth = `Basic ${Buffer.from(`admin:${password}`).toString('base64')}`;
let db;
let blog;
let peer;
let blogActor;
let follow;
let metricsPort;

const count = (table) => Number(db.query(`SELECT COUNT(*) FROM ${table}`));

async function admin(pathname, form) {
  const response = await fetch(`${blog.url}${pathname}`, {
    method: form ? 'POST' : 'GET',
    headers: { Authorization: auth, ...(form ? { 'Content-Type': 'application/x-www-form-urlencoded' } : {}) },
    body: form ? new URLSearchParams(form).toString() : undefined,
    redirect: 'manual',
  });
  return { status: response.status, text: await response.text() };
}

function articleForm(slug, title, text, active = true) {
  return {
    title, url: slug, preview_text: `Кратко: ${title}`, format: 'html', text,
    publish_time: '2027-01-03', image: '/img/http.svg', meta_keywords: '', meta_description: '',
    ...(active ? { is_active: 'on' } : {}), action: 'save',
  };
}

const receivedOf = (type, test = () => true) => peer.received.filter((r) => r.type === type && test(r.json));
// The received activities of that type, or null while there is none.
const someOf = (type, test) => {
  const found = receivedOf(type, test);
  return found.length > 0 ? found : null;
};

before(async () => {
  if (skip) return;
  fs.mkdirSync(artifactsDir, { recursive: true });
  db = createDatabase();
  const port = await freePort();
  metricsPort = await freePort();
  peer = await startPeer(await freePort());
  blog = await startServer({
    logPath: path.join(artifactsDir, 'server.log'),
    config: {
      APP_PORT: String(port), DB_HOST: process.env.BLOG_DB_HOST, DB_PORT: process.env.BLOG_DB_PORT,
      DB_NAME: db.name, DB_USER: process.env.BLOG_DB_USER, DB_PASSWORD: process.env.BLOG_DB_PASSWORD || '',
      ADMIN_USER: 'admin', ADMIN_PASSWORD: password, ADMIN_EMAIL: '', SMTP_HOST: '', SMTP_PORT: '',
      SMTP_USER: '', SMTP_PASSWORD: '', STATIC_VERSION: 'fedi', GA_ENABLED: 'false',
      SITE_URL: `http://127.0.0.1:${port}`, ACTIVITYPUB: 'on', ACTIVITYPUB_ALLOW_PRIVATE: 'on',
      METRICS_ADDR: `127.0.0.1:${metricsPort}`,
    },
  });
});

after(async () => {
  await blog?.stop();
  await peer?.close();
  db?.drop();
});

test('a WebFinger lookup finds the actor, a Follow is answered by a signed Accept', { skip }, async () => {
  const host = new URL(blog.url).host;
  const jrd = await (await fetch(`${blog.url}/.well-known/webfinger?resource=acct:blog@${host}`)).json();
  assert.equal(jrd.subject, `acct:blog@${host}`);
  assert.equal((await fetch(`${blog.url}/.well-known/webfinger?resource=acct:other@${host}`)).status, 404);
  assert.equal((await fetch(`${blog.url}/.well-known/webfinger`)).status, 400);
  const nodeinfo = await (await fetch(`${blog.url}/.well-known/nodeinfo`)).json();
  assert.equal((await (await fetch(nodeinfo.links[0].href)).json()).version, '2.1');
  const actorText = await (await fetch(`${blog.url}/ap/actor`)).text();
  assert.doesNotMatch(actorText, /PRIVATE KEY/, 'the private key is never sent');
  const self = jrd.links.find((l) => l.rel === 'self');
  blogActor = await peer.ctx.lookupObject(self.href);
  assert.ok(blogActor instanceof Service, 'Fedify reads the actor as a Service');
  assert.ok((await blogActor.getPublicKey())?.publicKey, 'the actor has a public key');

  const followId = peer.nextId();
  follow = new Follow({ id: followId, actor: peer.actorId, object: blogActor.id });
  await peer.send(blogActor, follow);
  await eventually(() => receivedOf('Accept').length > 0, 20_000, 'the Accept');
  const followers = await (await fetch(`${blog.url}/ap/followers`)).json();
  assert.equal(followers.totalItems, 1);
});

test('a published article reaches the peer as a Create{Article} it verified and parsed', { skip }, async () => {
  const done = await admin('/admin/tag/add', { tag: 'Базы данных', url: 'databases', action: 'save' });
  assert.ok(done.status === 302, `tag saved (${done.status})`);
  const tagID = db.query("SELECT id FROM tag WHERE url = 'databases'");
  const saved = await admin('/admin/article/add', { ...articleForm('federated', 'Федеративная статья', '<p>Полный <strong>текст</strong> статьи.</p>'), tag: tagID });
  assert.equal(saved.status, 302, saved.text.slice(0, 300));
  const [create] = await eventually(() => someOf('Create', (j) => j.object?.type === 'Article'), 20_000, 'the Create');
  const object = create.activity;
  const article = await object.getObject();
  assert.equal(article.name.toString(), 'Федеративная статья');
  assert.match(article.content.toString(), /Полный <strong>текст<\/strong> статьи/);
  assert.equal(article.url.href, `${blog.url}/article/federated`);
  const tags = [];
  for await (const tag of article.getTags()) tags.push(tag);
  assert.equal(tags.length, 1);
  assert.equal(tags[0].name.toString(), '#Базы данных');
});

test('the article address gives the Article to ActivityStreams clients and the page to browsers', { skip }, async () => {
  const asJson = await fetch(`${blog.url}/article/federated`, { headers: { Accept: 'application/activity+json' } });
  assert.match(asJson.headers.get('content-type'), /application\/activity\+json/);
  assert.match(asJson.headers.get('vary'), /Accept/);
  assert.equal((await asJson.json()).type, 'Article');
  const ldJson = await fetch(`${blog.url}/article/federated`, { headers: { Accept: 'application/ld+json; profile="https://www.w3.org/ns/activitystreams"' } });
  assert.equal((await ldJson.json()).id, `${blog.url}/article/federated`);
  const page = await fetch(`${blog.url}/article/federated`, { headers: { Accept: 'text/html' } });
  assert.match(page.headers.get('content-type'), /text\/html/);
  assert.match(page.headers.get('vary'), /Accept/);
  assert.doesNotMatch(await page.text(), /Ответы из федиверса/, 'no section while nobody answered');
});

test('a reply becomes a pending comment, is published on the admin page and shows under the article', { skip }, async () => {
  await peer.reply(blogActor, `${blog.url}/article/federated`, '<p>Отличная статья, <a href="https://example.org/x">ссылка</a>.</p>');
  await eventually(() => count('ap_comment') === 1, 10_000, 'the comment');
  let page = await (await fetch(`${blog.url}/article/federated`)).text();
  assert.doesNotMatch(page, /Отличная статья/, 'a pending comment is not shown');
  const list = await admin('/admin/comments');
  assert.match(list.text, /Отличная статья/);
  const id = db.query('SELECT id FROM ap_comment');
  const crossSite = await fetch(`${blog.url}/admin/comments/${id}`, {
    method: 'POST', redirect: 'manual', body: 'action=publish',
    headers: { Authorization: auth, 'Content-Type': 'application/x-www-form-urlencoded', Origin: 'http://evil.example' },
  });
  assert.equal(crossSite.status, 403, 'a cross-site post is refused');
  assert.equal(db.query('SELECT status FROM ap_comment'), 'pending');
  assert.equal((await admin(`/admin/comments/${id}`, { action: 'publish' })).status, 302);
  page = await (await fetch(`${blog.url}/article/federated`)).text();
  assert.match(page, /Ответы из федиверса/);
  assert.match(page, /Отличная статья, <a href="https:\/\/example.org\/x" rel="nofollow noopener ugc">ссылка<\/a>/);
  assert.match(page, /"comment":\[/, 'the comment is in the structured data');

  // An answer to that reply goes under it, one level deep.
  const replyTo = db.query('SELECT object_id FROM ap_comment');
  await peer.reply(blogActor, replyTo, '<p>Ответ на ответ</p>');
  await eventually(() => count('ap_comment') === 2, 10_000, 'the answer');
  const answer = db.query("SELECT id FROM ap_comment WHERE parent_id IS NOT NULL");
  assert.equal((await admin(`/admin/comments/${answer}`, { action: 'publish' })).status, 302);
  page = await (await fetch(`${blog.url}/article/federated`)).text();
  assert.match(page, /replies__list--nested[\s\S]*Ответ на ответ/);

  // Likes are counted on the page.
  await peer.send(blogActor, new peer.Like({ id: peer.nextId(), actor: peer.actorId, object: new URL(`${blog.url}/article/federated`) }));
  await eventually(async () => (await (await fetch(`${blog.url}/article/federated`)).text()).includes('Отметок «нравится»: 1'), 10_000, 'the like counted');
});

test('a reply with script, event handlers and javascript: links is shown inert', { skip }, async () => {
  await peer.reply(blogActor, `${blog.url}/article/federated`,
    '<p>Злой<script>alert(1)</script> <img src=x onerror="alert(2)"> <a href="javascript:alert(3)">клик</a> <a href=" JaVaScRiPt:alert(4)">ещё</a></p>');
  await eventually(() => count('ap_comment') === 3, 10_000, 'the third comment');
  const id = db.query("SELECT id FROM ap_comment WHERE content LIKE '%Злой%'");
  assert.equal((await admin(`/admin/comments/${id}`, { action: 'publish' })).status, 302);
  const page = await (await fetch(`${blog.url}/article/federated`)).text();
  const reply = page.slice(page.indexOf('Злой') - 40, page.indexOf('Злой') + 200);
  assert.match(reply, /Злой/);
  assert.doesNotMatch(reply, /<script|onerror|javascript:|<img/i);
  assert.match(reply, /клик/);
});

// A POST to the inbox signed by hand with the peer's key, with what `spoil` changes.
async function handSigned(activity, spoil = {}) {
  const url = new URL('/ap/inbox', blog.url);
  const body = JSON.stringify(activity);
  const date = spoil.date ?? new Date().toUTCString();
  const digest = spoil.digest ?? `SHA-256=${createHash('sha256').update(body).digest('base64')}`;
  const signing = `(request-target): post ${url.pathname}\nhost: ${url.host}\ndate: ${date}\ndigest: ${digest}`;
  const signature = sign('sha256', Buffer.from(signing), spoil.key ?? peer.keys.privatePem).toString('base64');
  const keyId = `${peer.actorId.href}#main-key`;
  const response = await fetch(url, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/activity+json', Date: date, Digest: digest,
      Signature: `keyId="${keyId}",algorithm="rsa-sha256",headers="(request-target) host date digest",signature="${signature}"`,
    },
    body,
  });
  return response.status;
}

test('a forged signature, a wrong digest, a stale Date and a foreign actor get 401 and store nothing', { skip }, async () => {
  const { generateKeyPairSync } = await import('node:crypto');
  const stranger = generateKeyPairSync('rsa', { modulusLength: 2048 }).privateKey.export({ type: 'pkcs8', format: 'pem' });
  const note = (id) => ({
    '@context': 'https://www.w3.org/ns/activitystreams', id: `${peer.base}/forged/${id}`, type: 'Create', actor: peer.actorId.href,
    object: { id: `${peer.base}/forged/${id}/note`, type: 'Note', attributedTo: peer.actorId.href, inReplyTo: `${blog.url}/article/federated`, content: 'подделка' },
  });
  const before = count('ap_comment');
  assert.equal(await handSigned(note(0)), 202, 'a properly signed reply is taken');
  assert.equal(count('ap_comment'), before + 1);
  const cases = [
    ['a forged signature', note(1), { key: stranger }],
    ['a wrong digest', note(2), { digest: `SHA-256=${createHash('sha256').update('other').digest('base64')}` }],
    ['a stale Date', note(3), { date: new Date(Date.now() - 13 * 3600 * 1000).toUTCString() }],
    ['another actor than the key owner', { ...note(4), actor: `${peer.base}/users/someone`, object: { ...note(4).object, attributedTo: `${peer.base}/users/someone` } }, {}],
  ];
  for (const [what, activity, spoil] of cases) {
    assert.equal(await handSigned(activity, spoil), 401, what);
  }
  assert.equal(count('ap_comment'), before + 1, 'nothing stored');
  const huge = await fetch(`${blog.url}/ap/inbox`, { method: 'POST', headers: { 'Content-Type': 'application/activity+json' }, body: 'x'.repeat((1 << 20) + 1) });
  assert.equal(huge.status, 413, 'a body over 1 MiB');
  const unsigned = await fetch(`${blog.url}/ap/inbox`, { method: 'POST', headers: { 'Content-Type': 'application/activity+json' }, body: JSON.stringify(note(5)) });
  assert.equal(unsigned.status, 401);
});

test('a peer that is down gets the article once it is back', { skip }, async () => {
  peer.state.inbox = 'down';
  assert.equal((await admin('/admin/article/add', articleForm('while-down', 'Пока вы спали', '<p>Текст.</p>'))).status, 302);
  await eventually(() => Number(db.query('SELECT COALESCE(MAX(attempts), 0) FROM ap_delivery')) >= 1, 20_000, 'a failed try');
  peer.state.inbox = 'up';
  await eventually(() => receivedOf('Create', (j) => j.object?.url === `${blog.url}/article/while-down` || j.object?.id === `${blog.url}/article/while-down`).length, 30_000, 'the late Create');
});

test('an edit sends Update, a delete sends Delete, an Undo removes the follower', { skip }, async () => {
  const id = db.query("SELECT id FROM article WHERE url = 'federated'");
  const tagID = db.query("SELECT id FROM tag WHERE url = 'databases'");
  assert.equal((await admin(`/admin/article/edit/${id}`, { ...articleForm('federated', 'Федеративная статья', '<p>Исправленный текст.</p>'), tag: tagID })).status, 302);
  const [update] = await eventually(() => someOf('Update'), 20_000, 'the Update');
  assert.match((await update.activity.getObject()).content.toString(), /Исправленный текст/);
  assert.equal((await admin(`/admin/article/delete/${id}`, { action: 'delete' })).status, 302);
  await eventually(() => receivedOf('Delete', (j) => JSON.stringify(j).includes('/article/federated')).length, 20_000, 'the Delete');

  await peer.unfollow(blogActor, follow);
  await eventually(() => count('ap_follower') === 0, 10_000, 'the follower gone');
});

test('an inbox that answers 410 loses its followers', { skip }, async () => {
  const accepted = receivedOf('Accept').length;
  await peer.send(blogActor, new Follow({ id: peer.nextId(), actor: peer.actorId, object: blogActor.id }));
  await eventually(() => receivedOf('Accept').length > accepted, 10_000, 'the second Accept');
  assert.equal(count('ap_follower'), 1);
  peer.state.inbox = 'gone';
  assert.equal((await admin('/admin/article/add', articleForm('to-the-gone', 'Ушедшим', '<p>Текст.</p>'))).status, 302);
  await eventually(() => count('ap_follower') === 0, 20_000, 'the follower removed');
  peer.state.inbox = 'up';
});

test('the note is edited and deleted by its author, and a deleted actor takes its comments along', { skip }, async () => {
  // The earlier comments went with their article; two new replies to another one.
  assert.equal(count('ap_comment'), 0);
  await peer.reply(blogActor, `${blog.url}/article/to-the-gone`, '<p>Первый ответ</p>');
  await peer.reply(blogActor, `${blog.url}/article/to-the-gone`, '<p>Второй ответ</p>');
  await eventually(() => count('ap_comment') === 2, 10_000, 'two replies');
  const objectId = db.query("SELECT object_id FROM ap_comment WHERE content LIKE '%Первый%'");
  const note = (content) => new peer.Note({ id: new URL(objectId), attribution: peer.actorId, replyTarget: new URL(`${blog.url}/article/to-the-gone`), content });
  await peer.send(blogActor, new peer.Update({ id: peer.nextId(), actor: peer.actorId, object: note('<p>Исправленный ответ</p>') }));
  await eventually(() => db.query(`SELECT content FROM ap_comment WHERE object_id = '${objectId}'`) === '<p>Исправленный ответ</p>', 10_000, 'the edited note');
  await peer.send(blogActor, new peer.Delete({ id: peer.nextId(), actor: peer.actorId, object: new URL(objectId) }));
  await eventually(() => db.query(`SELECT COUNT(*) FROM ap_comment WHERE object_id = '${objectId}'`) === '0', 10_000, 'the deleted note');
  assert.equal(count('ap_comment'), 1);
  await peer.send(blogActor, new peer.Delete({ id: peer.nextId(), actor: peer.actorId, object: peer.actorId }));
  await eventually(() => count('ap_comment') === 0, 10_000, 'the comments of the deleted actor');

  const metrics = await (await fetch(`http://127.0.0.1:${metricsPort}/metrics`)).text();
  const sent = Number(metrics.match(/^blog_fediverse_deliveries_total\{outcome="sent"\} (\d+)/m)?.[1]);
  assert.ok(sent >= 4, `deliveries counted as sent: ${sent}`);
  assert.match(metrics, /^blog_fediverse_deliveries_total\{outcome="failed"\} [1-9]/m);
  assert.match(metrics, /^blog_fediverse_deliveries_pending \d+/m);
});

test('without ACTIVITYPUB_ALLOW_PRIVATE a key on a loopback address is never fetched: 401', { skip }, async () => {
  const closedDb = createDatabase('_public');
  const port = await freePort();
  const closed = await startServer({
    logPath: path.join(artifactsDir, 'server-public-only.log'),
    config: {
      APP_PORT: String(port), DB_HOST: process.env.BLOG_DB_HOST, DB_PORT: process.env.BLOG_DB_PORT,
      DB_NAME: closedDb.name, DB_USER: process.env.BLOG_DB_USER, DB_PASSWORD: process.env.BLOG_DB_PASSWORD || '',
      ADMIN_USER: 'admin', ADMIN_PASSWORD: password, ADMIN_EMAIL: '', SMTP_HOST: '', SMTP_PORT: '',
      SMTP_USER: '', SMTP_PASSWORD: '', STATIC_VERSION: 'fedi', GA_ENABLED: 'false',
      SITE_URL: `http://127.0.0.1:${port}`, ACTIVITYPUB: 'on',
    },
  });
  try {
    const actor = await peer.ctx.lookupObject(`${closed.url}/ap/actor`);
    await assert.rejects(peer.send(actor, new Follow({ id: peer.nextId(), actor: peer.actorId, object: actor.id })), /401/);
    assert.equal(Number(closedDb.query('SELECT COUNT(*) FROM ap_follower')), 0);
  } finally {
    await closed.stop();
    closedDb.drop();
  }
});
