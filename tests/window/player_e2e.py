"""The player in the real program: the page starts it, loads a clip made here,
pulls a frame on "mpv:render-update" and draws it.

Run under xvfb-run and dbus-run-session (see CMakeLists.txt):
  player_e2e.py <program> <artifact folder>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from page_client import PageSession  # noqa: E402

PROGRAM, ARTIFACTS = sys.argv[1:3]
del sys.argv[1:3]


def make_split_clip(path):
    """640x360, left half red, right half blue, 2 s at 30 fps, no sound."""
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", "color=c=0xFF0000:s=320x360:r=30:d=2",
                    "-f", "lavfi", "-i", "color=c=0x0000FF:s=320x360:r=30:d=2",
                    "-filter_complex", "[0:v][1:v]hstack=inputs=2,format=yuv420p[v]", "-map", "[v]",
                    "-c:v", "libx264", "-preset", "ultrafast", path], check=True, stdin=subprocess.DEVNULL)


def comma_decimal_locale(folder):
    """Environment that gives the program a German numeric locale, when one can be built."""
    done = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(folder, "de_DE.UTF-8")],
                          capture_output=True)
    return {"LOCPATH": folder, "LC_ALL": "de_DE.UTF-8"} if done.returncode == 0 else {}


PULL_AND_DRAW = """
const [filePath, width, height] = args;
let updates = 0, restarts = 0;
const stops = [await p.listen('mpv:render-update', () => { updates++; }),
               await p.listen('mpv:playback-restart', () => { restarts++; })];
const until = async (test, what) => {
  for (let i = 0; i < 1000 && !test(); i++) await new Promise((r) => setTimeout(r, 10));
  if (!test()) throw new Error('no ' + what);
};
try {
  await p.invoke('mpv_init');
  // The first update comes at start; rendering re-arms the event for the clip's frame.
  await until(() => updates > 0, 'mpv:render-update after init');
  const idle = new Uint8Array(await p.invoke('mpv_render_frame', {width: 4, height: 2}));
  if (idle.length !== 8 + 32 || idle[8] !== 0 || idle[11] !== 255) throw new Error('idle frame not black');
  const seen = updates;
  await p.invoke('mpv_pause');
  await p.invoke('mpv_load_file', {filePath});
  await until(() => restarts > 0 && updates > seen, 'mpv:render-update after the load');
  const frame = await p.invoke('mpv_render_frame', {width, height});
  const view = new DataView(frame);
  const canvas = document.createElement('canvas');
  canvas.width = view.getUint32(0, true);
  canvas.height = view.getUint32(4, true);
  canvas.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647';
  document.body.append(canvas);
  const ctx = canvas.getContext('2d');
  ctx.putImageData(new ImageData(new Uint8ClampedArray(frame, 8), canvas.width, canvas.height), 0, 0);
  const at = (x, y) => Array.from(ctx.getImageData(x, y, 1, 1).data);
  const raw = (x, y) => Array.from(new Uint8Array(frame, 8 + (y * canvas.width + x) * 4, 4));
  return {isArrayBuffer: frame instanceof ArrayBuffer, byteLength: frame.byteLength,
          width: canvas.width, height: canvas.height,
          raw: [raw(100, 180), raw(540, 180)], drawn: [at(100, 180), at(540, 180)]};
} finally {
  for (const stop of stops) stop();
}
"""


class PlayerInWindowTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tl-player-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.clip = os.path.join(self.folder, "split.mp4")
        make_split_clip(self.clip)
        # libmpv refuses a comma-decimal numeric locale; the program must not pass GTK's on.
        self.s = PageSession(PROGRAM, comma_decimal_locale(self.folder))
        self.addCleanup(self.s.close)

    def assertColour(self, pixel, rgb, tolerance=40):
        self.assertEqual(pixel[3], 255)
        for got, want in zip(pixel[:3], rgb):
            self.assertLessEqual(abs(got - want), tolerance, pixel)

    def test_page_pulls_and_draws_a_frame(self):
        got = self.s.value(PULL_AND_DRAW, [self.clip, 640, 360])
        self.assertTrue(got["isArrayBuffer"])
        self.assertEqual(got["byteLength"], 8 + 640 * 360 * 4)
        self.assertEqual([got["width"], got["height"]], [640, 360])
        for pixels in (got["raw"], got["drawn"]):
            self.assertColour(pixels[0], (255, 0, 0))
            self.assertColour(pixels[1], (0, 0, 255))
        shot = os.path.join(ARTIFACTS, "player-frame.png")
        self.s.driver.screenshot(shot)
        self.assertGreater(os.path.getsize(shot), 1000)

        self.assertEqual(self.s.value("return await p.invoke('mpv_destroy')"), None)
        self.assertEqual(self.s.call("return await p.invoke('mpv_pause')"),
                         {"error": {"code": "not_initialized", "message": "mpv is not initialized"}})
        # Argument errors of the player commands stay plain messages.
        self.assertEqual(self.s.call("return await p.invoke('mpv_seek', {})"),
                         {"error": "invalid args `time` for command `mpv_seek`: "
                                   "command mpv_seek missing required key time"})


if __name__ == "__main__":
    os.makedirs(ARTIFACTS, exist_ok=True)
    unittest.main(verbosity=2)
