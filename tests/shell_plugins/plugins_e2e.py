"""End-to-end tests of the shell plugins in the real program (the test build
with scripted dialogs), driven through WebKitWebDriver under a virtual display
and a session bus of its own.

  plugins_e2e.py <tessaline-scripted> <tessaline> <artifact folder>
"""
import base64
import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "window"))
from webdriver import Driver  # noqa: E402

SCRIPTED, SHIPPED, ARTIFACTS = sys.argv[1:4]
del sys.argv[1:4]

# Invokes a command through the page's own transport and answers
# {"ok": value} or {"error": value}.
INVOKE = """
const [name, args, done] = arguments;
fetch('app://localhost/__ipc__/' + encodeURIComponent(name), {
  method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)})
  .then(async (r) => {
    const text = await r.text();
    const value = text.length ? JSON.parse(text) : null;
    done(r.headers.get('Tessaline-Reply') === 'json' ? {ok: value} : {error: value});
  })
  .catch((e) => done({error: 'transport: ' + String(e)}));
"""

# Loads a local file through the asset protocol: its text, or null when refused.
ASSET = """
const [path, done] = arguments;
fetch('asset://localhost/' + encodeURIComponent(path))
  .then(async (r) => done(r.ok ? await r.text() : null))
  .catch(() => done(null));
"""


