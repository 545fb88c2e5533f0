"""A throwaway SMTP server for the tests.

Listens on 127.0.0.1 on a port the kernel picks, accepts AUTH LOGIN for one user,
optionally offers STARTTLS, and writes every message it receives into --dir:
mail-NNNN.eml holds the raw bytes of the DATA phase (dot-stuffing undone, CRLF kept),
mail-NNNN.env the envelope as "key value" lines, written last. The chosen port is written
to <dir>/port once it listens.
"""
import argparse
import asyncio
import os
import signal
import socket
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Peer(SMTP):
    # The usual LOGIN prompts; the library's defaults end in a NUL byte.
    AuthLoginUsernameChallenge = "Username:"
    AuthLoginPasswordChallenge = "Password:"


class Store:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.directory, "mail-%04d" % self.count)
        login = session.auth_data.login.decode("utf-8", "replace") if session.authenticated else None
        # Addresses cannot hold line breaks (SMTP commands are lines), so one per line is safe.
        meta = ["mail_from " + envelope.mail_from]
        meta += ["rcpt_to " + r for r in envelope.rcpt_tos]
        meta += ["mail_option " + o for o in envelope.mail_options]
        if login is not None:
            meta.append("login " + login)
        meta.append("tls " + ("1" if session.ssl is not None else "0"))
        # Written under a temporary name first so a reader never sees half a mail.
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".eml.tmp", base + ".eml")
        with open(base + ".env.tmp", "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in meta))
        os.rename(base + ".env.tmp", base + ".env")
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)

    user = args.user.encode()
    password = args.password.encode()

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (mechanism == "LOGIN" and isinstance(auth_data, LoginPassword)
              and auth_data.login == user and auth_data.password == password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    store = Store(args.dir)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        return Peer(store, hostname="peer.test", loop=loop, tls_context=tls,
                    require_starttls=tls is not None, auth_required=True,
                    auth_require_tls=tls is not None, authenticator=authenticator,
                    auth_exclude_mechanism=["PLAIN"], enable_SMTPUTF8=True)

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    server = loop.run_until_complete(loop.create_server(factory, sock=sock))
    port_file = os.path.join(args.dir, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(sock.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)

    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
