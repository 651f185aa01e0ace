"""The page's side of clip audio, in the real program: a 1-hour AAC file (44.1 kHz
stereo) goes through the editor core's clip decoder.

- Time to the first audible window: from opening the decoder to holding its
  first buffer, at the start and in the middle of the hour; beside it, in the
  same run, the bare decode_audio_window call for the same window.
- Memory while playing that hour: the web process's resident size (not the
  script heap alone: a buffer's samples live outside it) is sampled while the
  decoder runs through the whole hour, flat out, paced at 60x real time, and
  flat out with a seek every 10 s of audio (a new run of the same decoder);
  the page keeps the buffers the audio manager would have queued (the playing
  one and those up to its 1 s ahead), handing each back when its node would
  have ended. The peak growth is printed beside the page's goal, the clip
  caches' bytes (none: they hold paths) plus one window, and beside the
  anchor: the same hour read through decode_audio_window alone, without audio
  buffers, in the same run (what the carrier and the allocator cost whatever
  the page does). Each flat-out figure is the median of three runs (the paced
  one a single run), after one unmeasured run of each script: the first run in a page also holds the script compilers'
  working memory (printed apart, as "cold"). Last, the flat-out hour in a
  page whose script engine runs without its optimizing compilers: what the
  page's own objects hold, apart from the memory the compilers and their
  code take while the loops run hot. Real nodes cannot stand in: the
  headless audio context stays suspended, so no node ever ends.

Run through clip_decode_bench.sh (virtual display and session bus).
usage: clip_decode_bench.py <program>
"""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "window"))
from page_client import PageSession  # noqa: E402

PROGRAM = sys.argv[1]
FFMPEG = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y"]

LOAD = """
const link = document.querySelector('link[rel=modulepreload][href*="/service-"]');
const s = await import(link.href);
window.__ed = await s.loadEditorServices();
window.__port = window.__ed.createEditorPort(p.nativePlatform());
window.__ctx = new AudioContext();
return window.__ctx.sampleRate;
"""

FIRST = """
const [path, at] = args;
const ed = window.__ed, port = window.__port, context = window.__ctx;
const clip = {id: 'c', sourceKey: 'c', path, startTime: 0, duration: 3600, trimStart: 0, trimEnd: 0, muted: false};
let t = performance.now();
const decoder = await ed.nativeClipDecoder(port)(clip, context);
const first = await decoder.buffers(at)[Symbol.asyncIterator]().next();
const firstMs = performance.now() - t;
decoder.dispose();
if (first.done || first.value.buffer.duration <= 0) throw new Error('no audio');
t = performance.now();
await port.invoke('decode_audio_window', {filePath: path, sampleRate: context.sampleRate, startTime: at,
                                          endTime: at + ed.WINDOW_SECONDS});
return {firstMs, bareMs: performance.now() - t};
"""

PLAY_HOUR = """
const [path, speed, seekEvery] = args;
const ed = window.__ed, port = window.__port, context = window.__ctx;
const clip = {id: 'c', sourceKey: 'c', path, startTime: 0, duration: 3600, trimStart: 0, trimEnd: 0, muted: false};
const decoder = await ed.nativeClipDecoder(port)(clip, context);
const queued = [];
const made = new WeakSet();
let buffers = 0, bufferBytes = 0, seconds = 0, runs = 0;
const t = performance.now();
for (let from = 0; from < 3600; ) {
  runs++;
  let inRun = 0;
  for await (const timed of decoder.buffers(from)) {
    queued.push(timed);
    if (!made.has(timed.buffer)) {
      made.add(timed.buffer);
      buffers++;
      bufferBytes += timed.buffer.length * timed.buffer.numberOfChannels * 4;
    }
    // The manager queues up to its limit ahead of the playing buffer; older ones have played, their nodes ended.
    while ((queued.length - 1) * ed.BUFFER_SECONDS > ed.AHEAD_LIMIT_SECONDS) queued.shift().release();
    seconds += timed.duration;
    inRun += timed.duration;
    // Paced at `speed` times real time (0: flat out); the page breathes between windows either way.
    const ahead = speed > 0 ? (seconds / speed) * 1000 - (performance.now() - t) : 0;
    if (ahead > 0 || queued.length === 1) await new Promise((r) => setTimeout(r, Math.max(0, ahead)));
    // A seek: this run stops, its queued nodes end, the next run starts where it was.
    if (seekEvery > 0 && inRun >= seekEvery) break;
  }
  for (const timed of queued.splice(0)) timed.release();
  from = seekEvery > 0 && inRun >= seekEvery ? seconds : 3600;
}
decoder.dispose();
return {seconds, runs, ms: performance.now() - t, buffers, bufferBytes,
        windowBytes: Math.round(ed.WINDOW_SECONDS * context.sampleRate) * 2 * 4};
"""

# The same hour window by window through the bare command, each answer read into
# the one before, at the same pace, without making audio buffers.
READ_HOUR = """
const [path, speed] = args;
const ed = window.__ed, port = window.__port, rate = window.__ctx.sampleRate;
const frames = Math.round(ed.WINDOW_SECONDS * rate);
let spent, next = 0, seconds = 0;
const t = performance.now();
for (;;) {
  const window = await ed.decodePcm(port, {filePath: path}, rate, {startTime: next / rate, endTime: (next + frames) / rate},
                                    spent);
  seconds += window.frames / rate;
  const ahead = speed > 0 ? (seconds / speed) * 1000 - (performance.now() - t) : 0;
  await new Promise((r) => setTimeout(r, Math.max(0, ahead)));
  if (window.ended) break;
  next += frames;
  spent = window.samples.buffer;
}
return {seconds, ms: performance.now() - t};
"""


