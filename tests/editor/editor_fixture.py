"""A signed-in user with one project ready for the editor, shared by the editor's
end-to-end tests and benchmarks.

The project holds an ffmpeg-made 30 s 1280x720 60 fps clip with a tone on its
main track, a "Subtitles" track of cues made by the program's own engine (with
their clause groups) and its subtitle track mapping, and optionally a
translation track with one cue per source cue in the same clause group, and
optionally the transcription's word timings. The cue count and spacing (2.4 s)
are parameters: the engine is fed one short sentence per cue.

The data is written in a first program run after signing in (through the
page's services, as the interface itself writes it), then the program starts
again in the same home so that every store reads it at start.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "window"))
from double_server import DevServer  # noqa: E402
from page_client import CALL  # noqa: E402
from program_home import ScriptedDialogs, home_env  # noqa: E402
from webdriver import Driver, wait_until  # noqa: E402

CLIP_SECONDS = 30

# The app's editor core, for page calls: the services chunk is one module
# instance with the page's.
CORE = """
const link = document.querySelector('link[rel=modulepreload][href*="/service-"]');
const s = await import(link.href);
const ed = await s.loadEditorServices();
const core = ed.EditorCore.getInstance();
"""

# Page helpers: set a React-controlled field, find and click by label or text, read texts.
HELPERS = """
window.__t = {
  set(selector, value) {
    const el = document.querySelector(selector);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', {bubbles: true}));
  },
  button(text) {
    return [...document.querySelectorAll('button, [role=menuitem], a')].find((b) =>
      b.textContent.trim() === text || b.getAttribute('aria-label') === text || b.getAttribute('title') === text);
  },
  click(text) {
    const b = window.__t.button(text);
    if (!b) return false;
    b.click();
    return true;
  },
  text() { return document.body.innerText; },
  box(selector) {
    const el = document.querySelector(selector);
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
  },
};
return true;
"""

# Loads the services entry and the editor services into the page.
PRELUDE = """
const link = document.querySelector('link[rel=modulepreload][href*="/service-"]');
const s = await import(link.href);
const ed = await s.loadEditorServices();
const platform = p.nativePlatform();
const settings = await s.loadAppSettings();
const services = s.createServices(platform, {settings});
"""

# Makes the project: engine cues in chunks under the command's token limit,
# clause groups, the media record, the translation track and the mapping.
PREPARE = PRELUDE + """
const {clip, cueCount, translation, wordTimings} = args;
const spacing = args.spacing ?? 2.4;
await platform.invoke('ensure_filesystem_layout');
const info = await platform.invoke('get_local_file_info', {path: clip});
const WORDS = ['morning', 'light', 'falls', 'across', 'the', 'quiet', 'harbour', 'boats', 'drift', 'slowly'];
const PER_CHUNK = 2500;
let cues = [];
const allTokens = [];
for (let first = 0; first < cueCount; first += PER_CHUNK) {
  const tokens = [];
  const push = (token, type, start, end) =>
    tokens.push({token, type, start, end, speakerId: 'speaker_0', confidence: 1, rawType: type});
  for (let i = first; i < Math.min(cueCount, first + PER_CHUNK); i++) {
    // One sentence of four words per cue, `spacing` (2.4 s) apart.
    let at = i * spacing;
    for (let w = 0; w < 4; w++) {
      if (w > 0) push(' ', 'spacing', at - 0.05, at);
      push(WORDS[(i + w) % WORDS.length], 'word', at, at + 0.4);
      at += 0.45;
    }
    push('.', 'punctuation', at - 0.05, at - 0.05);
  }
  const blocks = await platform.invoke('build_subtitle_blocks_from_timed_tokens', {tokens, config: null});
  cues = cues.concat(blocks);
  if (wordTimings) allTokens.push(...tokens);
}
const now = new Date();
const project = s.createProject({name: 'Harbour', sourceLanguage: 'en', translationLanguage: 'es'}, now);
const projectId = project.metadata.id;
project.settings.fps = 60;
project.settings.canvasSize = {width: 1920, height: 1080};
const mediaId = s.newId();
const file = new File([], 'harbour.mp4');
s.registerFileDescriptor(file, {path: clip, size: info.size, lastModified: info.lastModified});
await services.storage.saveMediaAsset(projectId, {
  id: mediaId, name: 'harbour.mp4', type: 'video', sourcePath: clip, sourceStatus: 'resolved', file,
  size: info.size, lastModified: info.lastModified, width: 1280, height: 720, duration: __SECONDS__, fps: 60,
  audioStreamCount: 1,
});
const element = (cue, i, content, name) => ({
  ...ed.CUE_TEMPLATE_STYLE, id: s.newId(), name: name + ' ' + (i + 1), type: 'text', content,
  startTime: cue.startTime, duration: cue.endTime - cue.startTime, trimStart: 0, trimEnd: 0,
  sentenceIndex: cue.sentenceIndex, clauseGroupIndex: cue.clauseGroupIndex, clauseGroupId: cue.clauseGroupId,
  transform: {scale: 1, position: {x: 0, y: ed.sourceCueY(1080)}, rotate: 0}, opacity: 1,
});
const source = cues.map((c, i) => element(c, i, c.lines.join('\\n'), 'Subtitle'));
const main = project.tracks.find((t) => t.isMain);
main.elements = [{id: s.newId(), name: 'harbour.mp4', type: 'video', mediaId, startTime: 0,
                  duration: __SECONDS__, trimStart: 0, trimEnd: 0}];
