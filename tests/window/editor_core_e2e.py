"""The editor core in the real program, reached through the services chunk: a
project from a made 1280x720 video with a tone opens into the core, edits are
undone, redone and autosaved, the waveform builds, the thumbnail renders, and
the player paints and plays. Clip audio has its own test (clip_decode_e2e.py).

Run under xvfb-run and dbus-run-session (see CMakeLists.txt):
  editor_core_e2e.py <program> <artifact folder>
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from page_client import PageSession  # noqa: E402

PROGRAM, ARTIFACTS = sys.argv[1:3]
del sys.argv[1:3]

FFMPEG = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"]
# Loads the services chunk and the editor services; `s`, `ed` and `platform`
# are then at hand, and window.__e keeps what later steps share.
PRELUDE = """
const link = document.querySelector('link[rel=modulepreload][href*="/service-"]');
const s = await import(link.href);
const ed = await s.loadEditorServices();
const platform = p.nativePlatform();
const until = async (test, what, ms = 20000) => {
  const end = performance.now() + ms;
  while (!test() && performance.now() < end) await new Promise((r) => setTimeout(r, 20));
  if (!test()) throw new Error('timed out waiting for ' + what);
};
window.__e ??= {};
const e = window.__e;
"""

OPEN_AND_EDIT = PRELUDE + """
const [videoPath] = args;
await platform.invoke('set_current_user', {userId: 'editor_e2e'});
await platform.invoke('ensure_filesystem_layout');
const port = ed.createEditorPort(platform);
const cue = (id, start, content) => ({
  ...ed.CUE_TEMPLATE_STYLE, id, name: 'Subtitle', type: 'text', content, startTime: start, duration: 1,
  trimStart: 0, trimEnd: 0, clauseGroupId: 'g1', clauseGroupIndex: 0, sentenceIndex: 0,
  transform: {scale: 1, position: {x: 0, y: 252}, rotate: 0}, opacity: 1});
const now = new Date();
e.asset = {id: 'm1', name: 'clip.mp4', type: 'video', sourcePath: videoPath, sourceStatus: 'resolved',
           duration: 10, width: 1280, height: 720};
e.project = {
  metadata: {id: 'e2e-project', name: 'E2E', duration: 10, createdAt: now, updatedAt: now, folderId: null},
  tracks: [
    {id: 'subs', name: 'Subtitles', type: 'text', hidden: false,
     elements: [cue('c1', 0, 'Hello'), cue('c2', 1, 'world'), cue('c3', 3, 'again')]},
    {id: 'main', name: 'Main Track', type: 'video', isMain: true, muted: false,
     elements: [{id: 'v1', name: 'clip.mp4', type: 'video', mediaId: 'm1', startTime: 0, duration: 10,
                 trimStart: 0, trimEnd: 0}]},
  ],
  bookmarks: [],
  settings: {fps: 25, canvasSize: {width: 1280, height: 720}, originalCanvasSize: null,
             background: {type: 'color', color: '#000000'}, sourceLanguage: 'en', translationLanguage: null},
  version: 9, clauseGroups: {}, dubbingData: {},
};
let map = {};
const core = new ed.EditorCore({
  port,
  storage: {saveProject: (project) => port.invoke('save_project_record', {projectId: project.metadata.id, project})},
  media: {getAssets: () => [e.asset], getAsset: (id) => (id === 'm1' ? e.asset : undefined),
          updateAsset: (id, patch) => { Object.assign(e.asset, patch); }, clear: () => {}},
  trackMap: {getTrackMap: () => map, setTrackMapping: (k, m) => { map = {...map, [k]: m}; }},
  toast: () => {},
});
e.core = core;
core.project.setActiveProject(e.project);
const texts = () => core.timeline.getTracks().map((t) => t.elements.map((x) => x.content ?? x.id).join('|'));
const opened = texts();

core.timeline.insertElement({element: cue('new', 5, 'Inserted'),
                             placement: {mode: 'explicit', trackId: 'subs'}});
const merged = await core.cueEdits.edit('subs', (elements) => core.native.mergeCueDown({elements, targetCueId: 'c1'}));
const edited = texts();
core.command.undo();
const undoOne = texts();
core.command.undo();
const undoTwo = texts();
core.command.redo();
core.command.redo();
const redone = texts();
const lastEdit = performance.now();
let stored = null;
while (performance.now() - lastEdit < 4000) {
  stored = await platform.invoke('load_project_record', {projectId: 'e2e-project'});
  if (stored) break;
  await new Promise((r) => setTimeout(r, 20));
}
const savedAfterMs = performance.now() - lastEdit;
return {opened, mergedOk: merged.ok, edited, undoOne, undoTwo, redone, savedAfterMs,
        storedSubs: stored && stored.tracks.find((t) => t.id === 'subs').elements.map((x) => x.content)};
"""

WAVEFORM = PRELUDE + """
const port = ed.createEditorPort(platform);
const waveforms = new ed.WaveformManager({port, updateMedia: (id, patch) => Object.assign(e.asset, patch)});
await waveforms.init();
const progress = [];
waveforms.subscribeWaveformProgress({mediaId: 'm1'}, (x) => progress.push(x));
waveforms.ensureWaveform({projectId: 'e2e-project', mediaAsset: {...e.asset}});
await until(() => e.asset.waveformStatus === 'ready' && e.asset.waveformPath, 'the waveform', 60000);
const window10 = await waveforms.getWaveformWindow({projectId: 'e2e-project', mediaId: 'm1', startTime: 0, endTime: 10});
const bytes = new Uint8Array(window10);
waveforms.destroy();
return {statuses: [...new Set(progress.map((x) => x.status))], last: progress[progress.length - 1],
        path: e.asset.waveformPath, windowBytes: window10.byteLength, nonZero: bytes.some((b) => b !== 0)};
