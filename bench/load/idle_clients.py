#!/usr/bin/python3
"""Opens COUNT keep-alive connections to 127.0.0.1:PORT, sends one request on each and reads its
response, then holds every connection open and idle until it is killed. Prints "ready N" once
all N connections have had their response."""
import signal
import socket
import sys

REQUEST = b"GET /robots.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"


def read_response(sock):
    data = b""
    for _ in range(1000):
        head, sep, rest = data.partition(b"\r\n\r\n")
        if sep:
            length = 0
            for line in head.split(b"\r\n")[1:]:
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length":
                    length = int(value)
            if len(rest) >= length:
                return head.split(b" ", 2)[1]
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError("closed before the whole response")
        data += chunk
    raise ConnectionError("response too long")


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    held = []
    for i in range(count):
        sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        sock.sendall(REQUEST)
        status = read_response(sock)
        if status != b"200":
            sys.exit(f"connection {i}: status {status.decode()}")
        held.append(sock)
    print(f"ready {len(held)}", flush=True)
    signal.pause()


main()
