#!/usr/bin/env python3
"""The failure drill of the local cluster (scripts/cluster).

Under a read load through the HTTP balancer, with tag saves going through it as well, it
SIGKILLs the database balancer's primary node and then one blog instance, starts both again,
takes the primary out of its cluster for a while (a node that runs but is not synced), and
finally measures how soon an edit made through one instance shows on the other two.

It fails when a read through the balancer failed or a save answered with a redirect is missing
from a node afterwards. Timings (failover windows, staleness) are printed as GOAL lines and
never fail the run. Exit status 77: Galera cannot start on this machine (the test is skipped).

With --throughput SECONDS it first compares, under wrk, the read throughput of one cached
article through the balancer (three instances) with one instance asked directly, and says how
the CPU time of the run was shared (bench/cluster/run).

    drill.py --binary PATH [--work DIR] [--samples N] [--throughput SECONDS]
"""

import argparse
import base64
import http.client
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CLUSTER = os.path.join(SOURCE, "scripts", "cluster")
GALERA = "/usr/lib/galera/libgalera_smm.so"
SKIPPED = 77
SYNC_MS = 250  # scripts/cluster's CACHE_SYNC_MS
LOAD_LIMIT_S = 240  # the load stops by itself even if the drill hangs


class DrillError(Exception):
    pass


def log(text):
    print(f"[{time.strftime('%H:%M:%S')}] {text}", flush=True)


def now():
    return time.monotonic()


class Cluster:
    """One scripts/cluster folder: commands, its recorded ports, SQL on its nodes."""

    def __init__(self, folder, binary):
        self.folder = folder
        self.env = dict(os.environ, BLOG_CLUSTER_BINARY=binary)

    def run(self, *args, limit=300):
        started = now()
        done = subprocess.run([CLUSTER, *args, self.folder], env=self.env, capture_output=True,
                              text=True, timeout=limit)
        if done.returncode != 0:
            raise DrillError(f"scripts/cluster {' '.join(args)} failed:\n{done.stdout}{done.stderr}")
        return now() - started

    def load(self):
        state = {}
        with open(os.path.join(self.folder, "state"), encoding="utf-8") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition(" ")
                state[key] = value
        self.web_port = int(state["web_port"])
        self.db_proxy_port = int(state["db_proxy_port"])
        self.app_ports = {n: int(state[f"app_port[{n}]"]) for n in (1, 2, 3)}
        with open(os.path.join(self.folder, "admin-password"), encoding="utf-8") as f:
            self.admin_password = f.read().strip()
        with open(os.path.join(self.folder, "db-password"), encoding="utf-8") as f:
            self.db_password = f.read().strip()

    def node_sql(self, node, sql, limit=20):
        sock = os.path.join(self.folder, f"node{node}", "mysqld.sock")
        done = subprocess.run(["mariadb", "--no-defaults", f"--socket={sock}", "-uroot", "-N", "-B",
                               "blog", "-e", sql], capture_output=True, text=True, timeout=limit)
        if done.returncode != 0:
            raise DrillError(f"node{node}: {sql}: {done.stderr.strip()}")
        return done.stdout

    def serving_node(self):
        """The node that the database balancer hands a new connection to, or None."""
        done = subprocess.run(["mariadb", "--no-defaults", "-h127.0.0.1", f"-P{self.db_proxy_port}",
                               "-ublog", "--connect-timeout=2", "-N", "-B", "blog", "-e",
                               "SELECT @@wsrep_node_name"],
                              env=dict(os.environ, MYSQL_PWD=self.db_password),
                              capture_output=True, text=True, timeout=10)
        return done.stdout.strip() if done.returncode == 0 else None

    def wait_serving(self, node, limit_s=60):
        deadline = now() + limit_s
        while now() < deadline:
            if self.serving_node() == node:
                return
            time.sleep(0.2)
        raise DrillError(f"the database balancer did not move to {node} within {limit_s} s "
                         f"(it hands out {self.serving_node()}; see {self.folder}/db-proxy.log)")


class Client:
    """Keep-alive HTTP to one port on 127.0.0.1; a broken connection is opened again."""

    def __init__(self, port, auth=None, limit_s=15):
        self.port, self.limit_s = port, limit_s
        self.headers = {}
        if auth:
            self.headers["Authorization"] = "Basic " + base64.b64encode(auth.encode()).decode()
        self.conn = None

    def request(self, method, path, form=None):
        headers = dict(self.headers)
        body = None
        if form is not None:
            body = urllib.parse.urlencode(form)
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        if self.conn is None:
            self.conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=self.limit_s)
        try:
            self.conn.request(method, path, body=body, headers=headers)
            response = self.conn.getresponse()
            data = response.read()
            if response.getheader("Connection", "").lower() == "close":
                self.close()
            return response.status, data.decode("utf-8", "replace")
        except Exception:
            self.close()
            raise

    def close(self):
        if self.conn is not None:
            self.conn.close()
            self.conn = None