const sourceTrack = {id: s.newId(), name: 'Subtitles', type: 'text', hidden: false, elements: source};
project.tracks = [sourceTrack, ...project.tracks];
const groups = ed.buildClauseGroupRecords(mediaId, cues);
let translationTrack = null;
if (translation) {
  const translated = cues.map((c, i) => {
    const e = element(c, i, 'Traduccion ' + (i + 1), 'Translation');
    e.transform = {...e.transform, position: {x: 0, y: ed.translationCueY(1080)}};
    return e;
  });
  translationTrack = {id: s.newId(), name: 'Translation (es)', type: 'text', hidden: false,
                      elements: translated};
  project.tracks = [translationTrack, ...project.tracks];
  for (const g of groups) g.translatedTextByLang = {es: 'Traduccion'};
}
project.clauseGroups = {[mediaId]: groups};
project.metadata.duration = Math.max(__SECONDS__, ...cues.map((c) => c.endTime));
await services.storage.saveProject(project);
if (wordTimings)
  await platform.invoke('save_word_timing_artifact', {projectId, jobId: 'fixture-job', artifact: {
    version: 1, jobId: 'fixture-job', provider: 'fixture', sourceLanguage: 'en', createdAt: now.toISOString(),
    tokens: allTokens}});
const jobs = services.subtitleStores.jobs;
// The mappings are kept per user: scope these services to the signed-in one.
await services.userScope.setCurrentUser((await services.account.getSession()).user.id);
await jobs.hydrated;
jobs.getState().setTrackMapping(projectId, mediaId, {
  trackId: sourceTrack.id, translationTrackId: translationTrack?.id, jobId: 'fixture-job', mediaId, projectId,
  mediaFingerprint: 'fixture', sourceLanguage: 'en', translationLanguage: translation ? 'es' : undefined,
});
// The store writes its entry asynchronously: read it back before the program closes.
for (let i = 0; i < 200; i++) {
  const stored = await platform.invoke('get_preference', {key: 'tessaline:subtitle-jobs'});
  if (stored && stored.includes(projectId)) break;
  await new Promise((r) => setTimeout(r, 25));
}
return {projectId, mediaId, sourceTrackId: sourceTrack.id, translationTrackId: translationTrack?.id ?? null,
        cueCount: cues.length, groupCount: groups.length};
