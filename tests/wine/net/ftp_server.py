"""Servers on 127.0.0.1 for the upload test.

  ftp_server.py ROOT PORT [BYTES_PER_S]   anonymous FTP: anonymous users may list, read, write
                                          and delete under ROOT; with BYTES_PER_S uploads come
                                          in at most that fast. Every command is logged on
                                          standard error.
  ftp_server.py --silent PORT             accepts connections and never says a word

Either prints "ready" once it listens.
"""
import logging
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def silent(port):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    print("ready", flush=True)
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)


def main():
    if sys.argv[1] == "--silent":
        silent(int(sys.argv[2]))
        return
    root, port = sys.argv[1], int(sys.argv[2])
    limit = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    logging.basicConfig(level=logging.INFO, stream=sys.stderr, format="%(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elradfmw")
    handler = FTPHandler
    handler.authorizer = authorizer
    if limit:
        dtp = ThrottledDTPHandler
        dtp.read_limit = limit
        handler.dtp_handler = dtp
    server = FTPServer(("127.0.0.1", port), handler)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
