// The pieces the browser test stands on: a database of its own on the test MariaDB, the built
// server started from a deployed-like tree, and Chromium.
import { randomBytes } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import * as site from '../support/blog_server.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
export const artifactsDir = path.join(here, 'artifacts');
export const { sourceDir, binaryDir, missingDatabase, freePort } = site;

// A fresh database of the test's own; drop() removes it.
export const createDatabase = () => site.createDatabase(`browser_${process.pid}`);

// The built server on a deployed-like tree (see blog_server.mjs); output goes to `logPath`.
export const startServer = ({ config, logPath }) =>
  site.startServer({ config, logPath, treeName: 'browser-app', stopWaitMs: 5_000 });

export function serverConfig({ port, database, adminPassword }) {
  return {
    APP_PORT: String(port),
    DB_HOST: process.env.BLOG_DB_HOST,
    DB_PORT: process.env.BLOG_DB_PORT,
    DB_NAME: database,
    DB_USER: process.env.BLOG_DB_USER,
    DB_PASSWORD: process.env.BLOG_DB_PASSWORD || '',
    ADMIN_USER: 'admin',
    ADMIN_PASSWORD: adminPassword,
    ADMIN_EMAIL: '',
    SMTP_HOST: '',
    SMTP_PORT: '',
    SMTP_USER: '',
    SMTP_PASSWORD: '',
    STATIC_VERSION: 'browser',
    GA_ENABLED: 'false',
    COMPRESSION: 'br,gzip',
    STATIC_CACHE: 'on',
  };
}

export const randomPassword = () => randomBytes(12).toString('hex');

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir || '.', name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this directory
    }
  }
  return '';
}

export async function launchChromium() {
  const executablePath = process.env.BLOG_CHROMIUM || findOnPath('chromium');
  if (!executablePath) throw new Error('no chromium on PATH; install it or set BLOG_CHROMIUM');
  // Chromium refuses to start its sandbox as root; anyone else keeps it.
  const asRoot = process.getuid?.() === 0;
  return chromium.launch({
    executablePath,
    chromiumSandbox: !asRoot,
    timeout: 60_000,
    args: [
      ...(asRoot ? ['--no-sandbox'] : []),
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}
