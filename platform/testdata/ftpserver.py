#!/usr/bin/env python3
# A real FTP server for the tests:
#   python3 ftpserver.py ROOT USER PASSWORD
#   python3 ftpserver.py ROOT USER PASSWORD PORTFILE ALIVEFILE
# Serves ROOT on 127.0.0.1 at a free port and makes sure it never outlives the test that started it.
#
# With three arguments it prints "PORT <n>" once it listens and ends when its standard input closes.
# With five (for a starter that can rely neither on pipes nor on the process it starts, as a
# Windows test under wine starting this Unix program) it writes "PORT <n>" into PORTFILE instead,
# or "ERROR <reason>" when it cannot serve, the file appearing whole at once; it ends when
# ALIVEFILE is gone, and at the latest after MAX_LIFETIME seconds.
import os
import sys
import threading
import time

MAX_LIFETIME = 600
POLL_SECONDS = 0.15


def write_whole(path, text):
    temporary = path + ".part"
    with open(temporary, "w") as f:
        f.write(text + "\n")
    os.replace(temporary, path)


def let_go_of_the_starter():
    # A descriptor inherited from the starter (its standard error, a pipe of its own) would keep
    # whoever reads it waiting for this server, which may outlive the starter by a moment.
    null = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(null, fd)
    os.closerange(3, os.sysconf("SC_OPEN_MAX"))


def end_with_stdin():
    sys.stdin.read()
    os._exit(0)


def end_with_file(alive_file):
    deadline = time.monotonic() + MAX_LIFETIME
    while os.path.exists(alive_file) and time.monotonic() < deadline:
        time.sleep(POLL_SECONDS)
    os._exit(0)


def serve(root, user, password, announce, watch):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "zor test server ready"
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=watch, daemon=True).start()
    announce("PORT %d" % server.socket.getsockname()[1])
    server.serve_forever(handle_exit=False)


def main():
    args = sys.argv[1:]
    if len(args) == 3:
        serve(*args, lambda line: print(line, flush=True), end_with_stdin)
    elif len(args) == 5:
        root, user, password, port_file, alive_file = args
        let_go_of_the_starter()
        try:
            serve(root, user, password, lambda line: write_whole(port_file, line),
                  lambda: end_with_file(alive_file))
        except Exception as e:
            write_whole(port_file, "ERROR %s: %s" % (type(e).__name__, e))
            raise
    else:
        sys.exit("usage: ftpserver.py ROOT USER PASSWORD [PORTFILE ALIVEFILE]")


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    main()