"""

THUMBNAIL = PRELUDE + """
const port = ed.createEditorPort(platform);
const core = e.core;
const url = await ed.renderProjectThumbnail(port, {project: core.project.getActive(),
  tracks: core.timeline.getTracks(), mediaAssets: [e.asset], duration: 10});
if (!url) throw new Error('no thumbnail');
const image = new Image();
image.src = url;
await image.decode();
return {prefix: url.slice(0, 23), width: image.naturalWidth, height: image.naturalHeight};
"""

PLAYER = PRELUDE + """
const port = ed.createEditorPort(platform);
const core = e.core;
const adapter = new ed.MpvCommandAdapter(port);
const controller = new ed.MpvPlaybackController(adapter, port);
const loaded = await controller.loadPrimaryVideo({filePath: e.asset.sourcePath, projectId: 'e2e-project',
  mediaId: 'm1', tracks: core.timeline.getTracks(), playback: core.playback});
if (!loaded.ready) throw new Error('player not ready');
const canvas = document.createElement('canvas');
canvas.width = 640; canvas.height = 360;
canvas.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647';
document.body.append(canvas);
const painted = await controller.seekAndRenderFrame({time: 4, width: 640, height: 360, canvas});
const data = canvas.getContext('2d').getImageData(0, 0, 640, 360).data;
let bright = 0;
for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 60) bright++;
const before = core.playback.currentTime;
core.playback.play();
await controller.syncPlayState({isPlaying: true});
await new Promise((r) => setTimeout(r, 1500));
const during = core.playback.currentTime;
core.playback.pause();
await controller.syncPlayState({isPlaying: false});
e.dispose = loaded.dispose;
return {painted, brightShare: bright / (640 * 360), before, during};
"""

CLOSE_PLAYER = PRELUDE + """
await e.dispose();
e.core.dispose();
return null;
"""

class EditorCoreInWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = PageSession(PROGRAM, timeout=120)
        media = os.path.join(cls.s.home, "media")
        os.makedirs(media)
        cls.video = os.path.join(media, "clip.mp4")
        # Black for the first 2 s, a test pattern after: a seek to 4 s must leave black.
        subprocess.run(FFMPEG + ["-f", "lavfi", "-i", "color=c=black:s=1280x720:r=25:d=2",
                                 "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25:d=8",
                                 "-f", "lavfi", "-i", "sine=frequency=440:duration=10",
                                 "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0,format=yuv420p[v]",
                                 "-map", "[v]", "-map", "2:a", "-c:v", "libx264", "-preset", "ultrafast",
                                 "-c:a", "aac", "-shortest", cls.video], check=True, stdin=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_1_project_opens_edits_undo_redo_and_autosave(self):
        got = self.s.value(OPEN_AND_EDIT, [self.video])
        self.assertEqual(got["opened"], ["Hello|world|again", "v1"])
        self.assertTrue(got["mergedOk"])
        self.assertEqual(got["edited"][0].split("|"), ["Hello world", "again", "Inserted"])
        self.assertEqual(got["undoOne"][0].split("|"), ["Hello", "world", "again", "Inserted"])
        self.assertEqual(got["undoTwo"], got["opened"])
        self.assertEqual(got["redone"], got["edited"])
        self.assertEqual(got["storedSubs"], ["Hello world", "again", "Inserted"])
        # The save follows the last edit by the autosave delay, not at once.
        self.assertGreaterEqual(got["savedAfterMs"], 700)
        self.assertLess(got["savedAfterMs"], 2500)

    def test_2_waveform_builds_with_progress_and_reads_back(self):
        got = self.s.value(WAVEFORM)
        self.assertIn("ready", got["statuses"])
        self.assertEqual(got["last"]["status"], "ready")
        self.assertAlmostEqual(got["last"]["readyUntilSec"], 10, delta=0.5)
        self.assertTrue(os.path.isfile(got["path"]), got["path"])
        self.assertGreater(got["windowBytes"], 0)
        self.assertTrue(got["nonZero"])

    def test_3_thumbnail_is_a_jpeg_of_the_canvas_size(self):
        got = self.s.value(THUMBNAIL)
        self.assertEqual(got, {"prefix": "data:image/jpeg;base64,", "width": 1280, "height": 720})

    def test_4_player_seeks_paints_and_plays(self):
        got = self.s.value(PLAYER)
        shot = os.path.join(ARTIFACTS, "editor-core-player.png")
        self.s.driver.screenshot(shot)
        self.assertGreater(os.path.getsize(shot), 1000)
        self.assertTrue(got["painted"])
        self.assertGreater(got["brightShare"], 0.3, "the frame at 4 s is mostly black")
        self.assertGreater(got["during"] - got["before"], 0.5, got)
        self.s.value(CLOSE_PLAYER)


if __name__ == "__main__":
    os.makedirs(ARTIFACTS, exist_ok=True)
    unittest.main(verbosity=2)
