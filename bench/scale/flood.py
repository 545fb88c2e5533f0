#!/usr/bin/python3
"""Letter-case flood: asks 127.0.0.1:PORT for KEYS article pages, each under a page-data cache
key of its own: an article of the comma-separated SLUGS with the letters of its slug in a
letter case no other request uses (the binary digits of the request's number). The database
finds the article whatever the case, so every request builds and stores a page. WORKERS
processes (16) share the numbers, each over one keep-alive connection. Prints
"requests N seconds S statuses CODE:COUNT,...". """
import collections
import concurrent.futures
import http.client
import sys
import time


def cased(slug, pattern):
    letters = []
    for ch in slug:
        if ch.isalpha():
            if pattern % 2:
                ch = ch.upper()
            pattern //= 2
        letters.append(ch)
    return "".join(letters)


def worker(port, slugs, first, keys, step):
    statuses = collections.Counter()
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    for n in range(first, keys, step):
        path = "/article/" + cased(slugs[n % len(slugs)], n // len(slugs) + 1)
        conn.request("GET", path)
        response = conn.getresponse()
        response.read()
        statuses[response.status] += 1
    conn.close()
    return statuses


def main():
    port, keys, slugs = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3].split(",")
    workers = int(sys.argv[4]) if len(sys.argv) > 4 else 16
    if 2 ** min(sum(c.isalpha() for c in s) for s in slugs) * len(slugs) < keys:
        sys.exit("flood: the slugs have too few letters for that many keys")
    begin = time.monotonic()
    statuses = collections.Counter()
    with concurrent.futures.ProcessPoolExecutor(workers) as pool:
        for done in [pool.submit(worker, port, slugs, i, keys, workers) for i in range(workers)]:
            statuses.update(done.result())
    seconds = time.monotonic() - begin
    print(f"requests {sum(statuses.values())} seconds {seconds:.1f} statuses "
          + ",".join(f"{code}:{count}" for code, count in sorted(statuses.items())))


main()