class Load:
    """Readers of public pages and one administrator adding tags, all through the balancer."""

    READ_PATHS = ["/", "/article/drill-1", "/article/drill-2", "/tag/drill"]

    def __init__(self, cluster, readers=3, read_pause_s=0.005, save_pause_s=0.1):
        self.cluster = cluster
        self.stop = threading.Event()
        self.lock = threading.Lock()
        self.reads = 0
        self.failed_reads = []  # (time, path, what)
        self.saves = []  # (start, end, name, acknowledged, what)
        self.threads = [threading.Thread(target=self.read, args=(i, read_pause_s), daemon=True)
                        for i in range(readers)]
        self.threads.append(threading.Thread(target=self.save, args=(save_pause_s,), daemon=True))

    def start(self):
        self.began = now()
        for t in self.threads:
            t.start()

    def finish(self):
        self.stop.set()
        for t in self.threads:
            t.join(timeout=60)
        if any(t.is_alive() for t in self.threads):
            raise DrillError("the load did not stop within 60 s")

    def running(self):
        return not self.stop.is_set() and now() - self.began < LOAD_LIMIT_S

    def read(self, index, pause_s):
        client = Client(self.cluster.web_port)
        i = index
        while self.running():
            path = self.READ_PATHS[i % len(self.READ_PATHS)]
            i += 1
            try:
                status, body = client.request("GET", path)
                what = None if status == 200 and "</html>" in body else f"status {status}"
            except Exception as e:  # a failed read is counted, never raised
                what = f"{type(e).__name__}: {e}"
            with self.lock:
                self.reads += 1
                if what:
                    self.failed_reads.append((now(), path, what))
            time.sleep(pause_s)
        client.close()

    def save(self, pause_s):
        client = Client(self.cluster.web_port, auth="admin:" + self.cluster.admin_password)
        i = 0
        while self.running():
            i += 1
            name = f"drill-save-{i}"
            started = now()
            try:
                status, _ = client.request("POST", "/admin/tag/add", {"tag": name, "url": name})
                what = None if status == 302 else f"status {status}"
            except Exception as e:
                what = f"{type(e).__name__}: {e}"
            with self.lock:
                self.saves.append((started, now(), name, what is None, what))
            time.sleep(pause_s)
        client.close()

    def first_save_after(self, moment, limit_s=60):
        """Waits for an acknowledged save that began after moment."""
        deadline = now() + limit_s
        while now() < deadline:
            with self.lock:
                if any(s[0] > moment and s[3] for s in self.saves):
                    return
            time.sleep(0.1)
        raise DrillError(f"no save was acknowledged within {limit_s} s")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(p / 100 * len(ordered)) - 1)]


def goal(text, met):
    print(f"GOAL {text}: {'met' if met else 'not met'}", flush=True)


def seed(cluster):
    cluster.node_sql(1, """
        INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES
          (1, 'drill-1', '2026-01-02 00:00:00', 'Первая статья учений', '<p>один</p>', 1),
          (2, 'drill-2', '2026-01-03 00:00:00', 'Вторая статья учений', '<p>два</p>', 1);
        INSERT INTO tag (id, url, tag) VALUES (1, 'drill', 'Учения');
        INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1), (2, 1);""")
    for path in Load.READ_PATHS:
        status, _ = Client(cluster.web_port).request("GET", path)
        if status != 200:
            raise DrillError(f"GET {path} through the balancer answered {status} before the drill")


def staleness(cluster, samples):
    """Milliseconds from an edit's redirect on one instance until both others show it."""
    admin = {n: Client(cluster.app_ports[n], auth="admin:" + cluster.admin_password) for n in (1, 2, 3)}
    readers = {n: Client(cluster.app_ports[n], limit_s=5) for n in (1, 2, 3)}
    figures, missed = [], 0
    for k in range(samples):
        through = k % 3 + 1
        others = [n for n in (1, 2, 3) if n != through]
        title = f"Правка {k} через app{through}"
        for n in others:  # each other instance has the old page in its cache
            readers[n].request("GET", "/article/drill-1")
        status, _ = admin[through].request("POST", "/admin/article/edit/1", {
            "title": title, "url": "drill-1", "text": "<p>один</p>", "publish_time": "2026-01-02",
            "is_active": "on", "image": "/img/cover.svg", "tag": "1", "action": "save"})
        if status != 302:
            raise DrillError(f"the edit through app{through} answered {status}")
        saved = now()
        waiting = set(others)
        deadline = saved + 5
        while waiting and now() < deadline:
            for n in list(waiting):
                if title in readers[n].request("GET", "/article/drill-1")[1]:
                    waiting.discard(n)
            if waiting:
                time.sleep(0.005)
        if waiting:
            missed += 1
        else:
            figures.append((now() - saved) * 1000)
    return figures, missed


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="ascii") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wrk(port, seconds, pids):
    """Requests/s of wrk on the cached article page, and the CPU seconds each pid spent."""
    before = {name: cpu_seconds(pid) for name, pid in pids.items()}
    children = os.times()
    done = subprocess.run(["wrk", "-t4", "-c64", f"-d{seconds}s", f"http://127.0.0.1:{port}/article/drill-1"],
                          capture_output=True, text=True, timeout=seconds + 30)
    spent = {name: cpu_seconds(pid) - before[name] for name, pid in pids.items()}
    after = os.times()
    spent["wrk"] = (after.children_user - children.children_user) + (after.children_system - children.children_system)
    found = re.search(r"^Requests/sec:\s+([0-9.]+)", done.stdout, re.M)
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)|Socket errors: .*", done.stdout)
    if done.returncode != 0 or not found or errors:
        raise DrillError(f"wrk on port {port} failed:\n{done.stdout}{done.stderr}")
    return float(found.group(1)), spent


