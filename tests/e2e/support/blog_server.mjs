// What the end-to-end tests written for Node stand on: a database of their own on the test
// MariaDB, free ports, and the built server started from a deployed-like tree.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const here = path.dirname(new URL(import.meta.url).pathname);
export const sourceDir = process.env.BLOG_SOURCE_DIR || path.resolve(here, '../../..');
export const binaryDir = process.env.BLOG_BINARY_DIR || path.join(sourceDir, 'build');

// Why the test cannot run here, or '' when it can.
export function missingDatabase() {
  for (const name of ['BLOG_DB_HOST', 'BLOG_DB_PORT', 'BLOG_DB_USER', 'BLOG_DB_SOCKET']) {
    if (!process.env[name]) return `${name} is unset: run through "make test" or start scripts/mariadb`;
  }
  return '';
}

function rootClient(args, input) {
  return execFileSync(
    'mariadb',
    ['--no-defaults', `--socket=${process.env.BLOG_DB_SOCKET}`, '-uroot', '--batch', ...args],
    { input, encoding: 'utf8', timeout: 30_000 },
  );
}

const sqlText = (text) => `'${String(text).replaceAll('\\', '\\\\').replaceAll("'", "''")}'`;

// A fresh database `name` holding db/schema.sql that BLOG_DB_USER may use; drop() removes it.
export function createDatabase(name) {
  rootClient(['-e', `DROP DATABASE IF EXISTS ${name}; CREATE DATABASE ${name} CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci`]);
  rootClient([name], fs.readFileSync(path.join(sourceDir, 'db/schema.sql'), 'utf8'));
  const user = process.env.BLOG_DB_USER;
  const hosts = rootClient(['-N', '-e', `SELECT Host FROM mysql.user WHERE User = ${sqlText(user)}`])
    .split('\n')
    .filter(Boolean);
  if (hosts.length === 0) throw new Error(`the test MariaDB has no user ${user}`);
  for (const host of hosts) {
    rootClient(['-e', `GRANT ALL PRIVILEGES ON ${name}.* TO ${sqlText(user)}@${sqlText(host)}`]);
  }
  return {
    name,
    query: (sql) => rootClient(['-N', name, '-e', sql]).trim(),
    drop: () => rootClient(['-e', `DROP DATABASE IF EXISTS ${name}`]),
  };
}

function listensOnce(port) {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.once('error', () => resolve(false));
    probe.listen(port, '127.0.0.1', () => probe.close(() => resolve(true)));
  });
}

// A free port below the kernel's ephemeral range: inside it, a port that nothing listens on may
// be the local end of an outgoing connection by the time the server binds it.
export async function freePort() {
  const [ephemeral] = fs.readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/).map(Number);
  const span = ephemeral > 21_000 ? ephemeral - 20_000 : 10_000;
  for (let attempt = 0; attempt < 200; attempt++) {
    const port = 20_000 + Math.floor(Math.random() * span);
    if (await listensOnce(port)) return port;
  }
  throw new Error('no free port found');
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => socket.end(() => resolve(true)));
    socket.once('error', () => resolve(false));
  });
}

// The built server, run as deployed: cwd is T/cmd/app of a tree T (named after `treeName`)
// whose internal/templates, web and db (the migrations the server applies at start-up) point
// into the repository and whose config/.env holds `config`. Output goes to `logPath`. stop()
// asks it to end, and ends it after `stopWaitMs` if it has not.
export async function startServer({ config, logPath, treeName = 'app', stopWaitMs = 15_000 }) {
  const binary = path.join(binaryDir, 'bin', 'app');
  if (!fs.existsSync(binary)) throw new Error(`${binary} is not built`);
  const base = process.env.BLOG_TEST_WORK || os.tmpdir();
  const tree = fs.mkdtempSync(path.join(base, `${treeName}.`));
  fs.mkdirSync(path.join(tree, 'internal'));
  fs.mkdirSync(path.join(tree, 'config'));
  fs.mkdirSync(path.join(tree, 'cmd', 'app'), { recursive: true });
  fs.symlinkSync(path.join(sourceDir, 'internal', 'templates'), path.join(tree, 'internal', 'templates'));
  fs.symlinkSync(path.join(sourceDir, 'web'), path.join(tree, 'web'));
  fs.symlinkSync(path.join(sourceDir, 'db'), path.join(tree, 'db'));
  fs.symlinkSync(binary, path.join(tree, 'cmd', 'app', 'app'));
  const lines = Object.entries(config).map(([key, value]) => `${key}=${value}\n`);
  fs.writeFileSync(path.join(tree, 'config', '.env'), lines.join(''), { mode: 0o600 });

  const log = fs.openSync(logPath, 'w');
  const child = spawn('./app', ['-config', '../../config/.env'], {
    cwd: path.join(tree, 'cmd', 'app'),
    stdio: ['ignore', log, log],
  });
  fs.closeSync(log);
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve(code ?? signal)));
  // A test runner that dies on an uncaught error must not leave the server behind.
  const killOnExit = () => child.exitCode === null && child.signalCode === null && child.kill('SIGKILL');
  process.once('exit', killOnExit);

  const server = {
    url: `http://127.0.0.1:${config.APP_PORT}`,
    pid: child.pid,
    async stop() {
      process.removeListener('exit', killOnExit);
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        const ended = await Promise.race([exited, sleep(stopWaitMs).then(() => false)]);
        if (ended === false) {
          child.kill('SIGKILL');
          await exited;
        }
      }
      fs.rmSync(tree, { recursive: true, force: true });
    },
  };

  const deadline = Date.now() + 30_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null || child.signalCode !== null) break;
    if (await accepts(Number(config.APP_PORT))) return server;
    await sleep(50);
  }
  await server.stop();
  throw new Error(`the server did not start listening; see ${logPath}`);
}
