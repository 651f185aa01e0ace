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
        try:
            self.session = self._request("POST", "/session", caps)["sessionId"]
        except BaseException:
            # A driver left running holds ctest's output open and hangs the run.
            self.proc.kill()
            self.proc.wait()
            raise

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

    # Without GPU compositing (a software OpenGL, as under Xvfb) the web view paints
    # only what changed, and WebKit's screenshot waits for the next paint: a
    # pixel that changes every frame until the screenshot is taken gives it one
    # on a still page, however slow the page is to answer.
    NUDGE_START = """if (!document.body) return false;
        const d = document.createElement('div');
        d.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;'
          + 'pointer-events:none;z-index:2147483647';
        document.body.append(d);
        let odd = false;
        const step = () => {
          if (!d.isConnected) return;
          odd = !odd;
          d.style.background = odd ? 'rgba(0,0,0,0.01)' : 'rgba(0,0,0,0.02)';
          requestAnimationFrame(step);
        };
        step();
        window.__screenshotNudge = d;
        return true;"""
    NUDGE_STOP = "window.__screenshotNudge?.remove(); return true;"

    def screenshot(self, path):
        self.execute(self.NUDGE_START)
        try:
            data = self._session("GET", "/screenshot")
        finally:
            self.execute(self.NUDGE_STOP)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    # Key values of the W3C key table for the keys the editor binds.
    KEYS = {"enter": "\ue007", "escape": "\ue00c", "space": " ", "left": "\ue012", "right": "\ue014",
            "up": "\ue013", "down": "\ue015", "home": "\ue011", "end": "\ue010", "tab": "\ue004",
            "shift": "\ue008", "ctrl": "\ue009", "alt": "\ue00a"}

    def find(self, css):
        """The WebDriver reference of the first element matching `css`."""
        found = self._session("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def press(self, combo):
        """Presses a key string such as "k", "space" or "shift+right" through real key events."""
        *mods, key = combo.split("+")
        value = self.KEYS.get(key, key)
        downs = [{"type": "keyDown", "value": self.KEYS[m]} for m in mods]
        ups = [{"type": "keyUp", "value": self.KEYS[m]} for m in reversed(mods)]
        actions = downs + [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}] + ups
        self._session("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
        self._session("DELETE", "/actions")

    def drag(self, start, end, steps=10, pause_ms=20):
        """A mouse drag from (x, y) to (x, y) in viewport pixels, pressed at start and released at end."""
        moves = [{"type": "pointerMove", "duration": 0, "origin": "viewport", "x": int(start[0]), "y": int(start[1])},
                 {"type": "pointerDown", "button": 0}]
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i / steps
            y = start[1] + (end[1] - start[1]) * i / steps
            moves.append({"type": "pointerMove", "duration": pause_ms, "origin": "viewport", "x": int(x), "y": int(y)})
        moves.append({"type": "pointerUp", "button": 0})
        self._session("POST", "/actions", {"actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": moves}]})
        self._session("DELETE", "/actions")

    def click_at(self, x, y):
        self.drag((x, y), (x, y), steps=0)

    def descendants(self):
        """Process ids started below the driver (the program and its helpers)."""
        children = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry))
        out, todo = [], [self.proc.pid]
        while todo:
            for child in children.get(todo.pop(), []):
                out.append(child)
                todo.append(child)
        return out

    def quit(self):
        started = self.descendants()
        try:
            self._request("DELETE", f"/session/{self.session}")
        except Exception:
            pass
        # The program ends when its view is closed; make sure nothing we started stays.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and any(os.path.exists(f"/proc/{pid}") for pid in started):
            time.sleep(0.05)
        for pid in started:
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def wait_until(predicate, timeout=30, what="condition", step=0.1):
    """Polls predicate until it answers something true, and returns that."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")
