"""The dub mix export in the real program (the test build with scripted
dialogs) against the loopback double, driven through WebKitWebDriver: takes
voiced through the dubbing service with the double answering an ffmpeg-made
MP3 tone, then "Dub mix" of the Export menu to a scripted path, read back by
ffprobe and ffmpeg's volumedetect.

  dubbing_export_e2e.py <tessaline-scripted> <frontend folder> <artifact folder>
"""
import base64
import json
import os
import re
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from editor_fixture import CORE, EditorFixture  # noqa: E402
from webdriver import wait_until  # noqa: E402

PROGRAM, FRONTEND, ARTIFACTS = sys.argv[1:4]
del sys.argv[1:4]

TONE_SECONDS = 0.9
ITEM = "[data-export-item=dub-mix]"

# Takes derived from the media item's clause groups, then "Generate all" through
# the dubbing service on the page's own editor core and the double.
GENERATE = CORE + """
const {projectId, mediaId} = args;
const platform = p.nativePlatform();
const services = s.createServices(platform, {settings: await s.loadAppSettings()});
const groups = core.subtitle.getClauseGroupsForMedia(mediaId);
const byId = new Map(groups.map((g) => [g.id, g]));
const desired = ed.buildDesiredTakes({groups});
core.dubbing.setTakes({mediaId, takes: ed.reconcileTakes({desired, persisted: [], groupsById: byId})});
const target = {
  projectId, mediaId, languageCode: 'es', isDubAudible: () => false,
  takes: () => core.dubbing.getMediaData(mediaId).takes.map((t) => {
    const span = ed.takeSpan(t.clauseGroupIds, byId);
    return {takeId: t.id, clauseGroupIds: t.clauseGroupIds, text: 'Hola ' + t.id.slice(0, 6),
            voiceId: 'double-ava', status: t.status, slotSec: span.end - span.start, revision: 0};
  }),
};
const toasts = [];
const dubbing = s.createDubbingService({
  commands: services.commands, backend: services.backendJobs, account: services.account,
  editor: () => core, toast: (title, description) => toasts.push([title, description]),
});
window.__dub = {done: false};
const report = () => ({
  toasts,
  duration: core.timeline.getTotalDuration(),
  takes: core.dubbing.getMediaData(mediaId).takes.map((t) => ({
    id: t.id, status: t.status, path: t.audioArtifactPath ?? null, ms: t.actualDurationMs ?? 0,
    start: ed.takeSpan(t.clauseGroupIds, byId).start})),
});
window.__dubReport = report;
dubbing.generation.generateAll(target).then(
  () => { window.__dub = {done: true, result: report()}; },
  (e) => { window.__dub = {done: true, error: String(e && e.stack || e)}; });
return true;
"""


def ffprobe_duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration:stream=sample_rate,channels",
                          "-of", "json", path], check=True, capture_output=True, text=True).stdout
    info = json.loads(out)
    return float(info["format"]["duration"]), info["streams"][0]


def max_volume(path, start, seconds):
    """ffmpeg's volumedetect over [start, start + seconds): the peak in dB."""
    err = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-ss", f"{start:.3f}", "-t", f"{seconds:.3f}",
                          "-i", path, "-af", "volumedetect", "-f", "null", "-"],
                         check=True, capture_output=True, text=True).stderr
    found = re.search(r"max_volume: (-?[\d.]+|-inf) dB", err)
    assert found, err[-400:]
    return float("-inf") if found.group(1) == "-inf" else float(found.group(1))


def shot(session, name):
    session.driver.screenshot(os.path.join(ARTIFACTS, f"editor-dub-mix-{name}.png"))


