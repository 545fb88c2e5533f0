// What the fediverse test stands on: a database of its own on the test MariaDB, free ports and
// the built server started from a deployed-like tree.
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import * as site from '../support/blog_server.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
export const artifactsDir = path.join(here, 'artifacts');
export const { sourceDir, binaryDir, missingDatabase, freePort } = site;

// A fresh database of the test's own, its name ending in `suffix` for a second one; drop()
// removes it.
export const createDatabase = (suffix = '') => site.createDatabase(`fediverse_${process.pid}${suffix}`);

// The built server on a deployed-like tree (see blog_server.mjs); output goes to `logPath`.
export const startServer = ({ config, logPath }) =>
  site.startServer({ config, logPath, treeName: 'fediverse-app' });

// Polls `probe` until it returns a truthy value, for at most `ms`.
export async function eventually(probe, ms, what) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
