"""Clip audio in the real program under two sets of GStreamer plugins: the ones
a fresh machine gets from scripts/setup.sh, and those plus gstreamer1.0-libav
(the FFmpeg plugin many desktops carry), unpacked into the build folder and
never installed. Under both, clips of six formats decode through the program
to their length with their sound, the audio engine plays one, and the page
lives on: the web view's own decoders are never asked.

Run under xvfb-run and dbus-run-session (see CMakeLists.txt):
  clip_decode_e2e.py <program> <build folder>
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from page_client import PageSession  # noqa: E402

PROGRAM, BUILD = sys.argv[1], os.path.abspath(sys.argv[2])
del sys.argv[1:3]
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

FFMPEG = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"]
CLIP_CODECS = {
    "wav": ["-c:a", "pcm_s16le"],
    "mp3": ["-c:a", "libmp3lame"],
    "m4a": ["-c:a", "aac"],
    "opus": ["-c:a", "libopus"],
    "flac": ["-c:a", "flac"],
    "ogg": ["-c:a", "libvorbis"],
}

PRELUDE = """
const link = document.querySelector('link[rel=modulepreload][href*="/service-"]');
const s = await import(link.href);
const ed = await s.loadEditorServices();
const port = ed.createEditorPort(p.nativePlatform());
window.__ctx ??= new AudioContext();
const context = window.__ctx;
const clip = (path) => ({id: path, sourceKey: path, path, startTime: 0, duration: 2, trimStart: 0, trimEnd: 0,
                         muted: false});
"""

DECODE = PRELUDE + """
const [path] = args;
let out;
try {
  const decoder = await ed.nativeClipDecoder(port)(clip(path), context);
  let seconds = 0, peak = 0, rates = new Set();
  for await (const {buffer} of decoder.buffers(0)) {
    seconds += buffer.duration;
    rates.add(buffer.sampleRate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < channel.length; i += 7) peak = Math.max(peak, Math.abs(channel[i]));
  }
  decoder.dispose();
  out = {seconds, peak, rates: [...rates], contextRate: context.sampleRate};
} catch (error) {
  out = {error: String(error)};
}
// NaN and infinities do not pass through WebDriver: send the text.
return JSON.stringify(out);
"""

# A clip goes to the web view's audio output for a moment; afterwards the page
# must still answer. (Without a sound device the context may never start.)
PLAY = PRELUDE + """
const [path] = args;
const decoder = await ed.nativeClipDecoder(port)(clip(path), context);
await Promise.race([context.resume(), new Promise((r) => setTimeout(r, 1000))]);
const nodes = [];
for await (const {buffer, timestamp} of decoder.buffers(0)) {
  const node = context.createBufferSource();
  node.buffer = buffer;
  node.connect(context.destination);
  node.start(context.currentTime + 0.05 + timestamp);
  nodes.push(node);
}
await new Promise((r) => setTimeout(r, 700));
for (const node of nodes) node.stop();
return {nodes: nodes.length, state: context.state};
"""

CAN_PLAY_AAC = "return document.createElement('audio').canPlayType('audio/mp4; codecs=mp4a.40.2')"

SOUNDS = PRELUDE + """
const errors = [];
for (const assetPath of args) {
  try {
    await ed.decodePcm(port, {assetPath}, context.sampleRate);
    errors.push(null);
  } catch (error) {
    errors.push(error.message);
  }
}
return errors;
"""


def setup_plugin_files():
    """The GStreamer plugin files of the packages scripts/setup.sh brings, with what they depend on."""
    wanted = set()
    for listing in glob.glob(os.path.join(SOURCE, "scripts", "deps", "*.apt")):
        with open(listing) as f:
            for line in f:
                wanted.update(line.split("#")[0].split())
    closure = subprocess.run(
        ["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests", "--no-conflicts", "--no-breaks",
         "--no-replaces", "--no-enhances", *sorted(wanted)],
        check=True, capture_output=True, text=True).stdout
    packages = sorted({line.strip() for line in closure.splitlines()
                       if line.startswith("gstreamer1.0-") and not line.startswith(" ")})
    files = []
    for package in packages:
        listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True)
        if listed.returncode != 0:
            continue  # an alternative apt did not pick
        files += [f for f in listed.stdout.splitlines() if "/gstreamer-1.0/" in f and f.endswith(".so")]
    return packages, files


def libav_plugin_file(folder):
    """gstreamer1.0-libav's plugin, unpacked into `folder` once from the package that
    scripts/setup.sh downloads (or downloaded here when it has not run); never installed."""
    os.makedirs(folder, exist_ok=True)
    found = glob.glob(os.path.join(folder, "root", "usr", "lib", "*", "gstreamer-1.0", "libgstlibav.so"))
    if found:
        return found[0]
    debs = glob.glob(os.path.join(SOURCE, "third_party", "debs", "gstreamer1.0-libav_*.deb"))
    if not debs:
        subprocess.run(["apt-get", "download", "gstreamer1.0-libav"], cwd=folder, check=True,
                       stdin=subprocess.DEVNULL)
        debs = glob.glob(os.path.join(folder, "gstreamer1.0-libav_*.deb"))
    subprocess.run(["dpkg-deb", "-x", debs[0], os.path.join(folder, "root")], check=True)
    return glob.glob(os.path.join(folder, "root", "usr", "lib", "*", "gstreamer-1.0", "libgstlibav.so"))[0]


def plugin_environment(folder, files):
    """Only `files` as the system's plugins, through a folder of links, with a registry of their own."""
    shutil.rmtree(folder, ignore_errors=True)
    links = os.path.join(folder, "plugins")
    os.makedirs(links)
    for f in files:
        os.symlink(f, os.path.join(links, os.path.basename(f)))
    return {"GST_PLUGIN_SYSTEM_PATH_1_0": links, "GST_PLUGIN_PATH_1_0": "",
            "GST_REGISTRY_1_0": os.path.join(folder, "registry.bin")}