def throughput(cluster, seconds):
    if not shutil.which("wrk"):
        print("GOAL read throughput, three instances through the balancer against one: not measured: wrk is missing")
        return
    pids = {}
    with open(os.path.join(cluster.folder, "pids"), encoding="ascii") as f:
        for line in f:
            name, pid = line.split()
            if name.startswith("app") or name == "web-proxy":
                pids[name] = int(pid)
    for n in (1, 2, 3):
        Client(cluster.app_ports[n]).request("GET", "/article/drill-1")
    one, one_cpu = wrk(cluster.app_ports[1], seconds, pids)
    three, three_cpu = wrk(cluster.web_port, seconds, pids)
    cores = os.cpu_count()

    def share(cpu, names):
        return sum(cpu[n] for n in names) / seconds

    apps = ["app1", "app2", "app3"]
    print(f"one instance directly: {one:.0f} requests/s; wrk {share(one_cpu, ['wrk']):.1f} cores, "
          f"app1 {share(one_cpu, ['app1']):.1f}")
    print(f"three through the balancer: {three:.0f} requests/s; wrk {share(three_cpu, ['wrk']):.1f} cores, "
          f"balancer {share(three_cpu, ['web-proxy']):.1f}, instances {share(three_cpu, apps):.1f} "
          f"(of {cores} cores)")
    print(f"GOAL read throughput, cached article, three instances through the balancer: {three:.0f} "
          f"requests/s, {three / one:.2f}x one instance asked directly ({one:.0f} requests/s), "
          f"wrk -t4 -c64 -d{seconds}s on {cores} cores (goal: a figure for the note): measured")


def window(load, begin, end):
    """The saves that began in [begin, end): failed ones, the span they cover, the slowest."""
    phase = [s for s in load.saves if begin <= s[0] < end]
    failed = [s for s in phase if not s[3]]
    span = (max(s[1] for s in failed) - begin) * 1000 if failed else 0.0
    slowest = max(((s[1] - s[0]) * 1000 for s in phase), default=0.0)
    return failed, span, slowest, len(phase)


def drill(cluster, samples):
    load = Load(cluster)
    load.start()
    try:
        return exercise(cluster, load, samples)
    finally:
        load.stop.set()


