"""Accounts in the real program against the loopback double, through
WebKitWebDriver: two users in turn each keep their own folder and running job;
a session the double revokes goes back to sign-in with one message and the
job resumes after signing in again; the development server stopped and
started keeps the account, its projects and the remembered session.

  accounts_e2e.py <tessaline-scripted> <frontend folder> <artifact folder>
"""
import json
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "window"))
from double_server import DevServer  # noqa: E402
from library_session import KEEP_WEBSITE_DATA, Session, make_clip  # noqa: E402
from webdriver import wait_until  # noqa: E402

PROGRAM, FRONTEND, ARTIFACTS = sys.argv[1:4]
del sys.argv[1:4]

SESSION_ENDED = "Your session has ended. Please sign in again."


class AccountsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tl-accounts-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.clip = os.path.join(self.root, "talk.mp4")
        make_clip(self.clip)

    def start(self, state_dir=None):
        double = DevServer("node", FRONTEND, state_dir=state_dir)
        self.addCleanup(double.close)
        s = Session(self.root, double.settings_file, PROGRAM, extra_env=KEEP_WEBSITE_DATA)
        # One program at a time: a second one on the bus would hand over to the first.
        self.addCleanup(s.close)
        return double, s

    def text(self, s):
        return s.js("return window.__t.text()")

    def click(self, s, label):
        wait_until(lambda: s.js("return window.__t.click(arguments[0])", label), 30, label)

    def new_folder(self, s, name):
        self.click(s, "New folder")
        s.driver.wait_for("return !!document.querySelector('[role=dialog] input')", 10)
        s.js("window.__t.set('[role=dialog] input', arguments[0])", name)
        self.click(s, "Create")
        s.wait_text(name)

    def new_project_with_job(self, s, double):
        """A project from the clip; its transcription job waits at the double."""
        known = {j["jobId"] for j in double.control("/jobs")}
        s.script_dialogs([{"open": [self.clip]}])
        self.click(s, "New project")
        s.wait_text("Create new project")
        s.js("document.querySelector('[role=button][data-highlight]').click()")
        s.wait_text("1/10 selected.")
        s.js("window.__t.click('Create project')")
        s.wait_text("Transcribing", 120)
        return wait_until(lambda: [j for j in double.control("/jobs") if j["jobId"] not in known], 30, "the job")[0]

    def jobs_entry(self, s, user_id):
        entry = s.invoke("get_preference", {"key": f"tessaline:user:{user_id}:subtitle-jobs"}).get("ok")
        return [j["jobId"] for j in json.loads(entry)["state"]["activeJobs"]] if entry else []

    def finish(self, double, job):
        for _ in range(2):
            double.control("/advance", {"jobId": job["jobId"]})

    def test_two_users_in_turn_see_only_their_own_folders_projects_and_jobs(self):
        double, s = self.start()
        ann = double.info["account"]
        bob = {"email": "bob@tessaline.test", "password": "bob-password-1"}
        bob_id = double.control("/users", bob)["id"]

        s.sign_in(ann["email"], ann["password"])
        self.new_folder(s, "Ann's folder")
        ann_job = self.new_project_with_job(s, double)
        s.open_profile_menu("Sign out")
        s.driver.wait_for("return location.pathname === '/auth'", 30)

        s.sign_in(bob["email"], bob["password"])
        s.wait_text("let's create your first project")
        shown = self.text(s)
        for trace in ("Ann's folder", "Transcribing", "talk"):
            self.assertNotIn(trace, shown)
        self.new_folder(s, "Bob's folder")
        bob_job = self.new_project_with_job(s, double)
        self.assertEqual(self.jobs_entry(s, bob_id), [bob_job["jobId"]])
        s.driver.screenshot(os.path.join(ARTIFACTS, "accounts-bob.png"))
        s.open_profile_menu("Sign out")
        s.driver.wait_for("return location.pathname === '/auth'", 30)

        s.sign_in(ann["email"], ann["password"])
        s.wait_text("Ann's folder")
        s.wait_text("Transcribing")
        self.assertNotIn("Bob's folder", self.text(s))
        # Ann's job finishes under Ann's token: the result lands on her project.
        self.finish(double, ann_job)
        wait_until(lambda: "Transcribing" not in self.text(s), 90, "Ann's job to end")
        s.wait_text("00:12", 60)
        states = {j["jobId"]: j["state"] for j in double.control("/jobs")}
        self.assertEqual(states[ann_job["jobId"]], "completed")
        self.assertNotEqual(states[bob_job["jobId"]], "completed")

    def test_a_revoked_session_goes_back_to_sign_in_and_the_job_resumes_after(self):
        double, s = self.start()
        ann = double.info["account"]
        s.sign_in(ann["email"], ann["password"])
        job = self.new_project_with_job(s, double)
        # Nothing of the user's goes to the entry the machine shares.
        self.assertIsNone(s.invoke("get_preference", {"key": "tessaline:subtitle-jobs"}).get("ok"))
        double.control("/revoke", {"email": ann["email"]})
        # The next status poll is refused: the program signs out here and says why, once.
        s.driver.wait_for("return location.pathname === '/auth'", 60)
        s.wait_text(SESSION_ENDED)
        self.assertEqual(self.text(s).count(SESSION_ENDED), 1)
        s.driver.screenshot(os.path.join(ARTIFACTS, "accounts-session-ended.png"))
        stored = [k for k in s.js("return Object.keys(localStorage)") if "auth-token" in k]
        self.assertEqual(stored, [])

        s.sign_in(ann["email"], ann["password"])
        self.assertNotIn(SESSION_ENDED, self.text(s))
        s.wait_text("Transcribing")
        self.finish(double, job)
        wait_until(lambda: "Transcribing" not in self.text(s), 90, "the job to end")
        s.wait_text("00:12", 60)

    def test_the_development_server_stopped_and_started_keeps_the_account_and_its_projects(self):
        state = os.path.join(self.root, "dev-server")
        double, s = self.start(state)
        account = double.info["account"]
        s.sign_in(account["email"], account["password"])
        job = self.new_project_with_job(s, double)
        self.finish(double, job)
        wait_until(lambda: "Transcribing" not in self.text(s), 90, "the job to end")
        s.close()
        double.close()
        self.assertEqual(os.stat(state).st_mode & 0o777, 0o700)
        self.assertEqual(os.stat(os.path.join(state, "account.json")).st_mode & 0o777, 0o600)

        double, s = self.start(state)
        self.assertEqual(double.info["account"], account)
        # The remembered session is still good: straight to the library, the project listed.
        s.driver.wait_for("return location.pathname === '/projects'", 60)
        s.wait_text("00:12", 60)
        s.driver.wait_for("return !!document.querySelector('[data-project-id] a')", 30)
        s.js("document.querySelector('[data-project-id] a').click()")
        s.driver.wait_for("return location.pathname.startsWith('/editor/')", 30)
        self.assertTrue(s.js("return location.pathname").endswith(job["projectId"]))


if __name__ == "__main__":
    os.makedirs(ARTIFACTS, exist_ok=True)
    unittest.main(verbosity=2)
