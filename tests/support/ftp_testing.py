"""A minimal anonymous FTP server on 127.0.0.1, passive mode only, that hands out the same
bytes for every file: enough for an HTTP client that would follow a redirect to ftp://."""

import socket
import threading

PASSIVE_REPLIES = {
    "EPSV": "229 Entering Extended Passive Mode (|||{port}|)",
    "PASV": "227 Entering Passive Mode (127,0,0,1,{high},{low})",
}
SIMPLE_REPLIES = {
    "USER": "331 Any password", "PASS": "230 Logged in", "PWD": '257 "/"',
    "CWD": "250 Changed", "TYPE": "200 Type set", "MDTM": "550 No time",
    "REST": "350 Restarting", "QUIT": "221 Bye",
}


class FtpServer:
    """Serves `content` for every RETR while used as a context manager; self.url is its
    address and self.commands the commands it received."""

    def __init__(self, content):
        self.content = content
        self.commands = []
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.url = "ftp://127.0.0.1:%d" % self.listener.getsockname()[1]
        self.thread = threading.Thread(target=self._serve, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.listener.shutdown(socket.SHUT_RDWR)  # wakes the accept below
        self.listener.close()
        self.thread.join(timeout=10)

    def _serve(self):
        while True:
            try:
                control, _ = self.listener.accept()
            except OSError:  # shut down by __exit__
                return
            threading.Thread(target=self._session, args=(control,), daemon=True).start()

    def _session(self, control):
        with control:
            try:
                self._converse(control)
            except OSError:
                pass

    def _converse(self, control):
        control.settimeout(10)
        lines = control.makefile("rb")
        data_listener = None

        def reply(text):
            control.sendall(text.encode() + b"\r\n")

        reply("220 Ready")
        for raw in lines:
            command = raw.decode(errors="replace").strip()
            self.commands.append(command)
            verb = command.split(" ")[0].upper()
            if verb in PASSIVE_REPLIES:
                data_listener = socket.create_server(("127.0.0.1", 0))
                port = data_listener.getsockname()[1]
                reply(PASSIVE_REPLIES[verb].format(port=port, high=port >> 8, low=port & 255))
            elif verb == "SIZE":
                reply("213 %d" % len(self.content))
            elif verb == "RETR" and data_listener is not None:
                reply("150 Sending")
                data_listener.settimeout(10)
                data, _ = data_listener.accept()
                with data:
                    data.sendall(self.content)
                data_listener.close()
                data_listener = None
                reply("226 Sent")
            elif verb in SIMPLE_REPLIES:
                reply(SIMPLE_REPLIES[verb])
                if verb == "QUIT":
                    return
            else:
                reply("502 Not implemented")
