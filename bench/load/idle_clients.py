#!/usr/bin/python3
"""Opens COUNT keep-alive connections to 127.0.0.1:PORT and leaves each the way a browser leaves
a connection after a page: one GET of PATH (default /robots.txt) with the header fields a
browser sends but Accept-Encoding (so that every server sends the same bytes), the whole
response read, then
silence with the socket open, until it is killed. Prints "ready N BYTES" once all N connections
have had their response, BYTES being the body length of the last one."""
import signal
import socket
import sys


def read_response(sock):
    data = b""
    for _ in range(100000):
        head, sep, rest = data.partition(b"\r\n\r\n")
        if sep:
            length = 0
            for line in head.split(b"\r\n")[1:]:
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length":
                    length = int(value)
            if len(rest) >= length:
                return head.split(b" ", 2)[1], length
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError("closed before the whole response")
        data += chunk
    raise ConnectionError("response too long")


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    path = sys.argv[3] if len(sys.argv) > 3 else "/robots.txt"
    request = (
        f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0\r\n"
        "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
        "Accept-Language: ru-RU,ru;q=0.8,en-US;q=0.5,en;q=0.3\r\n"
        "Connection: keep-alive\r\nUpgrade-Insecure-Requests: 1\r\n"
        "Sec-Fetch-Dest: document\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-Site: none\r\n"
        "Sec-Fetch-User: ?1\r\nPriority: u=0, i\r\n\r\n"
    ).encode()
    held = []
    length = 0
    for i in range(count):
        sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        sock.sendall(request)
        status, length = read_response(sock)
        if status != b"200":
            sys.exit(f"connection {i}: status {status.decode()}")
        held.append(sock)
    print(f"ready {len(held)} {length}", flush=True)
    signal.pause()


main()
