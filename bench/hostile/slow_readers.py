#!/usr/bin/python3
"""Opens COUNT connections to 127.0.0.1:PORT, each with a 4 KiB receive buffer, that ask for
/media/<id>-x.png with the ids FIRST, FIRST+1, ... FIRST+IDS-1 in turn and then read no more than
the answer's status line. Holds them for HOLD seconds, closes them all, and prints the answers
by status and the resident size of the server's process PID (MiB) before, at its highest while
they were held, and a few seconds after they were closed."""
import socket
import sys
import time


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def status_of(sock):
    head = b""
    while b"\r\n" not in head and len(head) < 64:
        piece = sock.recv(64 - len(head))
        if not piece:
            return "closed"
        head += piece
    return head.split(b" ", 2)[1].decode()


def main():
    port, pid, count, first, ids, hold = (int(a) for a in sys.argv[1:7])
    before = rss_mib(pid)
    held, statuses = [], {}
    for i in range(count):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.settimeout(10)
        try:
            sock.connect(("127.0.0.1", port))
            path = f"/media/{first + i % ids}-x.png"
            sock.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
        except OSError as e:
            statuses[type(e).__name__] = statuses.get(type(e).__name__, 0) + 1
            sock.close()
            continue
        held.append(sock)
    for sock in held:
        try:
            status = status_of(sock)
        except OSError as e:
            status = type(e).__name__
        statuses[status] = statuses.get(status, 0) + 1
    peak = rss_mib(pid)
    end = time.monotonic() + hold
    while time.monotonic() < end:
        peak = max(peak, rss_mib(pid))
        time.sleep(0.2)
    for sock in held:
        sock.close()
    time.sleep(3)
    answers = " ".join(f"{k}:{v}" for k, v in sorted(statuses.items()))
    print(f"answers {answers}; RSS MiB before {before:.0f}, held {peak:.0f}, "
          f"3 s after closing {rss_mib(pid):.0f}")


main()