def wait_until(predicate, timeout=20, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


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


def main_windows():
    """Top-level windows titled Tessaline, as (width, height)."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    sizes = []
    for line in out.splitlines():
        if '"Tessaline"' in line:
            geometry = line.split('"Tessaline"')[1].split()[-2]
            w, h = geometry.split("+")[0].split("x")
            sizes.append((int(w), int(h)))
    return sizes


class Session:
    """One program under WebDriver with its own home and XDG folders."""

    def __init__(self, binary, extra_env=None, prepare=None, args=()):
        self.binary = binary
        self.root = tempfile.mkdtemp(prefix="tl-plugins-")
        self.home = os.path.join(self.root, "home")
        os.makedirs(os.path.join(self.home, "Documents"))
        self.env = dict(os.environ, HOME=self.home,
                        XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        TESSALINE_TEST_DIALOG_SCRIPT=os.path.join(self.root, "dialog-script.json"),
                        TESSALINE_TEST_DIALOG_LOG=os.path.join(self.root, "dialog-log.jsonl"),
                        GIO_USE_VFS="local", GTK_USE_PORTAL="0")
        self.env.update(extra_env or {})
        if prepare:
            prepare(self)
        self.driver = Driver(binary, ["--automation", *args], env=self.env)
        self.driver.wait_for("return document.body && document.body.dataset.ready === 'true'")

    def invoke(self, name, args=None):
        return self.driver.execute_async(INVOKE, name, args or {})

    def asset(self, path):
        return self.driver.execute_async(ASSET, path)

    def script_dialogs(self, answers):
        with open(self.env["TESSALINE_TEST_DIALOG_SCRIPT"], "w") as f:
            json.dump(answers, f)

    def dialog_log(self):
        try:
            with open(self.env["TESSALINE_TEST_DIALOG_LOG"]) as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.root, ignore_errors=True)


class DialogAndFileSystemTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = Session(SCRIPTED)
        # Outside the home folder: reachable only once picked.
        cls.outside = tempfile.mkdtemp(prefix="tl-outside-")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()
        shutil.rmtree(cls.outside, ignore_errors=True)

    def test_open_dialog_picks_files_that_the_asset_protocol_then_serves(self):
        clip = os.path.join(self.outside, "clip.mp4")
        with open(clip, "w") as f:
            f.write("not really a video")
        self.assertIsNone(self.s.asset(clip), "a file outside home is served before it was picked")
        self.s.script_dialogs([{"open": [clip]}])
        media = {"name": "Media", "extensions": ["mp4", "wav"]}
        reply = self.s.invoke("plugin:dialog|open",
                              {"options": {"multiple": True, "directory": False, "filters": [media]}})
        self.assertEqual(reply, {"ok": [clip]})
        asked = self.s.dialog_log()[-1]
        self.assertEqual(asked["dialog"], "open")
        self.assertEqual(asked["options"]["filters"], [media])
        self.assertTrue(asked["options"]["multiple"])
        self.assertEqual(self.s.asset(clip), "not really a video")

        self.s.script_dialogs([{"open": None}])
        self.assertEqual(self.s.invoke("plugin:dialog|open", {"options": {}}), {"ok": None})

    def test_save_dialog_adds_the_chosen_filters_extension_and_the_file_can_be_written(self):
        typed = os.path.join(self.outside, "film")
        self.s.script_dialogs([{"save": typed, "filter": 1}])
        filters = [{"name": "SubRip Subtitle", "extensions": ["srt"]}, {"name": "WebVTT Subtitle", "extensions": ["vtt"]}]
        reply = self.s.invoke("plugin:dialog|save", {"options": {"defaultPath": "film.srt", "filters": filters}})
        self.assertEqual(reply, {"ok": typed + ".vtt"})
        self.assertEqual(self.s.dialog_log()[-1]["options"]["defaultPath"], "film.srt")
        text = "WEBVTT\n\n1\n00:00:00.001 --> 00:00:01.234\nHéllo\n"
        self.assertEqual(self.s.invoke("plugin:fs|write_text_file", {"path": typed + ".vtt", "contents": text}),
                         {"ok": None})
        with open(typed + ".vtt", encoding="utf-8") as f:
            self.assertEqual(f.read(), text)

    def test_file_system_refuses_a_path_nobody_picked(self):
        target = os.path.join(self.s.home, "Documents", "not-picked.srt")
        reply = self.s.invoke("plugin:fs|write_text_file", {"path": target, "contents": "x"})
        self.assertEqual(reply, {"error": "forbidden path: " + target})
        self.assertFalse(os.path.exists(target))
        reply = self.s.invoke("plugin:fs|write_text_file", {"path": "/etc/../tmp/escape.txt", "contents": "x"})
        self.assertEqual(reply, {"error": "forbidden path: /etc/../tmp/escape.txt"})

    def test_confirm_passes_labels_and_kind_and_answers(self):
        self.s.script_dialogs([{"message": False}])
        args = {"message": "You have unsaved changes. Exit and lose those changes?", "title": "Unsaved changes",
                "kind": "warning", "okButtonLabel": "Exit", "cancelButtonLabel": "Stay"}
        self.assertEqual(self.s.invoke("plugin:dialog|confirm", args), {"ok": False})
        self.assertEqual(self.s.dialog_log()[-1], {"dialog": "message", "options": args})

    def test_deep_link_has_no_current_link_without_one(self):
        self.assertEqual(self.s.invoke("plugin:deep-link|get_current"), {"ok": None})


class ShippedProgramTest(unittest.TestCase):
    def test_the_shipped_program_has_the_gtk_dialogs_and_no_test_hooks(self):
        with open(SHIPPED, "rb") as f:
            shipped = f.read()
        self.assertIn(b"gtk_file_chooser_native_new", shipped)
        self.assertNotIn(b"TESSALINE_TEST_", shipped)
        with open(SCRIPTED, "rb") as f:
            self.assertIn(b"TESSALINE_TEST_DIALOG_SCRIPT", f.read())


class DeepLinkAtFirstStartTest(unittest.TestCase):
    def test_a_link_given_at_first_start_is_the_current_link(self):
        link = "tessaline://auth/callback?code=abc123"
        s = Session(SCRIPTED, args=[link])
        try:
            self.assertEqual(s.invoke("plugin:deep-link|get_current"), {"ok": [link]})
        finally:
            s.close()


class OpenerTest(unittest.TestCase):
    """Links go to the desktop's default handler: here a fake browser
    registered in the session's own XDG folders."""

    def test_link_reaches_the_default_handler_and_other_schemes_are_refused(self):
        def register_fake_browser(session):
            session.opened = os.path.join(session.root, "opened.txt")
            handler = os.path.join(session.root, "fake-browser.sh")
            with open(handler, "w") as f:
                f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{session.opened}"\n')
            os.chmod(handler, 0o755)
            apps = os.path.join(session.env["XDG_DATA_HOME"], "applications")
            os.makedirs(apps)
            with open(os.path.join(apps, "fake-browser.desktop"), "w") as f:
                f.write("[Desktop Entry]\nType=Application\nName=Fake Browser\n"
                        f"Exec={handler} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n")
            os.makedirs(session.env["XDG_CONFIG_HOME"])
            with open(os.path.join(session.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
                f.write("[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n"
                        "x-scheme-handler/http=fake-browser.desktop\n")

        # The user's mimeapps.list comes before any system-wide default.
        s = Session(SCRIPTED, prepare=register_fake_browser)
        try:
            url = "https://tessaline.example/pricing?plan=pro&from=app"
            self.assertEqual(s.invoke("plugin:shell|open", {"path": url}), {"ok": None})
            wait_until(lambda: os.path.exists(s.opened), what="the fake browser")
            with open(s.opened) as f:
                self.assertEqual(f.read().splitlines(), [url])
            for refused in ["file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)"]:
                self.assertEqual(s.invoke("plugin:shell|open", {"path": refused}),
                                 {"error": "Not allowed to open path " + refused})
            with open(s.opened) as f:
                self.assertEqual(len(f.read().splitlines()), 1)
        finally:
            s.close()


if __name__ == "__main__":
    os.makedirs(ARTIFACTS, exist_ok=True)
    unittest.main(verbosity=2)
