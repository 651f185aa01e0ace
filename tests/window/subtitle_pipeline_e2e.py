"""The subtitle pipeline in the development program against the loopback double,
driven through the page's services chunk: a 35 s video with espeak-ng speech is
fingerprinted, prepared and collapsed by the real commands, its job created and
uploaded; completion arrives over realtime and lands on the closed project's
record on disk, then its pending translation to "es"; opened in the editor
core and re-segmented to 2 lines, groups whose envelopes match keep their ids.
Last, a job left open when the page goes away is finished by the reloaded
page's own start-up once its session is restored.

Run under xvfb-run and dbus-run-session (see CMakeLists.txt):
  subtitle_pipeline_e2e.py <development program> <node> <frontend folder> <artifact folder>
"""
import os
import subprocess
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
from double_server import SERVICES, DoubleWindowTest  # noqa: E402

DEV, NODE, FRONTEND, ARTIFACTS = sys.argv[1:5]
del sys.argv[1:5]

FFMPEG = ["ffmpeg", "-v", "error", "-y"]

# A closed project whose main track holds the clip, as the creation queue stores it.
SAVE_PROJECT = """
const now = new Date();
await services.storage.saveProject({
  metadata: {id: args.id, name: args.name, duration: args.duration, createdAt: now, updatedAt: now, folderId: null},
  tracks: [{id: 'main', name: 'Main Track', type: 'video', isMain: true, muted: false,
            elements: [{id: 'v', name: args.name, type: 'video', mediaId: 'm1', startTime: 0,
                        duration: args.duration, trimStart: 0, trimEnd: 0}]}],
  bookmarks: [],
  settings: {fps: 25, canvasSize: {width: 1280, height: 720}, originalCanvasSize: null,
             background: {type: 'color', color: '#000000'}, sourceLanguage: 'en', translationLanguage: 'es'},
  version: 9, clauseGroups: {}, dubbingData: {},
});
"""

GENERATE = SERVICES + SAVE_PROJECT + """
const jobs = services.subtitleStores.jobs;
if (args.translateTo) jobs.getState().setEntry('pendingTranslations', args.id, args.translateTo);
const phases = [];
const job = await services.subtitles.startSubtitleGeneration(
  {projectId: args.id, mediaId: 'm1', filePath: args.clip, sourceLanguage: 'en', mediaFilename: args.name},
  (x) => phases.push(x.phase));
return {job, phases: [...new Set(phases)]};
"""

STORED = SERVICES + """
const record = await services.commands('load_project_record', {projectId: args});
return {tracks: record.tracks.map((t) => ({name: t.name, cues: t.elements.map((e) => ({
          text: e.content, group: e.clauseGroupId}))})),
        groups: Object.fromEntries(Object.entries(record.clauseGroups ?? {}).map(([k, v]) => [k, v.length]))};
"""

RESEGMENT = SERVICES + """
const ed = await s.loadEditorServices();
const platform = p.nativePlatform();
const port = ed.createEditorPort(platform);
const jobs = services.subtitleStores.jobs;
const core = new ed.EditorCore({
  port,
  storage: {saveProject: (project) => services.storage.saveProject(project)},
  media: {getAssets: () => [], getAsset: () => undefined, updateAsset: () => {}, clear: () => {}},
  trackMap: {getTrackMap: () => jobs.getState().subtitleTrackMap,
             setTrackMapping: (k, m) => jobs.getState().setEntry('subtitleTrackMap', k, m)},
  toast: () => {},
});
core.project.setActiveProject(await services.storage.loadProject('p1'));
services.openProject = {editor: core};
const groups = () => core.subtitle.getClauseGroupsForMedia('m1').map((r) => ({
  id: r.id, start: Math.round(r.envelope.start * 1000), end: Math.round(r.envelope.end * 1000)}));
const before = groups();
services.subtitleStores.segmentation.getState().setMaxLines(2);
const rebuilt = await services.subtitles.reSegmentProject('p1');
const trackId = jobs.getState().getTrackMapping('p1', 'm1').trackId;
const lines = core.subtitle.getCuesForTrack(trackId).map((c) => c.content.split('\\n').length);
services.openProject = undefined;
core.dispose();
return {before, after: groups(), rebuilt, lines};
"""


def make_clip(folder, name, seconds, text, delay_ms):
    speech = os.path.join(folder, name + ".wav")
    subprocess.run(["espeak-ng", "-w", speech, text], check=True)
    clip = os.path.join(folder, name + ".mp4")
    subprocess.run(FFMPEG + ["-f", "lavfi", "-i", f"color=c=gray:s=320x240:r=25:d={seconds}", "-i", speech,
                             "-filter_complex", f"[1:a]adelay={delay_ms}|{delay_ms},apad=whole_dur={seconds}[a]",
                             "-map", "0:v", "-map", "[a]", "-c:v", "libx264", "-preset", "ultrafast",
                             "-c:a", "aac", "-t", str(seconds), clip], check=True)
    os.remove(speech)
    return clip


