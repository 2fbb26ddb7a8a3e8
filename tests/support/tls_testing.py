"""Certificates made with the openssl command at test time, and an HTTPS registry on
127.0.0.1 that records every TLS handshake it sees."""

import os
import re
import shutil
import ssl
import subprocess

from quarn_testing import Registry

SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
# The system's hashed directory, beside its bundle (Debian's update-ca-certificates keeps both).
SYSTEM_STORE = os.path.dirname(SYSTEM_BUNDLE)


def openssl_unavailable():
    return None if shutil.which("openssl") else "the openssl command is not installed"


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)


class Certificates:
    """In `directory`: a test CA (ca.pem), a server certificate for IP 127.0.0.1 and DNS
    localhost and registry.localhost (the name proxied tests use) signed by it
    (server.pem), one signed by it for another name only (othername.pem), a self-signed one
    for 127.0.0.1 (selfsigned.pem), each with its key (*.key), and bundle.pem = the system
    bundle plus the test CA."""

    def __init__(self, directory):
        self.dir = directory
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                 "-subj", "/CN=quarn test CA", "-keyout", "ca.key", "-out", "ca.pem",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)
        self._signed("server", "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:registry.localhost")
        self._signed("othername", "subjectAltName=DNS:registry.invalid")
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                 "-subj", "/CN=127.0.0.1", "-keyout", "selfsigned.key", "-out",
                 "selfsigned.pem", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                 cwd=directory)
        with open(SYSTEM_BUNDLE, "rb") as f:
            system = f.read()
        with open(self.path("ca.pem"), "rb") as f:
            ca = f.read()
        with open(self.path("bundle.pem"), "wb") as f:
            f.write(system + (b"" if system.endswith(b"\n") else b"\n") + ca)

    def path(self, name):
        return os.path.join(self.dir, name)

    def renewed_ca(self):
        """ca-renewed.pem, made on the first call: a CA with the test CA's name and another key,
        as a CA renewed under its old name is. Returns its path."""
        if not os.path.exists(self.path("ca-renewed.pem")):
            _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                     "-subj", "/CN=quarn test CA", "-keyout", "ca-renewed.key",
                     "-out", "ca-renewed.pem",
                     "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=self.dir)
        return self.path("ca-renewed.pem")

    def _signed(self, name, extensions):
        with open(self.path(name + ".ext"), "w") as f:
            f.write(extensions + "\nbasicConstraints=CA:FALSE\n"
                    "extendedKeyUsage=serverAuth\n")
        _openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name,
                 "-keyout", name + ".key", "-out", name + ".csr", cwd=self.dir)
        _openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-days", "2", "-extfile", name + ".ext",
                 "-out", name + ".pem", cwd=self.dir)


def subject_hash(certificate):
    """The name OpenSSL files the PEM file `certificate` under, without its ".0"."""
    return subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", certificate],
                          check=True, capture_output=True, timeout=60).stdout.decode().strip()


def system_store_copy(directory, ca=None, bundled=True, linked=True, link_name=None,
                      hashed_names=True):
    """Makes directory/certs a copy of the system's store (SYSTEM_STORE, its links kept as
    links), to mount over it in a private mount namespace; returns that directory. With the
    PEM file `ca`, the CA is added as update-ca-certificates adds one: the file under
    directory/local, a link quarn-test.pem to it, the CA at the end of the bundle (unless
    `bundled` is false) and a link under its subject hash to quarn-test.pem (unless `linked`
    is false; under `link_name` when given). Without `hashed_names` the copy keeps no hashed
    name at all, the CA's included, as a system that keeps its bundle only."""
    store = os.path.join(directory, "certs")
    shutil.copytree(SYSTEM_STORE, store, symlinks=True)
    if not hashed_names:
        for name in os.listdir(store):
            if re.fullmatch(r"[0-9a-f]{8}\.r?[0-9]+", name):
                os.remove(os.path.join(store, name))
    if ca is None:
        return store
    local = os.path.join(directory, "local")
    os.makedirs(local, exist_ok=True)
    shutil.copyfile(ca, os.path.join(local, "quarn-test.crt"))
    os.symlink(os.path.join(local, "quarn-test.crt"), os.path.join(store, "quarn-test.pem"))
    if bundled:
        with open(ca, "rb") as f:
            pem = f.read()
        with open(os.path.join(store, os.path.basename(SYSTEM_BUNDLE)), "ab") as bundle:
            bundle.write(pem if pem.endswith(b"\n") else pem + b"\n")
    if linked and hashed_names:
        if link_name is None:
            number = 0
            while os.path.lexists(os.path.join(store, "%s.%d" % (subject_hash(ca), number))):
                number += 1
            link_name = "%s.%d" % (subject_hash(ca), number)
        os.symlink("quarn-test.pem", os.path.join(store, link_name))
    return store


def hashed_directory(directory, *certificates):
    """Makes `directory` hold each PEM file of `certificates` under the name OpenSSL looks it
    up by (its subject hash, ".0"); returns the directory."""
    os.makedirs(directory, exist_ok=True)
    for certificate in certificates:
        shutil.copyfile(certificate, os.path.join(directory, subject_hash(certificate) + ".0"))
    return directory


class TlsRegistry(Registry):
    """Registry behind TLS with the certificate `name` of a Certificates. self.handshakes
    lists "ok" or the server's error for each connection, in order."""

    def __init__(self, certificates, name, routes=None, **kwargs):
        super().__init__(routes, **kwargs)
        self.handshakes = []
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificates.path(name + ".pem"),
                                certificates.path(name + ".key"))
        plain_accept = self.server.get_request

        def accept():
            connection, address = plain_accept()
            connection.settimeout(20)  # a client that stalls mid-handshake cannot hang us
            try:
                wrapped = context.wrap_socket(connection, server_side=True)
            except OSError as error:  # the server loop drops the connection
                self.handshakes.append(str(error))
                connection.close()
                raise
            self.handshakes.append("ok")
            return wrapped, address

        self.server.get_request = accept
        self.url = "https://127.0.0.1:%d" % self.server.server_address[1]