def web_process(home):
    """The web process of the program started with HOME=home."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/comm") as f:
                if not f.read().startswith("WebKitWebProces"):
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"HOME={home}".encode() in f.read().split(b"\0"):
                    return int(pid)
        except OSError:
            continue
    raise RuntimeError("web process not found")


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def make_hour(folder):
    minute = os.path.join(folder, "minute.m4a")
    subprocess.run(FFMPEG + ["-f", "lavfi", "-i", "aevalsrc=0.2*sin(2*PI*440*t)|0.2*sin(2*PI*660*t):s=44100:d=60",
                             "-c:a", "aac", "-b:a", "160k", minute], check=True, stdin=subprocess.DEVNULL)
    listing = os.path.join(folder, "list.txt")
    with open(listing, "w") as f:
        f.write(f"file '{minute}'\n" * 60)
    hour = os.path.join(folder, "hour.m4a")
    subprocess.run(FFMPEG + ["-f", "concat", "-safe", "0", "-i", listing, "-c", "copy", hour], check=True,
                   stdin=subprocess.DEVNULL)
    return hour


def peak_figures(session, hour, cases):
    """Peak resident growth of the session's web process: {case name: ([bare...], [decoder...], last result)}."""
    pid = web_process(session.home)
    # Both loops are made once in the page, so every measured run goes through code already
    # compiled; a script sent per run would be compiled again each time, its compilers' memory counted.
    session.value("window.__playHour = async (...args) => {" + PLAY_HOUR + "};"
                  "window.__readHour = async (...args) => {" + READ_HOUR + "};")
    play_hour, read_hour = "return window.__playHour(...args);", "return window.__readHour(...args);"

    def peak_growth(script, args):
        time.sleep(2)
        baseline = rss_mib(pid)
        peak = [baseline]
        done = threading.Event()

        def sample():
            while not done.is_set():
                peak[0] = max(peak[0], rss_mib(pid))
                time.sleep(0.02)

        sampler = threading.Thread(target=sample)
        sampler.start()
        try:
            got = session.value(script, [hour] + args)
        finally:
            done.set()
            sampler.join()
        return got, peak[0] - baseline

    # Cold: the first run of each loop in this page, the script compilers at work.
    figures = {"cold": ([peak_growth(read_hour, [0])[1]], [peak_growth(play_hour, [0, 0])[1]], None)}
    for name, speed, seek_every, runs in cases:
        bare, play = [], []
        for _ in range(runs):
            bare.append(peak_growth(read_hour, [speed])[1])
            got, growth = peak_growth(play_hour, [speed, seek_every])
            play.append(growth)
        figures[name] = (bare, play, got)
    return figures


def spread(values):
    if len(values) == 1:
        return f"{values[0]:.1f} MiB"
    return f"{statistics.median(values):.1f} MiB (runs {min(values):.1f}..{max(values):.1f})"


def main():
    folder = tempfile.mkdtemp(prefix="tl-clip-bench-")
    hour = make_hour(folder)
    session = PageSession(PROGRAM, timeout=600)
    try:
        rate = session.value(LOAD)
        for at in (0, 1800):
            runs = [session.value(FIRST, [hour, at]) for _ in range(7)]
            first = statistics.median(r["firstMs"] for r in runs)
            bare = statistics.median(r["bareMs"] for r in runs)
            print(f"first audible window of a 1 h AAC file at {at} s ({rate} Hz): {first:.1f} ms (goal <= 100 ms); "
                  f"bare decode_audio_window for it in the same run: {bare:.1f} ms")

        cases = [("flat out", 0, 0, 3), ("at 60x real time", 60, 0, 1), ("flat out, a seek every 10 s", 0, 10, 3)]
        figures = peak_figures(session, hour, cases)
    finally:
        session.close()
    for name, *_ in cases:
        bare, play, got = figures[name]
        print(f"peak memory playing the 1 h file {name} ({got['seconds']:.0f} s of audio in {got['runs']} run(s), "
              f"{got['ms'] / 1000:.1f} s): {spread(play)}; goal: clip caches 0 (they hold paths) + one window "
              f"= {got['windowBytes'] / 2**20:.1f} MiB; anchor, the bare command at that pace: {spread(bare)}; "
              f"audio buffers made: {got['buffers']} ({got['bufferBytes'] / 2**20:.2f} MiB)")
    bare, play, _ = figures["cold"]
    print(f"cold (the first run of each in the page, script compilers included): decoder {spread(play)}, "
          f"bare command {spread(bare)}; the hour decoded whole would be {3600 * rate * 8 / 2**20:.0f} MiB")

    # The same flat-out hour with the script engine's optimizing compilers off: what the page's own
    # objects hold, without the memory those compilers and their code take while the loops run hot.
    session = PageSession(PROGRAM, extra_env={"JSC_useDFGJIT": "0", "JSC_useFTLJIT": "0"}, timeout=600)
    try:
        session.value(LOAD)
        figures = peak_figures(session, hour, [("flat out", 0, 0, 3)])
    finally:
        session.close()
    bare, play, got = figures["flat out"]
    print(f"optimizing compilers off, flat out: decoder {spread(play)} (window + audio buffers made: "
          f"{(got['windowBytes'] + got['bufferBytes']) / 2**20:.1f} MiB), bare command {spread(bare)}")


if __name__ == "__main__":
    main()
