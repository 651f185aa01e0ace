"""Player frames in the window program: a 1080p60 clip plays, the page pulls a
1280x720 frame on each "mpv:render-update" (one request in flight) and draws
it with putImageData. Prints frames/s and per-stage times beside their goals,
with the native render and repack measured by bench_player in the same run,
and each leg of one frame's round trip from the program's carrier trace
(CLOCK_MONOTONIC in the program and its web process, performance.now in the
page, tied together by the web process).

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
const [filePath, seconds, width, height, seekEveryMs, shown] = args;
const canvas = document.createElement('canvas');
canvas.width = width; canvas.height = height;
canvas.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647';
// Unshown, the page still draws but nothing reaches the screen: the
// difference is what painting the window costs.
if (shown) document.body.append(canvas);
const ctx = canvas.getContext('2d');
const times = {invoke: [], decode: [], draw: [], seek: []};
const marks = [];
let frames = 0, inFlight = false, wanted = false, counting = false, restarted = 0, spare;
const pull = async () => {
  if (inFlight) { wanted = true; return; }
  inFlight = true;
  do {
    wanted = false;
    const t0 = performance.now();
    // The frame drawn last goes back to be filled again.
    const frame = await p.invoke('mpv_render_frame', {width, height}, {reuse: spare});
    spare = undefined;
    const t1 = performance.now();
    const image = new ImageData(new Uint8ClampedArray(frame, 8), width, height);
    const t2 = performance.now();
    ctx.putImageData(image, 0, 0);
    const t3 = performance.now();
    spare = frame;
    if (counting) {
      frames++; times.invoke.push(t1 - t0); times.decode.push(t2 - t1); times.draw.push(t3 - t2);
      if (seekEveryMs === 0) marks.push([t0, t1, t3]);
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
return {fps: frames / elapsed, times, marks};
"""


def pct(values, q):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))]


def stage(name, values, goal="", mean=False):
    line = f"  {name:<44} p50 {pct(values, 0.5):6.1f} ms   p95 {pct(values, 0.95):6.1f} ms"
    if mean and values:
        line += f"   mean {statistics.fmean(values):6.1f} ms"
    print(line + goal)


def read_trace(path):
    events = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2:
                events.append((int(parts[1]) / 1e6, parts[0], parts[2] if len(parts) > 2 else ""))
    return sorted(events)


def legs_of(marks, events):
    """Each frame's events in time order, page marks mapped onto the monotonic
    clock by the web process's page-clock events; answers {leg: [ms]} for the
    frames whose legs follow the most common order."""
    clocks = [(float(detail), at) for at, leg, detail in events if detail and leg.endswith("-sent")]
    frames = []
    for t0, t1, t3 in marks:
        tie = next(((page, at) for page, at in clocks if t0 <= page <= t1), None)
        if tie is None:
            continue
        offset = tie[1] - tie[0]
        start, end = t0 + offset, t3 + offset
        inside = [(at, leg) for at, leg, _ in events if start <= at <= t1 + offset]
        seq = [(start, "page invoke")] + inside + [(t1 + offset, "page has buffer"), (end, "putImageData done")]
        frames.append(seq)
    if not frames:
        return [], 0
    orders = {}
    for seq in frames:
        orders.setdefault(tuple(leg for _, leg in seq), []).append(seq)
    order, chosen = max(orders.items(), key=lambda kv: len(kv[1]))
    legs = []
    for i in range(1, len(order)):
        legs.append((f"{order[i - 1]} -> {order[i]}", [seq[i][0] - seq[i - 1][0] for seq in chosen]))
    return legs, len(chosen)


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

        trace = os.path.join(folder, "carrier-trace.txt")
        s = PageSession(PROGRAM, extra_env={"TESSALINE_CARRIER_TRACE": trace}, timeout=120)
        try:
            page = s.value(PUMP, [clip, SECONDS, 1280, 720, 0, True])
            events = read_trace(trace)
            unshown = None
            if os.environ.get("WINDOW_PLAYER_BENCH_UNSHOWN"):
                open(trace, "w").close()
                unshown = s.value(PUMP, [clip, SECONDS, 1280, 720, 0, False])
                unshown_legs = legs_of(unshown["marks"], read_trace(trace))
            page_seeking = s.call(PUMP, [clip, SECONDS, 1280, 720, 200, True])
        except Exception as failure:  # the plain run's figures still print
            page_seeking = {"error": str(failure)}
        finally:
            s.close()
        legs, traced = legs_of(page["marks"], events)

        t = page["times"]
        carrier = [max(0.0, v - render_repack["p50"]) for v in t["invoke"]]
        load = " / ".join(f"{v:.1f}" for v in os.getloadavg())
        print(f"player frames, 1080p60 clip pulled at 1280x720 for {SECONDS} s (load average {load})")
        print(f"  drawn in the page: {page['fps']:.1f} frames/s (goal >= 30)")
        print(f"  native alone (bench_player): {plain['frames_per_second']:.1f} frames/s")
        print("  stages:")
        print(f"  {'render + repack (native)':<44} p50 {render_repack['p50']:6.1f} ms   "
              f"p95 {render_repack['p95']:6.1f} ms  (goal p95 <= 12 ms)")
        print(f"  {'repack alone (native)':<44} p50 {plain['repack_ms']['p50']:6.1f} ms   "
              f"p95 {plain['repack_ms']['p95']:6.1f} ms")
        stage("invoke round trip (page)", t["invoke"])
        stage("carrier (round trip - p50 render)", carrier, "  (goal <= 12 ms)")
        stage("page decode (ImageData)", t["decode"])
        stage("page draw (putImageData)", t["draw"])
        per_frame = statistics.median(t["invoke"]) + statistics.median(t["decode"]) + statistics.median(t["draw"])
        print(f"  one frame end to end: median {per_frame:.1f} ms (budget 33 ms)")

        print(f"  legs of one frame ({traced} of {len(page['marks'])} frames traced in the common order):")
        for name, values in legs:
            stage(name, values, mean=True)

        if unshown is not None:
            legs, traced = unshown_legs
            print(f"drawn into a canvas outside the document: {unshown['fps']:.1f} frames/s, round trip p50 "
                  f"{pct(unshown['times']['invoke'], 0.5):.1f} ms, p95 {pct(unshown['times']['invoke'], 0.95):.1f} ms")
            for name, values in legs:
                stage(name, values, mean=True)

        print("with a seek every 200 ms:")
        if "error" in page_seeking:
            print(f"  the page run failed: {page_seeking['error']}")
            return
        page_seeking = page_seeking["ok"]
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