""".replace("__SECONDS__", str(CLIP_SECONDS))


def make_clip(path, seconds=CLIP_SECONDS):
    """A 1280x720 60 fps clip with a 440 Hz tone."""
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=s=1280x720:r=60:d={seconds}",
                    "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
                    "-c:v", "libx264", "-preset", "ultrafast", "-g", "60", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-shortest", path], check=True, stdin=subprocess.DEVNULL)


class EditorSession(ScriptedDialogs):
    """The program under WebDriver in the fixture's home, against the fixture's double."""

    def __init__(self, program, root, settings_file, extra_env=None):
        home = os.path.join(root, "home")
        os.makedirs(home, exist_ok=True)
        self.root = root
        self.env = home_env(home, root, TESSALINE_TEST_SETTINGS_FILE=settings_file,
                            # The account session outlives a restart, as it does for a user.
                            TESSALINE_TEST_KEEP_WEBSITE_DATA="1")
        self.env.update(extra_env or {})
        self.driver = Driver(program, ["--automation"], env=self.env, timeout=120)
        self.driver.wait_for("return document.body && document.body.dataset.ready === 'true'", 60)

    def js(self, script, *args):
        self.driver.execute(HELPERS)
        return self.driver.execute(script, *args)

    def page(self, body, args=None):
        """Runs `body` in the page with the platform client `p`; its value, or AssertionError."""
        result = self.driver.execute_async(CALL, body, args)
        if "error" in result:
            raise AssertionError(f"page call failed: {result['error']}")
        return result["ok"]

    def invoke(self, name, args=None):
        return self.page("return await p.invoke(args.name, args.args);", {"name": name, "args": args or {}})

    def wait_text(self, text, timeout=60):
        wait_until(lambda: text in self.js("return window.__t.text()"), timeout, f"text {text!r}")

    def close(self):
        self.driver.quit()


class EditorFixture:
    """One double, one home and one prepared project; `start()` runs the program on it."""

    def __init__(self, program, frontend, cue_count=40, translation=True, spacing=2.4, word_timings=False):
        """`word_timings`: the transcription's word timings are kept on disk, as after a finished job."""
        self.program = program
        self.root = tempfile.mkdtemp(prefix="tl-editor-")
        self.clip = os.path.join(self.root, "harbour.mp4")
        make_clip(self.clip)
        self.double = DevServer("node", frontend)
        account = self.double.info["account"]
        self.email, self.password = account["email"], account["password"]
        try:
            self._prepare(cue_count, translation, spacing, word_timings)
        except BaseException:
            self.close()
            raise

    def _prepare(self, cue_count, translation, spacing, word_timings):
        s = self.start()
        try:
            s.driver.wait_for("return location.pathname === '/auth' && !!document.querySelector('#email')", 60)
            s.js("window.__t.set('#email', arguments[0]); window.__t.set('#password', arguments[1]);",
                 self.email, self.password)
            s.js("window.__t.click('Sign in')")
            s.driver.wait_for("return location.pathname === '/projects'", 60)
            self.project = s.page(PREPARE, {"clip": self.clip, "cueCount": cue_count, "translation": translation,
                                            "spacing": spacing, "wordTimings": word_timings})
        finally:
            s.close()

    def start(self, extra_env=None):
        return EditorSession(self.program, self.root, self.double.settings_file, extra_env)

    def open_editor(self, session, timeout=60):
        """From the library: a click on the project's card, then the editor with its preview."""
        session.driver.wait_for("return location.pathname === '/projects'", 60)
        card = f"[data-project-id=\"{self.project['projectId']}\"] a"
        session.driver.wait_for(f"return !!document.querySelector('{card}')", timeout)
        session.js(f"document.querySelector('{card}').click()")
        session.driver.wait_for("return location.pathname.startsWith('/editor/')", timeout)
        session.driver.wait_for("return !!document.querySelector('[data-preview-canvas]')", timeout)
        # Until its area is measured the canvas shows at the project's own size.
        session.driver.wait_for("const c = document.querySelector('[data-preview-canvas]');"
                                "return c && c.getBoundingClientRect().width < innerWidth / 2", timeout)

    def record(self, session):
        return session.invoke("load_project_record", {"projectId": self.project["projectId"]})

    def close(self):
        self.double.close()
        shutil.rmtree(self.root, ignore_errors=True)
