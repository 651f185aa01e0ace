"""Sign-in, the library and project creation in the real program against the
loopback double (account service, backend, website), through WebKitWebDriver.

  library_e2e.py <tessaline-scripted> <frontend folder> <artifact folder>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "window"))
sys.path.insert(0, os.path.join(HERE, "..", "shell_plugins"))
from update_feed import UpdateFeed, program_pids, stop, window_ids  # noqa: E402
from double_server import DevServer  # noqa: E402
from library_session import KEEP_WEBSITE_DATA, Session, make_clip  # noqa: E402
from webdriver import wait_until  # noqa: E402

PROGRAM, FRONTEND, ARTIFACTS = sys.argv[1:4]
del sys.argv[1:4]

def callback_link(authorize):
    """What the website's callback page hands the program, once the browser followed the authorize address."""
    with urllib.request.urlopen(authorize) as r:
        page = r.read().decode()
    return re.search(r'href="(tessaline://auth/callback\?code=[^"]+)"', page).group(1).replace("&amp;", "&")


class LibraryFlowTest(unittest.TestCase):
    def test_sign_in_create_rename_account_sign_out_and_restart(self):
        root = tempfile.mkdtemp(prefix="tl-library-")
        double = DevServer("node", FRONTEND)
        account = double.info["account"]
        clip = os.path.join(root, "holiday.final.mp4")
        make_clip(clip)
        s = Session(root, double.settings_file, PROGRAM, extra_env=KEEP_WEBSITE_DATA)
        try:
            # "/" lands on "/auth" when nobody is signed in.
            s.driver.wait_for("return location.pathname === '/auth'", 30)
            s.wait_text("Welcome back")
            s.driver.screenshot(os.path.join(ARTIFACTS, "library-auth.png"))

            # Google: the authorize address goes to the system browser, with the PKCE challenge.
            s.js("window.__t.click('Continue with Google')")
            authorize = wait_until(lambda: s.opened_links(), 20, "the fake browser")[0]
            self.assertTrue(authorize.startswith(double.info["url"] + "/auth/v1/authorize?"), authorize)
            self.assertIn("code_challenge=", authorize)
            # The browser follows it to the website, whose page hands the code to the running program.
            subprocess.run([PROGRAM, callback_link(authorize)], env=s.env, timeout=30, check=False)
            s.driver.wait_for("return location.pathname === '/projects'", 30)
            s.wait_text("Hi Development, let's create your first project")
            initials = s.js("return document.querySelector('[aria-label^=\"Open profile menu\"]').textContent")
            self.assertIn("DU", initials)
            s.js("window.__t.click(document.querySelector('[aria-label^=\"Open profile menu\"]').getAttribute('aria-label'))")
            s.wait_text("Free plan")
            s.js("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")

            # New project from a scripted pick: queued or uploading, then the card with its picture and 00:12.
            s.script_dialogs([{"open": [clip]}])
            self.assertTrue(s.js("return window.__t.click('New project')"))
            s.wait_text("Create new project")
            s.js("document.querySelector('[role=button][data-highlight]').click()")
            s.wait_text("holiday.final.mp4")
            s.wait_text("1/10 selected.")
            # "Format settings" unfolds the line budget: two lines per cue from here on.
            self.assertTrue(s.js("return window.__t.click('Configure subtitle line and character limits')"))
            s.wait_text("Max lines per cue")
            s.wait_text("Japanese default: 25")
            s.js("const f = [...document.querySelectorAll('label')].find((l) => l.textContent.startsWith("
                 "'Max lines per cue')).querySelector('input');"
                 "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(f, '2');"
                 "f.dispatchEvent(new Event('input', {bubbles: true}));")
            wait_until(lambda: '"maxLines":2' in (s.invoke(
                "get_preference", {"key": "tessaline:subtitle-segmentation"}).get("ok") or ""), 10, "the stored setting")
            s.js("window.__t.click('Create project')")
            wait_until(lambda: re.search(r"Queued|Uploading", s.js("return window.__t.text()")), 30, "a status badge")
            # Uploaded, the job waits on the double: the card says so until the job ends.
            s.wait_text("Transcribing", 120)
            job = wait_until(lambda: [j for j in double.control("/jobs") if j["state"] == "queued"], 30, "the job")[0]
            self.assertTrue(double.control("/advance", {"jobId": job["jobId"]})["moved"])
            wait_until(lambda: double.control("/jobs")[0]["state"] == "transcribing", 10, "the job to run")
            time.sleep(1)
            self.assertIn("Transcribing", s.js("return window.__t.text()"))
            double.control("/advance", {"jobId": job["jobId"]})
            wait_until(lambda: "Transcribing" not in s.js("return window.__t.text()"), 90, "the job's end")
            s.wait_text("00:12", 120)
            # The subtitles landed on the stored project.
            def subtitle_cues():
                record = s.invoke("load_project_record", {"projectId": job["projectId"]}).get("ok")
                tracks = (record or {}).get("tracks") or []
                return [e for t in tracks if t.get("type") == "text" for e in t.get("elements", [])]
            cues = wait_until(subtitle_cues, 30, "subtitles on the stored project")
            self.assertGreater(len(cues), 1)
            self.assertTrue(all(c["startTime"] < 12 for c in cues), cues[-1])
            wait_until(lambda: s.js("return !!document.querySelector('img[alt=\"Project thumbnail\"]')"), 60,
                       "the project thumbnail")
            # The project is named after the file (holiday.final); the card shows it without its last extension.
            self.assertIn("\nholiday\n", s.js("return window.__t.text()"))
            s.driver.screenshot(os.path.join(ARTIFACTS, "library-grid.png"))
            s.js("window.__t.click('List view')")
            s.driver.wait_for("return !!document.querySelector('[data-view=list]')", 10)
            s.driver.screenshot(os.path.join(ARTIFACTS, "library-list.png"))

            # Rename through the card's menu.
            s.js("window.__t.click('Project menu')")
            wait_until(lambda: s.js("return !!window.__t.button('Rename')"), 10, "the project menu")
            s.js("window.__t.click('Rename')")
            s.wait_text("Enter a new project name.")
            self.assertEqual(s.js("return document.querySelector('input[placeholder=\"Enter a new name\"]').value"),
                             "holiday.final")
            s.js("window.__t.set('input[placeholder=\"Enter a new name\"]', 'Summer trip')")
            s.js("window.__t.click('Rename')")
            s.wait_text("Summer trip")

            # "Account" reaches the browser without a token.
            s.js("window.__t.click(document.querySelector('[aria-label^=\"Open profile menu\"]').getAttribute('aria-label'))")
            wait_until(lambda: s.js("return !!window.__t.button('Account')"), 10, "the profile menu")
            before = len(s.opened_links())
            s.js("window.__t.click('Account')")
            wait_until(lambda: len(s.opened_links()) > before, 20, "the account page")
            account_link = s.opened_links()[-1]
            self.assertTrue(account_link.endswith("/account"), account_link)
            self.assertNotIn("token", account_link)

            # "Sign out" returns to "/auth".
            s.js("window.__t.click(document.querySelector('[aria-label^=\"Open profile menu\"]').getAttribute('aria-label'))")
            wait_until(lambda: s.js("return !!window.__t.button('Sign out')"), 10, "the profile menu")
            s.js("window.__t.click('Sign out')")
            s.driver.wait_for("return location.pathname === '/auth'", 30)

            # Google again, but the program is closed before the callback: the link starts it and it signs in.
            before = len(s.opened_links())
            s.js("window.__t.click('Continue with Google')")
            authorize = wait_until(lambda: s.opened_links()[before:], 20, "the fake browser")[0]
            s.close()
            s = Session(root, double.settings_file, PROGRAM, extra_env=KEEP_WEBSITE_DATA, args=[callback_link(authorize)])
            s.driver.wait_for("return location.pathname === '/projects'", 60)
            initials = wait_until(lambda: s.js("return document.querySelector('[aria-label^=\"Open profile menu\"]')"
                                               "?.textContent"), 30, "the profile menu")
            self.assertIn("DU", initials)
            # The card comes from disk, renamed.
            s.wait_text("Summer trip")
            s.wait_text("00:12")

            # Signed out, a password sign-in shows it again.
            s.js("window.__t.click(document.querySelector('[aria-label^=\"Open profile menu\"]').getAttribute('aria-label'))")
            wait_until(lambda: s.js("return !!window.__t.button('Sign out')"), 10, "the profile menu")
            s.js("window.__t.click('Sign out')")
            s.sign_in(account["email"], account["password"])
            s.wait_text("Summer trip")
            s.wait_text("00:12")
        finally:
            s.close()
            double.close()
            shutil.rmtree(root, ignore_errors=True)