class DubMixExportTest(unittest.TestCase):
    def test_dub_mix_export(self):
        fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=10, translation=True)
        tone = os.path.join(fixture.root, "tone.mp3")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"sine=f=660:d={TONE_SECONDS}",
                        "-c:a", "libmp3lame", tone], check=True)
        with open(tone, "rb") as f:
            fixture.double.control("/dub-audio", {"audioBase64": base64.b64encode(f.read()).decode(),
                                                  "durationMs": int(TONE_SECONDS * 1000)})
        # Dubbing jobs walk to "completed" on their own.
        fixture.double.control("/script", {"stepMs": 50})
        s = fixture.start()
        try:
            fixture.open_editor(s)
            # Nothing voiced yet: the entry is there, and disabled.
            self.open_menu(s)
            self.assertTrue(s.js(f"return document.querySelector('{ITEM}').hasAttribute('data-disabled')"))
            s.driver.press("escape")

            s.page(GENERATE, {"projectId": fixture.project["projectId"], "mediaId": fixture.project["mediaId"]})
            try:
                wait_until(lambda: s.js("return window.__dub.done"), 120, "takes generated")
            except Exception:
                print("takes:", s.js("return window.__dubReport()"), file=sys.stderr)
                raise
            state = s.js("return window.__dub")
            self.assertNotIn("error", state)
            result = state["result"]
            self.assertEqual(result["toasts"], [])
            takes = result["takes"]
            self.assertGreaterEqual(len(takes), 5, takes)
            for take in takes:
                self.assertEqual(take["status"], "ready", take)
                self.assertEqual(take["ms"], int(TONE_SECONDS * 1000))
                self.assertTrue(os.path.isfile(take["path"]), take)

            wav = os.path.join(fixture.root, "mix.wav")
            s.script_dialogs([{"save": wav}])
            self.open_menu(s)
            s.driver.wait_for(f"return !document.querySelector('{ITEM}').hasAttribute('data-disabled')", 10)
            shot(s, "menu")
            self.click(s, ITEM)
            wait_until(lambda: "Dub audio exported" in s.js("return window.__t.text()"), 60, "export toast")
            shot(s, "exported")
            request = [e for e in s.dialog_log() if e["dialog"] == "save"][-1]["options"]
            self.assertEqual(request.get("defaultPath"), "Harbour-dub.wav", request)
            self.assertEqual([f["extensions"] for f in request["filters"]], [["wav"], ["mp3"]], request)

            duration, stream = ffprobe_duration(wav)
            self.assertAlmostEqual(duration, result["duration"], delta=0.005)
            self.assertEqual((stream["sample_rate"], stream["channels"]), ("44100", 2))
            for take in takes:
                # The tone sounds in the take's window, and the gap after it is silent.
                self.assertGreater(max_volume(wav, take["start"] + 0.1, TONE_SECONDS - 0.2), -30, take)
                self.assertLess(max_volume(wav, take["start"] + TONE_SECONDS + 0.2, 0.6), -60, take)

            # The same mix as MP3, chosen by the extension.
            mp3 = os.path.join(fixture.root, "mix.mp3")
            s.script_dialogs([{"save": mp3, "filter": 1}])
            self.open_menu(s)
            self.click(s, ITEM)
            wait_until(lambda: written(mp3), 60, "mp3 written")
            duration, _ = ffprobe_duration(mp3)
            self.assertAlmostEqual(duration, result["duration"], delta=0.1)
            self.assertGreater(max_volume(mp3, takes[-1]["start"] + 0.1, TONE_SECONDS - 0.2), -30)
        finally:
            shot(s, "last")
            s.close()
            fixture.close()

    def open_menu(self, s):
        box = s.js("return window.__t.box('button[aria-label=Export]')")
        s.driver.click_at(box["left"] + box["width"] / 2, box["top"] + box["height"] / 2)
        s.driver.wait_for(f"return !!document.querySelector('{ITEM}')", 10)

    def click(self, s, selector):
        box = s.js("return window.__t.box(arguments[0])", selector)
        s.driver.click_at(box["left"] + box["width"] / 2, box["top"] + box["height"] / 2)


def written(path):
    """The file exists and has stopped growing for half a second."""
    if not os.path.exists(path):
        return False
    size = os.path.getsize(path)
    time.sleep(0.5)
    return size > 0 and os.path.getsize(path) == size


if __name__ == "__main__":
    unittest.main()
