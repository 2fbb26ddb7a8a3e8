"""A quiet static file server on 127.0.0.1 for bench/run.sh.

Usage: serve_registry.py DIRECTORY PORT_FILE [CERTIFICATE KEY]
Serves DIRECTORY on a free port and writes the port number to PORT_FILE once it listens;
over HTTPS with the PEM CERTIFICATE and KEY when they are given.
"""

import functools
import http.server
import os
import ssl
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


def main():
    directory, port_file = sys.argv[1], sys.argv[2]
    handler = functools.partial(QuietHandler, directory=directory)
    # One request at a time, as the benchmark sends them: no thread start per request.
    with http.server.HTTPServer(("127.0.0.1", 0), handler) as server:
        if len(sys.argv) > 4:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(sys.argv[3], sys.argv[4])
            server.socket = context.wrap_socket(server.socket, server_side=True)
            server.handle_error = lambda *args: None  # a client that gave up mid-handshake
        with open(port_file + ".tmp", "w") as out:
            out.write(str(server.server_address[1]))
        os.replace(port_file + ".tmp", port_file)
        server.serve_forever()


if __name__ == "__main__":
    main()
