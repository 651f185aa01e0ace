"""720p frames per second through the editor core's player bridge: a 60 fps
clip plays under MpvPlaybackController, and MpvFramePainter's frame pump draws
into a 1280x720 canvas. The anchor, in the same run, is the bare loop: pull a
frame on each "mpv:render-update" and putImageData it into a canvas on screen,
so the web view paints every frame as it paints the editor's video. The same
loop into a canvas below the viewport (never painted: the command channel and
the canvas copy alone) is printed beside it.

Run through editor_core_player_bench.sh (virtual display and session bus).
usage: editor_core_player_bench.py <program>
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "window"))
from page_client import PageSession  # noqa: E402

PROGRAM = sys.argv[1]
SECONDS = 8

LOAD = """
const link = document.querySelector('link[rel=modulepreload][href*="/service-"]');
const s = await import(link.href);
window.__ed = await s.loadEditorServices();
window.__platform = p.nativePlatform();
return null;
"""

BRIDGE = """
const [filePath, seconds] = args;
const ed = window.__ed, platform = window.__platform;
const port = ed.createEditorPort(platform);
const playback = new ed.PlaybackManager(() => seconds + 4);
const adapter = new ed.MpvCommandAdapter(port);
const controller = new ed.MpvPlaybackController(adapter, port);
const loaded = await controller.loadPrimaryVideo({filePath, tracks: [], playback});
if (!loaded.ready) throw new Error('player not ready');
const canvas = document.createElement('canvas');
canvas.width = 1280; canvas.height = 720;
canvas.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647';
document.body.append(canvas);
let frames = 0, counting = false;
const render = adapter.renderToCanvas.bind(adapter);
adapter.renderToCanvas = async (...a) => { const ok = await render(...a); if (ok && counting) frames++; return ok; };
const painter = new ed.MpvFramePainter({
  controller, playback, clock: ed.browserFrameClock, isPlayerReady: () => true, getCanvas: () => canvas,
  getProjectCanvasSize: () => ({width: 1280, height: 720}), getDisplaySize: () => ({width: 1280, height: 720}),
  devicePixelRatio: () => 1, getFps: () => 60, getPrimaryVideo: () => null,
});
const stopUpdates = [];
const stopPump = painter.startPrimaryMpvFramePump((callback) => {
  let stop = () => {};
  platform.listen('mpv:render-update', callback).then((u) => { stop = u; });
  stopUpdates.push(() => stop());
  return () => stop();
});
playback.play();
await controller.syncPlayState({isPlaying: true});
await new Promise((r) => setTimeout(r, 500));
counting = true;
const start = performance.now();
await new Promise((r) => setTimeout(r, seconds * 1000));
counting = false;
const fps = frames / ((performance.now() - start) / 1000);
stopPump();
playback.pause();
await controller.syncPlayState({isPlaying: false});
await loaded.dispose();
canvas.remove();
return fps;
"""

BARE = """
const [filePath, seconds, onScreen] = args;
const platform = window.__platform;
const canvas = document.createElement('canvas');
canvas.width = 1280; canvas.height = 720;
// Off screen it is where it always was: after the page's content, below the viewport.
if (onScreen) canvas.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647';
document.body.append(canvas);
const box = canvas.getBoundingClientRect();
const shown = box.bottom > 0 && box.top < innerHeight && box.right > 0 && box.left < innerWidth;
const ctx = canvas.getContext('2d');
let frames = 0, inFlight = false, wanted = false, counting = false, restarted = 0;
const pull = async () => {
  if (inFlight) { wanted = true; return; }
  inFlight = true;
  do {
    wanted = false;
    const frame = await platform.invoke('mpv_render_frame', {width: 1280, height: 720});
    ctx.putImageData(new ImageData(new Uint8ClampedArray(frame, 8), 1280, 720), 0, 0);
    if (counting) frames++;
  } while (wanted);
  inFlight = false;
};
const stops = [await platform.listen('mpv:render-update', () => { pull(); }),
               await platform.listen('mpv:playback-restart', () => { restarted++; })];
await platform.invoke('mpv_init');
await platform.invoke('mpv_pause');
await platform.invoke('mpv_load_file', {filePath});
for (let i = 0; i < 2000 && restarted === 0; i++) await new Promise((r) => setTimeout(r, 10));
await platform.invoke('mpv_play');
await new Promise((r) => setTimeout(r, 500));
counting = true;
const start = performance.now();
await new Promise((r) => setTimeout(r, seconds * 1000));
counting = false;
const fps = frames / ((performance.now() - start) / 1000);
while (inFlight) await new Promise((r) => setTimeout(r, 10));
for (const stop of stops) stop();
await platform.invoke('mpv_destroy');
canvas.remove();
return {fps, shown};
"""


def bare_loops(run, clip):
    """The bare loop painted on screen (the anchor), then below the viewport."""
    return {"painted": run(BARE, [clip, SECONDS, True]), "unpainted": run(BARE, [clip, SECONDS, False])}


def bare_lines(bare):
    painted, unpainted = bare["painted"], bare["unpainted"]
    return [f"anchor, bare pull loop, canvas on screen: {painted['fps']:.1f} frames/s"
            + ("" if painted["shown"] else " (canvas NOT on screen)"),
            f"  the same loop, canvas below the viewport (not painted): {unpainted['fps']:.1f} frames/s"
            + (" (canvas on screen)" if unpainted["shown"] else "")]


def main():
    # The clip lives in the session's home folder, which closing removes.
    s = PageSession(PROGRAM, timeout=120)
    try:
        clip = os.path.join(s.home, "clip-720p60.mp4")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                        "-i", f"testsrc2=s=1280x720:r=60:d={SECONDS + 6}", "-c:v", "libx264", "-preset",
                        "ultrafast", "-g", "60", "-pix_fmt", "yuv420p", clip], check=True, stdin=subprocess.DEVNULL)
        s.value(LOAD)
        bare = bare_loops(s.value, clip)
        bridge = s.value(BRIDGE, [clip, SECONDS])
    finally:
        s.close()
    print(f"720p frames through the editor core's player bridge, 60 fps clip, {SECONDS} s")
    print(f"  bridge (controller + frame pump, painted): {bridge:.1f} frames/s (goal >= 30)")
    for line in bare_lines(bare):
        print("  " + line)
    anchor = bare["painted"]["fps"]
    print(f"  ratio bridge / bare on screen: {bridge / anchor:.2f}" if anchor > 0 else "  ratio: bare loop drew nothing")


if __name__ == "__main__":
    main()
