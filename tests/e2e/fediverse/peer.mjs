// A fediverse server of its own on loopback, built with Fedify: one actor ("peer") with an RSA
// key, an inbox whose listeners Fedify calls only for activities whose signatures it verified,
// and switches that make the inbox answer as a server that is down or gone.
import { generateKeyPairSync, webcrypto } from 'node:crypto';
import http from 'node:http';
import {
  Accept, Announce, Create, Delete, Endpoints, Follow, Like, MemoryKvStore, Note, Person, Undo,
  Update, createFederation,
} from '@fedify/fedify';

async function rsaKeys() {
  const { publicKey, privateKey } = generateKeyPairSync('rsa', { modulusLength: 2048 });
  const algorithm = { name: 'RSASSA-PKCS1-v1_5', hash: 'SHA-256' };
  return {
    publicPem: publicKey.export({ type: 'spki', format: 'pem' }),
    privatePem: privateKey.export({ type: 'pkcs8', format: 'pem' }),
    publicKey: await webcrypto.subtle.importKey('spki', publicKey.export({ type: 'spki', format: 'der' }), algorithm, true, ['verify']),
    privateKey: await webcrypto.subtle.importKey('pkcs8', privateKey.export({ type: 'pkcs8', format: 'der' }), algorithm, true, ['sign']),
  };
}

export async function startPeer(port) {
  const base = `http://127.0.0.1:${port}`;
  const keys = await rsaKeys();
  const received = [];  // { type, activity (Fedify object), json }
  const state = { inbox: 'up' };  // 'up', 'down' (503) or 'gone' (410)
  const federation = createFederation({ kv: new MemoryKvStore(), allowPrivateAddress: true });

  federation
    .setActorDispatcher('/users/{identifier}', async (ctx, identifier) => {
      if (identifier !== 'peer') return null;
      const [pair] = await ctx.getActorKeyPairs(identifier);
      return new Person({
        id: ctx.getActorUri(identifier),
        preferredUsername: identifier,
        name: 'Пир Федиверсов',
        url: new URL(`${base}/@peer`),
        inbox: ctx.getInboxUri(identifier),
        endpoints: new Endpoints({ sharedInbox: ctx.getInboxUri() }),
        publicKey: pair.cryptographicKey,
      });
    })
    .setKeyPairsDispatcher(async () => [{ publicKey: keys.publicKey, privateKey: keys.privateKey }]);

  const keep = (type) => async (ctx, activity) => {
    received.push({ type, activity, json: await activity.toJsonLd() });
  };
  federation
    .setInboxListeners('/users/{identifier}/inbox', '/inbox')
    .on(Accept, keep('Accept'))
    .on(Create, keep('Create'))
    .on(Update, keep('Update'))
    .on(Delete, keep('Delete'));

  const server = http.createServer(async (req, res) => {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const body = Buffer.concat(chunks);
    if (req.url.includes('inbox') && state.inbox !== 'up') {
      res.writeHead(state.inbox === 'gone' ? 410 : 503).end();
      return;
    }
    const request = new Request(new URL(req.url, base), {
      method: req.method,
      headers: Object.entries(req.headers).flatMap(([k, v]) => (Array.isArray(v) ? v.map((x) => [k, x]) : [[k, v]])),
      body: req.method === 'GET' || req.method === 'HEAD' ? undefined : body,
    });
    const response = await federation.fetch(request, { contextData: undefined });
    res.writeHead(response.status, Object.fromEntries(response.headers));
    res.end(Buffer.from(await response.arrayBuffer()));
  });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));

  const ctx = federation.createContext(new URL(base), undefined);
  const actorId = ctx.getActorUri('peer');
  let sequence = 0;
  const nextId = () => new URL(`${base}/activities/${++sequence}`);
  return {
    base,
    actorId,
    keys,
    received,
    state,
    ctx,
    // Sends an activity from the peer's actor through Fedify, signed by it.
    send: (recipient, activity) => ctx.sendActivity({ identifier: 'peer' }, recipient, activity),
    follow: (blogActor) =>
      ctx.sendActivity({ identifier: 'peer' }, blogActor, new Follow({ id: nextId(), actor: actorId, object: blogActor.id })),
    unfollow: (blogActor, follow) =>
      ctx.sendActivity({ identifier: 'peer' }, blogActor, new Undo({ id: nextId(), actor: actorId, object: follow })),
    reply: (blogActor, inReplyTo, content) => {
      const note = new Note({ id: nextId(), attribution: actorId, replyTarget: new URL(inReplyTo), content });
      return ctx.sendActivity({ identifier: 'peer' }, blogActor, new Create({ id: nextId(), actor: actorId, object: note }));
    },
    nextId,
    Follow, Like, Announce, Note, Update, Delete,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
