"""The page's side of clip audio, in the real program: a 1-hour AAC file (44.1 kHz
stereo) goes through the editor core's clip decoder.

- Time to the first audible window: from opening the decoder to holding its
  first buffer, at the start and in the middle of the hour; beside it, in the
  same run, the bare decode_audio_window call for the same window.
- Memory while playing that hour: the web process's resident size (not the
  script heap alone: a buffer's samples live outside it) is sampled while the
  decoder runs through the whole hour, flat out and paced at 60x real time,
  and the page keeps the buffers the audio engine would have queued (its 2 s
  lookahead), handing each back when its node would have ended. Its peak
  growth is printed beside the page's bound, the clip caches' bytes (none:
  they hold paths) plus one window, and beside the same hour read through
  decode_audio_window alone, without audio buffers: what the carrier and the
  allocator cost whatever the page does. Real nodes cannot stand in: the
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
const [path, speed] = args;
const ed = window.__ed, port = window.__port, context = window.__ctx;
const clip = {id: 'c', sourceKey: 'c', path, startTime: 0, duration: 3600, trimStart: 0, trimEnd: 0, muted: false};
const decoder = await ed.nativeClipDecoder(port)(clip, context);
const queued = [];
const made = new Set();
let seconds = 0;
const t = performance.now();
for await (const timed of decoder.buffers(0)) {
  queued.push(timed);
  made.add(timed.buffer);
  // The engine queues up to its lookahead; older buffers have played, their nodes ended.
  while (queued.length * ed.BUFFER_SECONDS > 2) queued.shift().release();
  seconds += timed.duration;
  // Paced at `speed` times real time (0: flat out); the page breathes between windows either way.
  const ahead = speed > 0 ? (seconds / speed) * 1000 - (performance.now() - t) : 0;
  if (ahead > 0 || queued.length === 1) await new Promise((r) => setTimeout(r, Math.max(0, ahead)));
}
const bufferBytes = [...made].reduce((sum, b) => sum + b.length * b.numberOfChannels * 4, 0);
return {seconds, ms: performance.now() - t, buffers: made.size, bufferBytes,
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

        pid = web_process(session.home)

        def peak_growth(script, speed):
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
                got = session.value(script, [hour, speed])
            finally:
                done.set()
                sampler.join()
            return got, baseline, peak[0] - baseline

        for speed in (0, 60):
            _, _, bare = peak_growth(READ_HOUR, speed)
            got, baseline, growth = peak_growth(PLAY_HOUR, speed)
            pace = f"at {speed}x real time" if speed else "flat out"
            print(f"playing the hour {pace} ({got['seconds']:.0f} s of audio in {got['ms'] / 1000:.1f} s): web process "
                  f"resident size {baseline:.0f} MiB before, peak growth {growth:.1f} MiB (audio buffers made: "
                  f"{got['buffers']}, {got['bufferBytes'] / 2**20:.2f} MiB); goal: the clip "
                  f"caches' bytes (0: they hold paths) + one window ({got['windowBytes'] / 2**20:.1f} MiB); "
                  f"the bare command reading the hour at that pace in the same run: {bare:.1f} MiB; "
                  f"the hour decoded whole would be {3600 * rate * 8 / 2**20:.0f} MiB")
    finally:
        session.close()


if __name__ == "__main__":
    main()
