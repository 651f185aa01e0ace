"""A small W3C WebDriver client (standard library only) for WebKitWebDriver."""
import base64
import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(RuntimeError):
    pass


class Driver:
    """Starts WebKitWebDriver and one session that launches `binary` with `args`."""

    def __init__(self, binary, args=(), driver="WebKitWebDriver", env=None, timeout=60):
        self.port = free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        self.proc = subprocess.Popen([driver, f"--port={self.port}", "--host=127.0.0.1"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 20
        while True:
            try:
                self._request("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                if time.monotonic() > deadline:
                    self.proc.kill()
                    raise WebDriverError("WebKitWebDriver did not start")
                time.sleep(0.05)
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": list(args)},
            "timeouts": {"script": timeout * 1000},
        }}}
        self.session = self._request("POST", "/session", caps)["sessionId"]

    def _request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=120) as resp:
                payload = json.loads(resp.read() or b"null")
        except urllib.error.HTTPError as err:
            payload = json.loads(err.read() or b"null")
            raise WebDriverError(f"{method} {path}: {payload}") from None
        return payload.get("value") if isinstance(payload, dict) else payload

    def _session(self, method, path, body=None):
        return self._request(method, f"/session/{self.session}{path}", body)

    def url(self):
        return self._session("GET", "/url")

    def navigate(self, url):
        return self._session("POST", "/url", {"url": url})

    def execute(self, script, *args):
        return self._session("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """`script` receives its arguments and, last, the callback to answer with."""
        return self._session("POST", "/execute/async", {"script": script, "args": list(args)})

    def wait_for(self, script, timeout=20, *args):
        deadline = time.monotonic() + timeout
        while True:
            value = self.execute(script, *args)
            if value:
                return value
            if time.monotonic() > deadline:
                raise WebDriverError(f"timed out waiting for: {script}")
            time.sleep(0.05)

    def screenshot(self, path):
        data = self._session("GET", "/screenshot")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def quit(self):
        try:
            self._request("DELETE", f"/session/{self.session}")
        except Exception:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