class SubtitlePipelineTest(DoubleWindowTest):
    program, node, frontend = DEV, NODE, FRONTEND

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The page's own start-up hears of this sign-in too and scopes the same user.
        cls.user = cls.s.value(SERVICES + """
          const {error} = await services.account.signInWithPassword(args.email, args.password);
          if (error) throw new Error(error);
          const {user} = await services.account.getSession();
          await services.userScope.setCurrentUser(user.id);
          await services.userScope.ensureLayout();
          await services.subtitleStores.jobs.hydrated;
          await services.subtitleStores.segmentation.hydrated;
          services.subtitleStores.segmentation.getState().setMaxLines(1);
          return user.id;""", cls.server.info["account"])

    def status_polls(self, job_id):
        path = "/api/subtitles/jobs/" + urllib.parse.quote(job_id, safe="")
        return sum(1 for e in self.server.control("/log") if e["method"] == "GET" and e["path"] == path)

    def wait(self, test, what, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = test()
            if value:
                return value
            time.sleep(0.05)
        self.fail("timed out waiting for " + what)

    def push_and_time_the_poll(self, job_id):
        """Advances the job right after a safety-interval poll, so a poll within 2 s came from realtime."""
        ticked = self.status_polls(job_id)
        self.wait(lambda: self.status_polls(job_id) > ticked, "a safety-interval poll", 10)
        before = self.status_polls(job_id)
        pushed = time.monotonic()
        self.server.control("/advance", {"jobId": job_id})
        self.wait(lambda: self.status_polls(job_id) > before, "the poll after the push", 10)
        return time.monotonic() - pushed

    def test_01_a_spoken_clip_is_transcribed_translated_and_resegmented(self):
        clip = make_clip(self.s.home, "talk", 35, "Good morning everyone. Today we talk about subtitles. "
                         "They help people follow the story. Thank you for listening.", 2000)
        made = self.s.value(GENERATE, {"id": "p1", "name": "talk.mp4", "duration": 35, "clip": clip,
                                       "translateTo": "es"})
        job_id = made["job"]["jobId"]
        # Long audio is collapsed to its speech before the upload.
        self.assertIn("chunking", made["phases"])
        self.assertEqual(made["phases"][-2:], ["submitted", "polling"])
        self.assertFalse(made["job"]["existing"])
        uploads = [e for e in self.server.control("/log")
                   if e["method"] == "POST" and e["path"].endswith("/upload")]
        self.assertEqual(len(uploads), 1)

        self.s.driver.wait_for("return window.__services.subtitleStores.jobs.getState()"
                               ".trackedJobs[arguments[0]]?.realtimeConnected === true", 30, job_id)
        for state in ("transcribing", "completed"):
            self.assertLess(self.push_and_time_the_poll(job_id), 2.0)
            self.assertEqual([j["state"] for j in self.server.control("/jobs") if j["jobId"] == job_id], [state])
        self.s.driver.wait_for("const j = window.__services.subtitleStores.jobs.getState();"
                               "return j.activeJobs.length === 0 && j.pendingTranslations.p1 === undefined", 90)

        stored = self.s.value(STORED, "p1")
        self.assertEqual([t["name"] for t in stored["tracks"]], ["Subtitles", "Translation", "Main Track"])
        source, translation = stored["tracks"][0]["cues"], stored["tracks"][1]["cues"]
        source_groups = list(dict.fromkeys(c["group"] for c in source))
        self.assertGreater(len(source_groups), 1)
        self.assertEqual(stored["groups"], {"m1": len(source_groups)})
        self.assertEqual(list(dict.fromkeys(c["group"] for c in translation)), source_groups)
        # The double marks each group's translated text once.
        self.assertEqual(sum(c["text"].startswith("[es] ") for c in translation), len(source_groups))

        got = self.s.value(RESEGMENT)
        self.assertEqual(got["rebuilt"], 1)
        self.assertLessEqual(max(got["lines"]), 2)
        old = {(g["start"], g["end"]): g["id"] for g in got["before"]}
        matched = [g for g in got["after"] if (g["start"], g["end"]) in old]
        self.assertGreater(len(matched), 0, got)
        for g in matched:
            self.assertEqual(g["id"], old[(g["start"], g["end"])])

    def test_02_a_job_left_open_is_finished_by_the_next_start(self):
        clip = make_clip(self.s.home, "short", 6, "A second project, finished after a restart.", 500)
        job_id = self.s.value(GENERATE, {"id": "p2", "name": "short.mp4", "duration": 6, "clip": clip,
                                         "translateTo": None})["job"]["jobId"]
        # The page goes away with the job open; the double finishes it meanwhile.
        self.services("services.subtitles.stopAll();")
        while self.server.control("/advance", {"jobId": job_id})["moved"]:
            pass
        d = self.s.driver
        d.execute("window.__before_reload = true; location.replace('/projects')")
        d.wait_for("return !window.__before_reload && document.body && document.body.dataset.ready === 'true'"
                   " && location.pathname === '/projects'", 30)
        # The restored session's start-up resumes the job and applies it to the closed record.
        stored = self.wait(lambda: (lambda r: r if r["tracks"][0]["name"] == "Subtitles" else None)(
            self.s.value(STORED, "p2")), "the resumed job's track", 60)
        self.assertGreater(len(stored["tracks"][0]["cues"]), 0)
        self.assertEqual(list(stored["groups"]), ["m1"])
        d.wait_for("const text = document.body.innerText; return text.includes('short') && text.includes('talk')", 30)
        d.screenshot(os.path.join(ARTIFACTS, "subtitle-pipeline-library.png"))


if __name__ == "__main__":
    os.makedirs(ARTIFACTS, exist_ok=True)
    unittest.main(verbosity=2)
