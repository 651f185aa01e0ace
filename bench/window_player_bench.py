"""Player frames in the window program: a 1080p60 clip plays, the page pulls a
1280x720 frame on each "mpv:render-update" (one request in flight) and draws
it with putImageData. Prints frames/s and per-stage times beside their goals,
with the native render and repack measured by bench_player in the same run.

Run through window_player_bench.sh (virtual display and session bus).
usage: window_player_bench.py <program> <bench_player>
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "window"))
from page_client import PageSession  # noqa: E402

PROGRAM, BENCH_PLAYER = sys.argv[1:3]
SECONDS = 10

PUMP = """
const [filePath, seconds, width, height, seekEveryMs] = args;
const canvas = document.createElement('canvas');
canvas.width = width; canvas.height = height;
canvas.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647';
document.body.append(canvas);
const ctx = canvas.getContext('2d');
const times = {invoke: [], decode: [], draw: [], seek: []};
let frames = 0, inFlight = false, wanted = false, counting = false, restarted = 0;
const pull = async () => {
  if (inFlight) { wanted = true; return; }
  inFlight = true;
  do {
    wanted = false;
    const t0 = performance.now();
    const frame = await p.invoke('mpv_render_frame', {width, height});
    const t1 = performance.now();
    const image = new ImageData(new Uint8ClampedArray(frame, 8), width, height);
    const t2 = performance.now();
    ctx.putImageData(image, 0, 0);
    const t3 = performance.now();
    if (counting) {
      frames++; times.invoke.push(t1 - t0); times.decode.push(t2 - t1); times.draw.push(t3 - t2);
    }
  } while (wanted);
  inFlight = false;
};
const stops = [await p.listen('mpv:render-update', () => { pull(); }),
               await p.listen('mpv:playback-restart', () => { restarted++; })];
await p.invoke('mpv_init');
await p.invoke('mpv_pause');
await p.invoke('mpv_load_file', {filePath});
for (let i = 0; i < 2000 && restarted === 0; i++) await new Promise((r) => setTimeout(r, 10));
await p.invoke('mpv_play');
await new Promise((r) => setTimeout(r, 500));
counting = true;
const start = performance.now();
let target = 0, seekTimer = null;
if (seekEveryMs > 0) seekTimer = setInterval(async () => {
  target = target >= 8 ? 0 : target + 1.3;
  const t = performance.now();
  await p.invoke('mpv_seek', {time: target});
  times.seek.push(performance.now() - t);
}, seekEveryMs);
await new Promise((r) => setTimeout(r, seconds * 1000));
counting = false;
const elapsed = (performance.now() - start) / 1000;
if (seekTimer) clearInterval(seekTimer);
while (inFlight) await new Promise((r) => setTimeout(r, 10));
for (const stop of stops) stop();
await p.invoke('mpv_destroy');
canvas.remove();
return {fps: frames / elapsed, times};
"""


def pct(values, q):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))]


def stage(name, values, goal=""):
    print(f"  {name:<28} p50 {pct(values, 0.5):6.1f} ms   p95 {pct(values, 0.95):6.1f} ms{goal}")


def main():
    folder = tempfile.mkdtemp(prefix="tl-player-bench-")
    try:
        clip = os.path.join(folder, "clip-1080p60.mp4")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                        "-i", f"testsrc2=s=1920x1080:r=60:d={SECONDS + 4}", "-c:v", "libx264", "-preset",
                        "ultrafast", "-g", "60", "-pix_fmt", "yuv420p", clip], check=True, stdin=subprocess.DEVNULL)

        native = [json.loads(line) for line in subprocess.run(
            [BENCH_PLAYER, clip, str(SECONDS)], check=True, capture_output=True, text=True).stdout.splitlines()]
        plain, seeking = native
        render_repack = plain["render_and_repack_ms"]

        s = PageSession(PROGRAM, timeout=120)
        try:
            page = s.value(PUMP, [clip, SECONDS, 1280, 720, 0])
            page_seeking = s.value(PUMP, [clip, SECONDS, 1280, 720, 200])
        finally:
            s.close()

        t = page["times"]
        carrier = [max(0.0, v - render_repack["p50"]) for v in t["invoke"]]
        print(f"player frames, 1080p60 clip pulled at 1280x720 for {SECONDS} s")
        print(f"  drawn in the page: {page['fps']:.1f} frames/s (goal >= 30)")
        print(f"  native alone (bench_player): {plain['frames_per_second']:.1f} frames/s")
        print("  stages:")
        print(f"  {'render + repack (native)':<28} p50 {render_repack['p50']:6.1f} ms   "
              f"p95 {render_repack['p95']:6.1f} ms  (goal p95 <= 12 ms)")
        print(f"  {'repack alone (native)':<28} p50 {plain['repack_ms']['p50']:6.1f} ms   "
              f"p95 {plain['repack_ms']['p95']:6.1f} ms")
        stage("invoke round trip (page)", t["invoke"])
        stage("carrier (round trip - p50 render)", carrier, "  (goal <= 12 ms)")
        stage("page decode (ImageData)", t["decode"])
        stage("page draw (putImageData)", t["draw"])
        per_frame = statistics.median(t["invoke"]) + statistics.median(t["decode"]) + statistics.median(t["draw"])
        print(f"  one frame end to end: median {per_frame:.1f} ms (budget 33 ms)")

        print("with a seek every 200 ms:")
        print(f"  drawn in the page: {page_seeking['fps']:.1f} frames/s; seek round trip p50 "
              f"{pct(page_seeking['times']['seek'], 0.5):.1f} ms, p95 {pct(page_seeking['times']['seek'], 0.95):.1f} ms")
        for key, label in (("render_lock_wait_ms", "render waits for the lock"),
                           ("seek_lock_wait_ms", "seek waits for the lock")):
            w = seeking[key]
            print(f"  {label:<28} p50 {w['p50']:6.2f} ms   p95 {w['p95']:6.2f} ms   max {w['max']:6.2f} ms"
                  f"  (a lock of its own for renders if waits reach 50 ms)")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
