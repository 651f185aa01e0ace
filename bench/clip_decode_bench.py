"""The page's side of clip audio, in the real program: a 1-hour AAC file (44.1 kHz
stereo) goes through the editor core's clip decoder.

- Time to the first audible window: from opening the decoder to holding its
  first buffer, at the start and in the middle of the hour; beside it, in the
  same run, the bare decode_audio_window call for the same window.
- Memory while playing that hour: the web process's resident size is sampled
  while the decoder runs through the whole hour (faster than real time) and the
  page keeps the buffers the audio engine would have queued (its 2 s
  lookahead). Its peak growth is printed beside the page's bound: the clip
  caches' bytes (none: they hold paths) plus one window.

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
let seconds = 0;
const t = performance.now();
for await (const {buffer} of decoder.buffers(0)) {
  queued.push(buffer);
  // The engine queues up to its lookahead; older buffers have played and gone.
  while (queued.length * ed.BUFFER_SECONDS > 2) queued.shift();
  seconds += buffer.duration;
  // Paced at `speed` times real time (0: flat out); the page breathes between windows either way.
  const ahead = speed > 0 ? (seconds / speed) * 1000 - (performance.now() - t) : 0;
  if (ahead > 0 || queued.length === 1) await new Promise((r) => setTimeout(r, Math.max(0, ahead)));
}
return {seconds, ms: performance.now() - t, windowBytes: Math.round(ed.WINDOW_SECONDS * context.sampleRate) * 2 * 4};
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
        for speed in (0, 60):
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
                got = session.value(PLAY_HOUR, [hour, speed])
            finally:
                done.set()
                sampler.join()
            pace = f"at {speed}x real time" if speed else "flat out"
            print(f"playing the hour {pace} ({got['seconds']:.0f} s of audio in {got['ms'] / 1000:.1f} s): web process "
                  f"resident size {baseline:.0f} MiB before, peak growth {peak[0] - baseline:.1f} MiB; goal: the clip "
                  f"caches' bytes (0: they hold paths) + one window ({got['windowBytes'] / 2**20:.1f} MiB); "
                  f"the hour decoded whole would be {3600 * rate * 8 / 2**20:.0f} MiB")
    finally:
        session.close()


if __name__ == "__main__":
    main()