class UpdateButtonTest(unittest.TestCase):
    def test_an_offered_release_is_installed_from_the_button_and_the_program_restarts_into_it(self):
        root = tempfile.mkdtemp(prefix="tl-library-update-")
        os.makedirs(os.path.join(root, "feed"))
        double = DevServer("node", FRONTEND)
        feed = UpdateFeed(os.path.join(root, "feed"), PROGRAM)
        program_dir = os.path.join(root, "opt", "tessaline")
        program = feed.install(program_dir, "1.5.1")
        feed.publish("1.6.0")
        s, pid = None, None
        try:
            s = Session(root, double.settings_file, program=program, extra_env=feed.env())
            pid = program_pids(program)[0]
            account = double.info["account"]
            s.sign_in(account["email"], account["password"])
            # Offered by the check at start.
            s.wait_text("Update v1.6.0", 60)
            self.assertTrue(s.js("return window.__t.click('Update v1.6.0')"))
            # Installed, then restarted: the window goes and comes back in the same process.
            wait_until(lambda: not window_ids(), 120, "the window to close", step=0.05)
            wait_until(window_ids, 60, "the window after the restart")
            with open(os.path.join(program_dir, "release.txt")) as f:
                self.assertEqual(f.read(), "1.6.0\n")
            self.assertEqual(program_pids(program), [pid])
            self.assertEqual(os.readlink(f"/proc/{pid}/exe"), os.path.realpath(program))
        finally:
            if s:
                s.close()
            if pid:
                stop(pid)
            feed.close()
            double.close()
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    os.makedirs(ARTIFACTS, exist_ok=True)
    unittest.main(verbosity=2)
