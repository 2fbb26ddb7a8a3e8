"""A quiet static file server on 127.0.0.1 for bench/run.sh.

Usage: serve_registry.py DIRECTORY PORT_FILE
Serves DIRECTORY on a free port and writes the port number to PORT_FILE once it listens.
"""

import functools
import http.server
import os
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


def main():
    directory, port_file = sys.argv[1], sys.argv[2]
    handler = functools.partial(QuietHandler, directory=directory)
    # One request at a time, as the benchmark sends them: no thread start per request.
    with http.server.HTTPServer(("127.0.0.1", 0), handler) as server:
        with open(port_file + ".tmp", "w") as out:
            out.write(str(server.server_address[1]))
        os.replace(port_file + ".tmp", port_file)
        server.serve_forever()


if __name__ == "__main__":
    main()