def exercise(cluster, load, samples):
    marks = {}
    time.sleep(3)
    if cluster.serving_node() != "node1":
        raise DrillError(f"the database balancer hands out {cluster.serving_node()}, not node1")

    log("SIGKILL node1, the database balancer's primary")
    marks["node killed"] = now()
    cluster.run("kill", "node1", limit=30)
    cluster.wait_serving("node2")
    load.first_save_after(marks["node killed"] + 0.5)
    time.sleep(3)

    log("SIGKILL app2")
    marks["instance killed"] = now()
    cluster.run("kill", "app2", limit=30)
    time.sleep(4)

    log("starting node1 again (it rejoins by state transfer)")
    marks["node restarted"] = now()
    rejoin_s = cluster.run("start", "node1", limit=180)
    log(f"node1 synced after {rejoin_s:.1f} s; starting app2 again")
    cluster.run("start", "app2", limit=60)
    cluster.wait_serving("node1")
    time.sleep(2)

    log("node1 leaves its cluster while it keeps running (not synced, not primary)")
    marks["node isolated"] = now()
    cluster.node_sql(1, "SET GLOBAL wsrep_provider_options = 'gmcast.isolate=1'")
    cluster.wait_serving("node2", limit_s=30)
    out_s = now() - marks["node isolated"]
    load.first_save_after(now())
    cluster.node_sql(1, "SET GLOBAL wsrep_provider_options = 'gmcast.isolate=0'")
    cluster.wait_serving("node1", limit_s=90)
    marks["steady"] = now()
    time.sleep(2)
    load.finish()
    marks["end"] = now()

    acknowledged = {s[2] for s in load.saves if s[3]}
    lost = {}
    for node in (1, 2, 3):
        stored = set(cluster.node_sql(node, "SELECT tag FROM tag WHERE tag LIKE 'drill-save-%'").split())
        lost[node] = sorted(acknowledged - stored)

    log(f"staleness: {samples} edits, each through one instance, watched on the other two")
    figures, missed = staleness(cluster, samples)

    phases = list(marks.items())
    print(f"reads through the balancer: {load.reads}, failed: {len(load.failed_reads)}")
    for moment, path, what in load.failed_reads[:20]:
        print(f"  failed read at +{moment - load.began:.2f} s: GET {path}: {what}")
    print(f"saves through the balancer: {len(load.saves)}, acknowledged: {len(acknowledged)}")
    for (name, begin), (_, end) in zip(phases, phases[1:]):
        failed, span, slowest, count = window(load, begin, end)
        print(f"  {name}: {count} saves, {len(failed)} failed, failures span {span:.0f} ms "
              f"from the event, slowest save {slowest:.0f} ms")
        for s in failed[:5]:
            print(f"    failed save at +{s[0] - begin:.2f} s: {s[4]}")
    print(f"node1 rejoined in {rejoin_s:.1f} s; left service {out_s:.1f} s after it was isolated")
    before = [s for s in load.saves if s[0] < marks["node killed"] and not s[3]]
    after = [s for s in load.saves if s[0] >= marks["steady"] and not s[3]]
    print(f"failed saves outside the events: {len(before) + len(after)}")

    node_failed, node_span, node_slowest, _ = window(load, marks["node killed"], marks["instance killed"])
    failover_ms = max(node_span, node_slowest)
    goal(f"write failover window, primary Galera node SIGKILLed: {failover_ms:.0f} ms, "
         f"{len(node_failed)} saves failed (goal < 10 s)", failover_ms < 10000)
    total_lost = len(set().union(*lost.values()))
    goal(f"lost acknowledged writes: {total_lost} of {len(acknowledged)} (goal 0)", total_lost == 0)
    goal(f"failed reads through the balancer during the drill: {len(load.failed_reads)} of "
         f"{load.reads} (goal 0)", not load.failed_reads)
    if figures:
        p99 = percentile(figures, 99)
        goal(f"staleness p99 across instances: {p99:.0f} ms over {len(figures)} edits, median "
             f"{percentile(figures, 50):.0f} ms, {missed} not shown within 5 s "
             f"(goal <= {2 * SYNC_MS} ms with CACHE_SYNC_MS={SYNC_MS})",
             p99 <= 2 * SYNC_MS and not missed)
    else:
        print("GOAL staleness p99 across instances: not measured: no edit showed within 5 s")

    problems = []
    if load.failed_reads:
        problems.append(f"{len(load.failed_reads)} reads through the balancer failed")
    for node, names in lost.items():
        if names:
            problems.append(f"node{node} lacks {len(names)} acknowledged saves: {', '.join(names[:10])}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--work", default=os.environ.get("BLOG_TEST_WORK") or tempfile.gettempdir())
    parser.add_argument("--samples", type=int, default=40)
    parser.add_argument("--throughput", type=int, default=0, metavar="SECONDS")
    args = parser.parse_args()

    if not os.path.exists(GALERA):
        print(f"SKIP: {GALERA} is missing (scripts/install-deps cluster installs galera-4)")
        return SKIPPED
    work = tempfile.mkdtemp(prefix="cluster-drill.", dir=args.work)
    cluster = Cluster(os.path.join(work, "cluster"), args.binary)
    started = now()
    try:
        log("scripts/cluster up")
        try:
            cluster.run("up", limit=400)
        except DrillError as e:
            if "node1 did not join" in str(e):
                print(f"SKIP: Galera cannot start here: the first node did not form a cluster\n{e}")
                return SKIPPED
            raise
        cluster.load()
        log(f"cluster up in {now() - started:.0f} s")
        seed(cluster)
        if args.throughput:
            throughput(cluster, args.throughput)
        problems = drill(cluster, args.samples)
    except (DrillError, OSError, subprocess.SubprocessError, http.client.HTTPException) as e:
        problems = [f"{type(e).__name__}: {e}" if not isinstance(e, DrillError) else str(e)]
    finally:
        try:
            cluster.run("down", limit=300)
        except DrillError as e:
            print(e)
        log(f"drill done in {now() - started:.0f} s")
    if problems:
        for p in problems:
            print(f"FAIL: {p}")
        print(f"logs kept in {work}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("cluster drill: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