class ClipDecodeUnderPluginSets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.media = tempfile.mkdtemp(prefix="tl-clips-")
        cls.clips = {}
        for ext, codec in CLIP_CODECS.items():
            path = os.path.join(cls.media, f"tone.{ext}")
            subprocess.run(FFMPEG + ["-f", "lavfi", "-i", "sine=frequency=660:duration=2:sample_rate=44100",
                                     *codec, path], check=True, stdin=subprocess.DEVNULL)
            cls.clips[ext] = path
        cls.packages, cls.setup_files = setup_plugin_files()
        cls.plugins = os.path.join(BUILD, "test-artifacts", "gst-plugin-sets")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.media, ignore_errors=True)

    def run_clip_case(self, name, files):
        """Answers what the web view itself says of AAC under the set, to show which set it ran with."""
        env = plugin_environment(os.path.join(self.plugins, name), files)
        session = PageSession(PROGRAM, extra_env=env, timeout=120)
        try:
            web_view_aac = session.value(CAN_PLAY_AAC)
            for ext, path in self.clips.items():
                with self.subTest(plugins=name, clip=ext):
                    got = json.loads(session.value(DECODE, [path]))
                    self.assertNotIn("error", got, got)
                    self.assertAlmostEqual(got["seconds"], 2, delta=0.05)
                    self.assertGreater(got["peak"], 0.1)
                    self.assertEqual(got["rates"], [got["contextRate"]])
            played = session.value(PLAY, [self.clips["m4a"]])
            self.assertGreater(played["nodes"], 0, played)
            errors = session.value(SOUNDS, ["/nope.mp3", "/favicon.ico"])
            # An interface file is read from the program's own table: one it lacks is named,
            # one it has is opened (a picture has no sound).
            self.assertEqual(errors, ["Failed to open media file: No such interface file: /nope.mp3",
                                      "No audio stream in media file"])
            self.assertEqual(session.value("return 1 + 1"), 2, "the page died")
        finally:
            session.close()
        return web_view_aac

    def test_1_setup_plugins_only(self):
        self.assertIn("gstreamer1.0-plugins-base", self.packages)
        self.assertEqual(self.run_clip_case("setup", self.setup_files), "", "the set has an AAC decoder")

    def test_2_setup_plugins_and_libav(self):
        libav = libav_plugin_file(os.path.join(BUILD, "gst-libav"))
        self.assertNotEqual(self.run_clip_case("setup-and-libav", self.setup_files + [libav]), "",
                            "the FFmpeg plugin was not loaded")


if __name__ == "__main__":
    unittest.main(verbosity=2)
