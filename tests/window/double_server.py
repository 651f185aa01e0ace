"""The loopback double as `make run` starts it, for window tests that drive the
development program against it, and the page script that reaches the page's
services chunk."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import urllib.request

from page_client import PageSession

# Loads the services entry the page preloads and keeps one set of services,
# made from the page's /settings.json, on the window.
SERVICES = """
const link = document.querySelector('link[rel=modulepreload][href*="/service-"]');
const s = await import(link.href);
if (!window.__services) {
  const settings = await s.loadAppSettings();
  window.__services = s.createServices(p.nativePlatform(), {settings});
}
const services = window.__services;
"""


class DevServer:
    """The double (frontend/scripts/double.mjs), with jobs moved on by the test."""

    def __init__(self, node, frontend, state_dir=None):
        """`state_dir`: where the server keeps its account across starts, as `make run` passes it."""
        self.folder = tempfile.mkdtemp(prefix="tl-double-")
        self.settings_file = os.path.join(self.folder, "settings.json")
        state = ["--state-dir", state_dir] if state_dir else []
        self.process = subprocess.Popen(
            [node, os.path.join(frontend, "scripts/double.mjs"), "--json", "--step-ms", "manual",
             "--settings-file", self.settings_file, *state],
            stdout=subprocess.PIPE, text=True)
        self.info = json.loads(self.process.stdout.readline())

    @property
    def env(self):
        """What the development program needs to use this double."""
        return {"TESSALINE_DEV_SETTINGS_FILE": self.settings_file}

    def control(self, path, body=None):
        req = urllib.request.Request(self.info["url"] + "/__control" + path,
                                     data=None if body is None else json.dumps(body).encode(),
                                     headers={"x-control-token": self.info["controlToken"],
                                              "Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=30) as resp:
            return json.load(resp)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=20)
        self.process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class DoubleWindowTest(unittest.TestCase):
    """One development program against one double for a test class; the test
    module names the program, node and the frontend folder."""

    program = node = frontend = None

    @classmethod
    def setUpClass(cls):
        # Class clean-ups run even when the set-up fails half-way, so no
        # double or driver outlives a failed start.
        cls.server = DevServer(cls.node, cls.frontend)
        cls.addClassCleanup(cls.server.close)
        cls.env = cls.server.env
        cls.s = PageSession(cls.program, extra_env=cls.env)
        cls.addClassCleanup(cls.s.close)

    def services(self, body, args=None):
        return self.s.value(SERVICES + body, args)
