"""End-to-end tests of the shell plugins in the real program (the test build
with scripted dialogs), driven through WebKitWebDriver under a virtual display
and a session bus of its own.

  plugins_e2e.py <tessaline-scripted> <tessaline> <artifact folder>
"""
import json
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "window"))
from program_home import ScriptedDialogs, home_env  # noqa: E402
from webdriver import Driver, wait_until  # noqa: E402
from update_feed import UpdateFeed, make_key, program_pids, stop, window_ids  # noqa: E402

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


class Session(ScriptedDialogs):
    """One program under WebDriver with its own home and XDG folders."""

    def __init__(self, binary, extra_env=None, prepare=None, args=()):
        self.binary = binary
        self.root = tempfile.mkdtemp(prefix="tl-plugins-")
        self.home = os.path.join(self.root, "home")
        os.makedirs(os.path.join(self.home, "Documents"))
        self.env = home_env(self.home, self.root)
        self.env.update(extra_env or {})
        if prepare:
            prepare(self)
        self.driver = Driver(binary, ["--automation", *args], env=self.env)
        self.driver.wait_for("return document.body && document.body.dataset.ready === 'true'")

    def invoke(self, name, args=None):
        return self.driver.execute_async(INVOKE, name, args or {})

    def fire(self, name):
        """Sends a command without waiting for its answer (one that ends the page)."""
        self.driver.execute("const name = arguments[0]; setTimeout(() => fetch('app://localhost/__ipc__/' + "
                            "encodeURIComponent(name), {method: 'POST', body: '{}'}).catch(() => {}), 300); "
                            "return true;", name)

    def asset(self, path):
        return self.driver.execute_async(ASSET, path)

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


class SettingsTest(unittest.TestCase):
    def test_test_hosts_may_name_a_settings_file_and_the_shipped_program_keeps_its_own(self):
        root = tempfile.mkdtemp(prefix="tl-settings-")
        try:
            path = os.path.join(root, "settings.json")
            ours = {"accountUrl": "http://127.0.0.1:9", "accountKey": "k",
                    "backendUrl": "http://127.0.0.1:9", "websiteUrl": "http://127.0.0.1:9"}
            with open(path, "w") as f:
                json.dump(ours, f)
            read = "const r = await fetch('/settings.json'); return [r.status, await r.json()];"
            for binary, expected in [(SCRIPTED, ours["accountUrl"]), (SHIPPED, "https://account.tessaline.invalid")]:
                session = Session(binary, extra_env={"TESSALINE_TEST_SETTINGS_FILE": path})
                try:
                    status, settings = session.driver.execute_async(
                        "const done = arguments[arguments.length - 1];"
                        f"(async () => {{ {read} }})().then(done, (e) => done(String(e)));")
                    self.assertEqual(status, 200)
                    self.assertEqual(settings["accountUrl"], expected)
                finally:
                    session.close()
        finally:
            shutil.rmtree(root, ignore_errors=True)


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


class RestartTest(unittest.TestCase):
    def test_restart_comes_back_in_the_same_process_with_the_main_window(self):
        s = Session(SCRIPTED)
        pids = program_pids(SCRIPTED)
        self.assertEqual(len(pids), 1)
        pid = pids[0]
        try:
            self.assertEqual(list(wait_until(window_ids, what="the main window").values()), [(1440, 900)])
            s.fire("plugin:process|restart")
            # The window goes with the old program and comes back with the new one.
            wait_until(lambda: not window_ids(), what="the window to close", step=0.02)
            after = wait_until(window_ids, what="the window after the restart")
            self.assertEqual(list(after.values()), [(1440, 900)])
            self.assertEqual(program_pids(SCRIPTED), [pid])
            self.assertEqual(os.readlink(f"/proc/{pid}/exe"), os.path.realpath(SCRIPTED))
        finally:
            s.close()
            stop(pid)


def snapshot(folder):
    out = {}
    for base, _, names in os.walk(folder):
        for n in names:
            p = os.path.join(base, n)
            with open(p, "rb") as f:
                out[os.path.relpath(p, folder)] = f.read()
    return out


class UpdaterTest(unittest.TestCase):
    """The program installed in a folder of its own updates itself from a local
    HTTPS feed signed with a key made for the test."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tl-update-")
        self.feed = UpdateFeed(self.root, SCRIPTED)
        _, self.other_sec = make_key(os.path.join(self.root, "other-key"))
        self.program_dir = os.path.join(self.root, "opt", "tessaline")
        self.program = self.feed.install(self.program_dir, "1.5.1")
        self.publish = self.feed.publish
        self.pid = None

    def tearDown(self):
        if self.pid:
            stop(self.pid)
        self.feed.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def start(self):
        s = Session(self.program, self.feed.env())
        self.pid = program_pids(self.program)[0]
        return s

    def test_a_newer_signed_release_is_installed_and_the_program_restarts_into_it(self):
        self.publish("1.6.0")
        s = self.start()
        try:
            found = s.invoke("plugin:updater|check")
            self.assertEqual(found["ok"]["version"], "1.6.0")
            self.assertEqual(found["ok"]["currentVersion"], "1.5.1")
            self.assertEqual(s.invoke("plugin:updater|download_and_install", {"onEvent": 1, "rid": found["ok"]["rid"]}),
                             {"ok": None})
            with open(os.path.join(self.program_dir, "release.txt")) as f:
                self.assertEqual(f.read(), "1.6.0\n")
            self.assertEqual(sorted(os.listdir(os.path.dirname(self.program_dir))), ["tessaline"])
            s.fire("plugin:process|restart")
            wait_until(lambda: not window_ids(), what="the window to close", step=0.02)
            wait_until(window_ids, what="the window after the restart")
            # The restarted process runs the installed program, not the replaced one.
            self.assertEqual(os.readlink(f"/proc/{self.pid}/exe"), os.path.realpath(self.program))
        finally:
            s.close()

    def test_same_version_tampered_unsigned_and_foreign_releases_change_nothing(self):
        s = self.start()
        try:
            before = snapshot(self.program_dir)
            self.publish("1.5.1")
            self.assertEqual(s.invoke("plugin:updater|check"), {"ok": None})

            self.publish("1.6.0", signed=False)
            self.assertEqual(s.invoke("plugin:updater|check"),
                             {"error": "the `signature` field was not set on the updater response"})

            for kwargs, error in [({"tamper": True}, "signature verification failed"),
                                  ({"secret": self.other_sec},
                                   "the signature was made with a different key than the updater's public key")]:
                self.publish("1.6.0", **kwargs)
                found = s.invoke("plugin:updater|check")["ok"]
                reply = s.invoke("plugin:updater|download_and_install", {"onEvent": 2, "rid": found["rid"]})
                self.assertEqual(reply, {"error": error})
                self.assertEqual(snapshot(self.program_dir), before)
                self.assertEqual(sorted(os.listdir(os.path.dirname(self.program_dir))), ["tessaline"])
        finally:
            s.close()


if __name__ == "__main__":
    os.makedirs(ARTIFACTS, exist_ok=True)
    unittest.main(verbosity=2)
