"""The development program against the loopback double (the development server
of `make run`), driven through WebKitWebDriver: the page's own services sign in
from the page's origin, follow a job's row, save and load records and resolve
media, all through the real commands and the real network.

Run under xvfb-run and dbus-run-session (see CMakeLists.txt):
  double_e2e.py <development program> <shipped program> <node> <frontend folder> <artifact folder>
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from double_server import DoubleWindowTest  # noqa: E402
from page_client import PageSession  # noqa: E402

DEV, SHIPPED, NODE, FRONTEND, ARTIFACTS = sys.argv[1:6]
del sys.argv[1:6]

READ_SETTINGS = "const r = await fetch('/settings.json'); return await r.json();"


class DoubleTest(DoubleWindowTest):
    program, node, frontend = DEV, NODE, FRONTEND

    def sign_in(self):
        account = self.server.info["account"]
        return self.services("""
          const {error} = await services.account.signInWithPassword(args.email, args.password);
          if (error) throw new Error(error);
          const session = await services.account.getSession();
          return [session.user.email, session.access_token];""", account)

    def test_01_settings_name_the_server(self):
        settings = self.s.value(READ_SETTINGS)
        self.assertEqual(settings["accountUrl"], self.server.info["url"])
        self.assertEqual(settings["backendUrl"], self.server.info["url"] + "/api")

    def test_02_page_boots_with_inter_the_stored_dark_theme_and_text_field_menus(self):
        d = self.s.driver
        d.execute("localStorage.setItem('theme', 'dark'); window.__before_reload = true; location.replace('/')")
        # Nobody is signed in yet, so the guard shows sign-in (on the reloaded page, not the old one).
        d.wait_for("return !window.__before_reload && document.body && document.body.dataset.ready === 'true'"
                   " && location.pathname === '/auth'")
        got = self.s.value("""
          await document.fonts.ready;
          const menu = (el) => {
            const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
            el.dispatchEvent(e); return e.defaultPrevented;
          };
          const input = document.createElement('input');
          document.body.append(input);
          const blocked = [menu(document.body), menu(input)];
          input.remove();
          return {dark: document.documentElement.classList.contains('dark'),
                  scheme: getComputedStyle(document.documentElement).colorScheme,
                  family: getComputedStyle(document.body).fontFamily,
                  inter: document.fonts.check('16px Inter'),
                  loaded: [...document.fonts].filter((f) => f.family.includes('Inter') && f.status === 'loaded').length,
                  title: document.title, blocked};""")
        self.assertTrue(got["dark"], got)
        self.assertIn("Inter", got["family"])
        self.assertTrue(got["inter"])
        self.assertGreater(got["loaded"], 0, got)
        self.assertEqual(got["title"], "Tessaline Desktop")
        self.assertEqual(got["blocked"], [True, False])
        d.screenshot(os.path.join(ARTIFACTS, "window-dark.png"))

    def test_03_password_sign_in_from_the_page_origin(self):
        email, token = self.sign_in()
        self.assertEqual(email, self.server.info["account"]["email"])
        stored = self.s.value("return Object.values(localStorage).some((v) => v.includes(args))", token)
        self.assertTrue(stored)
        log = self.server.control("/log")
        sign_ins = [e for e in log if e["path"] == "/auth/v1/token" and e["method"] == "POST"]
        self.assertTrue(sign_ins)
        self.assertEqual({e.get("origin") for e in sign_ins}, {"app://localhost"})

    def test_04_job_channel_update_reaches_the_page(self):
        _, token = self.sign_in()
        wav = os.path.join(self.s.home, "speech.wav")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=300:d=2", "-y", wav], check=True)
        job_id = self.services("""
          const c = services.commands, backend = services.settings.backendUrl;
          await c('set_current_user', {userId: 'dev-user'});
          const {fingerprint} = await c('compute_media_fingerprint', {filePath: args.wav});
          const audio = await c('preprocess_subtitle_audio', {projectId: 'p1', mediaId: 'm1', filePath: args.wav});
          const job = await c('backend_json_request', {baseUrl: backend, path: '/subtitles/jobs', method: 'POST',
            body: {projectId: 'p1', mediaFingerprint: fingerprint, sourceLanguage: 'en', subtitleOptionsHash: 'h'},
            authToken: args.token});
          window.__job = {changes: 0, statuses: []};
          await new Promise((resolve) => services.account.followJob('subtitle_jobs', job.jobId,
            () => window.__job.changes++, (s) => { window.__job.statuses.push(s); if (s === 'SUBSCRIBED') resolve(); }));
          const manifest = {jobId: job.jobId, jobIdentityHash: job.jobIdentityHash, mediaFingerprint: fingerprint,
            sourceLanguage: 'en', subtitleOptionsHash: 'h', audioKey: job.jobId + '/input_audio.wav',
            audioSha256: audio.audioSha256, audioMimeType: 'audio/wav', audioDurationMs: audio.audioDurationMs,
            processedAudioDurationMs: audio.audioDurationMs, createdAt: new Date().toISOString(), mediaFilename: 'speech.wav'};
          await c('post_backend_form_data', {baseUrl: backend, path: '/subtitles/jobs/' + job.jobId + '/upload',
            payload: {fields: {manifest: JSON.stringify(manifest)},
                      file: {fieldName: 'audio', fileName: 'input_audio.wav', mimeType: 'audio/wav',
                             filePath: audio.audioFilePath}},
            authToken: args.token});
          return job.jobId;""", {"wav": wav, "token": token})
        self.assertTrue(self.server.control("/advance", {"jobId": job_id})["moved"])
        self.s.driver.wait_for("return window.__job.changes === 1")
        state = self.services("""
          const r = await services.commands('backend_json_request', {baseUrl: services.settings.backendUrl,
            path: '/subtitles/jobs/' + args.jobId, method: 'GET', body: null, authToken: args.token, timeoutSeconds: 15});
          return r.state;""", {"jobId": job_id, "token": token})
        self.assertEqual(state, "transcribing")

    def test_05_a_frozen_v3_record_is_saved_and_loaded_as_v9(self):
        with open(os.path.join(FRONTEND, "test/fixtures/project_records.json")) as f:
            v3 = json.load(f)["3"]
        got = self.services("""
          await services.userScope.setCurrentUser('dev-user');
          await services.userScope.ensureLayout();
          const id = args.metadata.id;
          await services.commands('save_project_record', {projectId: id, project: args});
          const project = await services.storage.loadProject(id);
          await services.storage.saveProject(project);
          const stored = await services.commands('load_project_record', {projectId: id});
          return [project.version, stored.version, project.metadata.name];""", v3)
        self.assertEqual(got, [9, 9, "Interview"])

    def test_06_a_wav_resolves_to_a_media_record_whose_url_serves_a_byte_range(self):
        wav = os.path.join(self.s.home, "tone.wav")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=d=1", "-y", wav], check=True)
        size = os.path.getsize(wav)
        got = self.services("""
          await services.userScope.setCurrentUser('dev-user');
          const resolved = await services.userScope.resolveSource(args);
          const file = new File([], 'tone.wav');
          s.registerFileDescriptor(file, {path: resolved.sourcePath, size: resolved.size, lastModified: resolved.lastModified});
          await services.storage.saveMediaAsset('p1', {id: 'm1', name: 'tone.wav', type: 'audio',
            sourceStatus: 'resolved', waveformStatus: 'pending', file});
          const asset = await services.storage.loadMediaAsset('p1', 'm1');
          const r = await fetch(asset.url, {headers: {Range: 'bytes=8-15'}});
          const bytes = new Uint8Array(await r.arrayBuffer());
          return [asset.sourceStatus, r.status, r.headers.get('content-range'), new TextDecoder().decode(bytes)];""",
                            wav)
        self.assertEqual(got, ["resolved", 206, f"bytes 8-15/{size}", "WAVEfmt "])


class ShippedProgramTest(unittest.TestCase):
    """Runs alone: a second program on the same bus would hand over to the first."""

    def test_the_shipped_program_ignores_the_development_settings_file(self):
        folder = tempfile.mkdtemp(prefix="tl-settings-")
        path = os.path.join(folder, "settings.json")
        with open(path, "w") as f:
            json.dump({"accountUrl": "http://127.0.0.1:9", "accountKey": "k",
                       "backendUrl": "http://127.0.0.1:9", "websiteUrl": "http://127.0.0.1:9"}, f)
        shipped = PageSession(SHIPPED, extra_env={"TESSALINE_DEV_SETTINGS_FILE": path})
        try:
            self.assertEqual(shipped.value(READ_SETTINGS)["accountUrl"], "https://account.tessaline.invalid")
        finally:
            shipped.close()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    os.makedirs(ARTIFACTS, exist_ok=True)
    unittest.main(verbosity=2)
