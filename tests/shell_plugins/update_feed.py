"""A local update feed for end-to-end tests: the program installed in a folder
of its own, releases signed with a minisign key made for the test and served
over HTTPS on 127.0.0.1 with a certificate from a test CA. Also the process
and window look-ups a restart test needs."""
import base64
import http.server
import json
import os
import shutil
import ssl
import subprocess
import tarfile
import threading
import time


def program_pids(binary):
    """Processes whose command line starts with `binary`."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and argv[0].decode(errors="replace") == binary:
            pids.append(int(entry))
    return pids


def window_ids():
    """Ids and sizes of the top-level windows titled Tessaline."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        if '"Tessaline"' in line:
            wid = line.split()[0]
            w, h = line.split('"Tessaline"')[1].split()[-2].split("+")[0].split("x")
            found[wid] = (int(w), int(h))
    return found


def stop(pid):
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        pass


class FeedServer:
    """An HTTPS server on 127.0.0.1 with a certificate from a test CA."""

    def __init__(self, folder):
        self.files = {}
        ca_key, self.ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
        key, csr, cert = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
        ext = os.path.join(folder, "ext.cnf")
        with open(ext, "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
        quiet = dict(check=True, capture_output=True)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=tessaline-test-ca", "-keyout", ca_key, "-out", self.ca], **quiet)
        subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                        "-keyout", key, "-out", csr], **quiet)
        subprocess.run(["openssl", "x509", "-req", "-days", "2", "-in", csr, "-CA", self.ca, "-CAkey", ca_key,
                        "-CAcreateserial", "-extfile", ext, "-out", cert], **quiet)
        files = self.files

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = files.get(self.path)
                if body is None:
                    self.send_response(404)
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, path):
        return f"https://127.0.0.1:{self.httpd.server_address[1]}{path}"

    def close(self):
        self.httpd.shutdown()


def make_key(folder):
    pub, sec = os.path.join(folder, "minisign.pub"), os.path.join(folder, "minisign.key")
    os.makedirs(folder)
    subprocess.run(["minisign", "-G", "-W", "-p", pub, "-s", sec], check=True, capture_output=True)
    return pub, sec


def sign(secret, path):
    subprocess.run(["minisign", "-S", "-s", secret, "-m", path, "-x", path + ".minisig"], check=True,
                   capture_output=True)
    with open(path + ".minisig", "rb") as f:
        return base64.b64encode(f.read()).decode()


class UpdateFeed:
    """Releases of `source` (a program binary) published on a FeedServer in `root`."""

    def __init__(self, root, source):
        self.root, self.source = root, source
        self.server = FeedServer(root)
        self.pub, self.sec = make_key(os.path.join(root, "key"))

    def install(self, folder, version):
        """The program with its release file in `folder`; answers the program's path."""
        os.makedirs(folder)
        program = os.path.join(folder, os.path.basename(self.source))
        shutil.copy2(self.source, program)
        with open(os.path.join(folder, "release.txt"), "w") as f:
            f.write(version + "\n")
        return program

    def publish(self, version, secret=None, tamper=False, signed=True):
        release = os.path.join(self.root, "release-" + version + str(time.monotonic_ns()))
        self.install(release, version)
        archive = release + ".tar.gz"
        with tarfile.open(archive, "w:gz") as tar:
            for name in sorted(os.listdir(release)):
                tar.add(os.path.join(release, name), arcname=name)
        signature = sign(secret or self.sec, archive)
        with open(archive, "rb") as f:
            data = bytearray(f.read())
        if tamper:
            data[len(data) // 2] ^= 0x20
        name = "/dl/" + os.path.basename(archive)
        self.server.files[name] = bytes(data)
        feed = {"version": version, "notes": "Release " + version, "pub_date": "2026-12-01T10:00:00Z",
                "platforms": {"linux-x86_64": {"url": self.server.url(name)}}}
        if signed:
            feed["platforms"]["linux-x86_64"]["signature"] = signature
        self.server.files["/latest.json"] = json.dumps(feed).encode()

    def env(self):
        """The test host's updater settings: this feed, its key and CA."""
        with open(self.pub, "rb") as f:
            pubkey = base64.b64encode(f.read()).decode()
        return {"TESSALINE_TEST_UPDATER_ENDPOINT": self.server.url("/latest.json"),
                "TESSALINE_TEST_UPDATER_PUBKEY": pubkey, "TESSALINE_TEST_UPDATER_CA_FILE": self.server.ca}

    def close(self):
        self.server.close()
