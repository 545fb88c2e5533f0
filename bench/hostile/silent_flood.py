#!/usr/bin/python3
"""Opens COUNT connections to 127.0.0.1:PORT that send nothing, then asks for PATH on one more
connection and prints "answered STATUS" or "silent REASON" (no answer within 5 s). The silent
connections are closed when it ends."""
import socket
import sys


def main():
    port, count, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    held = []
    for _ in range(count):
        try:
            held.append(socket.create_connection(("127.0.0.1", port), timeout=5))
        except OSError as e:
            print(f"silent connecting: {e}")
            return
    try:
        page = socket.create_connection(("127.0.0.1", port), timeout=5)
        page.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
        head = page.recv(4096)
    except OSError as e:
        print(f"silent {e}")
        return
    if not head:
        print("silent closed")
        return
    print("answered " + head.split(b" ", 2)[1].decode())


main()
