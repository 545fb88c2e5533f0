#!/usr/bin/python3
"""Sends administration writes at a fixed rate over one keep-alive connection until its time is up,
and prints how many it sent, how many were answered 302 and the slowest answer:
    paced_writes.py PORT AUTH RATE SECONDS PATH BODY
BODY may hold {n}, replaced by the write's number, so that every save changes something."""
import http.client
import sys
import time

port, auth, rate, seconds, path, body = sys.argv[1:7]
rate, seconds = float(rate), float(seconds)
headers = {"Authorization": auth, "Content-Type": "application/x-www-form-urlencoded"}
conn = http.client.HTTPConnection("127.0.0.1", int(port), timeout=30)
start = time.monotonic()
sent = redirected = 0
slowest = 0.0
while True:
    due = start + sent / rate
    now = time.monotonic()
    if due - start >= seconds:
        break
    if due > now:
        time.sleep(due - now)
    began = time.monotonic()
    conn.request("POST", path, body.replace("{n}", str(sent)), headers)
    response = conn.getresponse()
    response.read()
    slowest = max(slowest, time.monotonic() - began)
    sent += 1
    redirected += response.status == 302
print(f"writes {sent} redirected {redirected} slowest_ms {slowest * 1000:.1f}")
