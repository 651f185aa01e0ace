"""Measuring shared by the editor's window benchmarks (page, timeline,
captions): the command log, frame intervals, the longest main-thread task, the
opening of the 5,000-cue project and its playback.
"""
import time

from editor_fixture import CORE

FRAME_MS = 1000 / 60

# Counts and times the program's commands by wrapping the page's invoke hook;
# `bytes` is the length of the JSON arguments sent.
WRAP_INVOKE = """
if (!window.__bench) {
  window.__bench = {calls: []};
  const original = window.__TESSALINE_INVOKE__;
  Object.defineProperty(window, '__TESSALINE_INVOKE__', {configurable: true, value(command, args, done, ...rest) {
    const parsed = command === 'set_preference' || command === 'mpv_render_frame' ? JSON.parse(args) : null;
    const entry = {command, args: command === 'set_preference' ? parsed.key
                     : command === 'mpv_render_frame' ? [parsed.width, parsed.height] : null,
                   bytes: typeof args === 'string' ? args.length : 0, start: performance.now()};
    window.__bench.calls.push(entry);
    return original(command, args, (kind, body) => { entry.end = performance.now(); done(kind, body); }, ...rest);
  }});
}
return true;
"""

# requestAnimationFrame intervals into `deltas` for `ms`, calling `each()` in every frame.
FRAME_LOOP = """
const deltas = [];
let last = null;
const end = performance.now() + ms;
await new Promise((resolve) => {
  const step = (t) => {
    if (last !== null) deltas.push(t - last);
    last = t;
    each();
    if (t < end) requestAnimationFrame(step); else resolve();
  };
  requestAnimationFrame(step);
});
"""

# Frame intervals of requestAnimationFrame for `ms`, with the preview canvas's paints counted.
FRAMES = """
const [ms] = args;
const canvas = document.querySelector('[data-preview-canvas]');
const ctx = canvas.getContext('2d');
let paints = 0;
const put = ctx.putImageData, draw = ctx.drawImage;
ctx.putImageData = function (...a) { paints++; return put.apply(this, a); };
ctx.drawImage = function (...a) { paints++; return draw.apply(this, a); };
const each = () => {};
""" + FRAME_LOOP + """
delete ctx.putImageData; delete ctx.drawImage;
return {deltas, paints, seconds: ms / 1000};
"""

# The longest gap between turns of a message-channel loop: the longest main-thread task.
STALL_PROBE = """
window.__stall = {max: 0, on: true};
const channel = new MessageChannel();
let last = performance.now();
channel.port1.onmessage = () => {
  const now = performance.now();
  window.__stall.max = Math.max(window.__stall.max, now - last);
  last = now;
  if (window.__stall.on) channel.port2.postMessage(null);
};
channel.port2.postMessage(null);
return true;
"""

OPEN_TO_READY = ("const o = performance.getEntriesByName('tessaline-editor-open').pop();"
                 "const r = performance.getEntriesByName('tessaline-editor-ready').pop();"
                 "return o && r && r.startTime > o.startTime ? r.startTime - o.startTime : null")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))] if ordered else 0.0


def dropped(deltas):
    return sum(max(0, round(d / FRAME_MS) - 1) for d in deltas)


def dropped_per_second(deltas):
    """Dropped frames in each second of a run, by when its frames ended: a cost at the start of a run
    (the first play after opening) shows apart from a steady one."""
    seconds, t = [], 0.0
    for d in deltas:
        t += d
        second = int(t // 1000)
        seconds.extend([0] * (second + 1 - len(seconds)))
        seconds[second] += max(0, round(d / FRAME_MS) - 1)
    return seconds


def over_beat(deltas):
    """Frames longer than one 60 Hz beat. The page's clock counts whole milliseconds, so a frame on the
    beat (16.7 ms) reads 16 or 17 ms and any loop that paints every frame has a p95 of 17 ms: this counts
    the frames that read more."""
    late = sum(1 for d in deltas if d > 17)
    return f"{late} of {len(deltas)} frames over one 60 Hz beat (over 17 ms on the 1 ms clock, {late / max(len(deltas), 1) * 100:.1f} %)"


def frame_line(label, run):
    d = run["deltas"]
    expected = len(d) + dropped(d)
    share = dropped(d) / expected * 100 if expected else 0
    return (f"{label}: frame p50 {percentile(d, 50):.1f} ms, p95 {percentile(d, 95):.1f} ms, "
            f"dropped {dropped(d)} of {expected} ({share:.2f} %)")


def stall_reset(s):
    """The longest task since the last reset (STALL_PROBE running)."""
    return s.js("const m = window.__stall.max; window.__stall.max = 0; return m")


# The opening's marks and commands, in ms after the open mark (WRAP_INVOKE installed before it):
# the page's marks, each panel's first content, the record's command and the player's file request.
OPENING_PHASES = """
const open = performance.getEntriesByName('tessaline-editor-open').pop().startTime;
const at = (name) => { const m = performance.getEntriesByName(name).pop(); return m ? m.startTime - open : null; };
const panels = performance.getEntriesByType('mark').filter((m) => m.name.startsWith('tessaline-editor-panel:')
  && m.startTime >= open).map((m) => [m.name.slice(m.name.indexOf(':') + 1), m.startTime - open]);
const call = (command) => (window.__bench?.calls ?? []).find((c) => c.command === command && c.start >= open);
const record = call('load_project_record'), file = call('mpv_load_file');
// The first frame asked for at more than the player's 2 x 2 probe: the first still.
const still = (window.__bench?.calls ?? []).find((c) => c.command === 'mpv_render_frame' && c.start >= open
                                                  && c.args && c.args[0] * c.args[1] > 4);
const render = at('tessaline-editor-render'), ready = at('tessaline-editor-ready');
// Frames (each a paint) from the render to the ready mark, and the longest gap between two: the
// longest task of the render, the first commit's included.
const frames = (window.__openFrames?.times ?? []).map((t) => t - open).filter((t) => t >= render && t <= ready + 1);
const marks = [render, ...frames, ready];
const gaps = marks.slice(1).map((t, i) => t - marks[i]);
if (window.__openFrames) window.__openFrames.on = false;
return {loaded: at('tessaline-editor-loaded'), render, ready, panels,
        record: record && record.end ? [record.start - open, record.end - open] : null,
        file: file ? file.start - open : null, still: still ? still.args : null,
        frames: frames.length, longest: Math.max(...gaps),
        writes: (window.__bench?.calls ?? []).filter((c) => c.command === 'set_preference' && c.start >= open
                                                    && c.start <= open + ready).map((c) => c.args)};
"""

# The animation frames of the opening, from before the click on until the phases are read.
OPEN_FRAMES = """
const f = window.__openFrames = {times: [], on: true};
const step = (t) => { f.times.push(performance.now()); if (f.on) requestAnimationFrame(step); };
requestAnimationFrame(step);
return true;
"""


def open_and_time(fixture, s, timeout=120):
    """Opens the fixture's project from the library: the open mark to every panel painted, its phases,
    and the anchor, one load_project_record call with its JSON read in the page."""
    s.driver.wait_for("return location.pathname === '/projects'", 60)
    s.js(WRAP_INVOKE)
    s.js(OPEN_FRAMES)
    fixture.open_editor(s, timeout=timeout)
    open_ms = s.driver.wait_for(OPEN_TO_READY, timeout)
    phases = s.js(OPENING_PHASES)
    load_ms = s.page("const t = performance.now();"
                     "await p.invoke('load_project_record', {projectId: args.id});"
                     "return performance.now() - t;", {"id": fixture.project["projectId"]})
    return {"open_ms": open_ms, "loaded_ms": phases["loaded"], "load_ms": load_ms, "phases": phases}


def opening_lines(opened, what):
    p = opened["phases"]
    lines = [f"  first paint after opening, {what}: {opened['open_ms']:.0f} ms (goal <= 1000 ms);"
             f" of which the project load {opened['loaded_ms']:.0f} ms,"
             f" the panels' first content {opened['open_ms'] - opened['loaded_ms']:.0f} ms",
             f"    anchor, load_project_record with its JSON read in the page: {opened['load_ms']:.0f} ms"]
    steps = []
    if p["record"]:
        start, end = p["record"]
        steps += [f"media and record asked {start:.0f}", f"record's reply {end - start:.0f}",
                  f"its JSON read and the core's load {p['loaded'] - end:.0f}"]
    if p["render"] is not None:
        steps += [f"first still fetched before the render {p['render'] - p['loaded']:.0f}"]
        steps += [f"render to {name} {t - p['render']:.0f}" for name, t in sorted(p["panels"], key=lambda x: x[1])]
    lines.append("    phases (ms): " + "; ".join(steps))
    if p["ready"] is not None and p["render"] is not None:
        still = f"{p['still'][0]}x{p['still'][1]}" if p["still"] else "none"
        lines.append(f"    frames painted from the render to the ready mark: {p['frames']},"
                     f" the longest task between them {p['longest'] or 0:.0f} ms; first still asked: {still}")
    lines.append(f"    preferences written while opening: {', '.join(p['writes']) or 'none'}")
    if p["file"] is not None:
        lines.append(f"    the player was asked for the file {p['file']:.0f} ms after the open mark")
    return lines


# Which animation frame showed each video frame and which moved the clock's listeners. Without
# compositing a frame's display paints the bounding box of all that changed since the last one, so a
# video frame shown with the listeners' changes (the timeline's playhead, far below it) repaints
# everything between them. Installed while playing, its frame callback runs after the clock's in every
# frame (callbacks run in the order asked for), so a notification belongs to the first frame whose
# callback ran at or after it; a video frame, painted between frames, shows in the first frame after it.
TURNS = CORE + """
const playback = core.playback;
const t = window.__turns = {frames: [], video: [], notes: [], on: true};
const proto = CanvasRenderingContext2D.prototype;
const put = proto.putImageData, draw = proto.drawImage;
const mark = (ctx) => { if (t.on && ctx.canvas.hasAttribute?.('data-preview-canvas')) t.video.push(performance.now()); };
proto.putImageData = function (...a) { mark(this); return put.apply(this, a); };
proto.drawImage = function (...a) { mark(this); return draw.apply(this, a); };
const own = Object.prototype.hasOwnProperty.call(playback, 'notify'), notify = playback.notify;
playback.notify = function (...a) {
  if (t.on && playback.isPlaying()) t.notes.push(performance.now());
  return notify.apply(this, a);
};
const step = () => { t.frames.push(performance.now()); if (t.on) requestAnimationFrame(step); };
requestAnimationFrame(step);
t.stop = () => {
  t.on = false;
  proto.putImageData = put; proto.drawImage = draw;
  if (own) playback.notify = notify; else delete playback.notify;
  const f = t.frames;
  const frameOf = (x) => { let lo = 0, hi = f.length;
    while (lo < hi) { const m = (lo + hi) >> 1; if (f[m] >= x) hi = m; else lo = m + 1; }
    return lo; };
  const moved = new Set(t.notes.map(frameOf));
  const shown = t.video.map(frameOf);
  return {video: shown.length, together: shown.filter((i) => moved.has(i)).length, frames: f.length};
};
"""


# A fixed piece of script work on the page's thread, the shortest of three: the shared machine's speed
# changes from minute to minute, and the same playback drops no frame in a fast minute and a few in a slow
# one, so each playback is printed beside how fast the machine ran the same work just before and after.
SPEED_PROBE = """
const numbers = new Float64Array(200000);
let x = 1;
for (let i = 0; i < numbers.length; i++) { x = (x * 16807) % 2147483647; numbers[i] = x; }
let best = Infinity;
for (let round = 0; round < 3; round++) {
  const t = performance.now();
  numbers.slice().sort();
  best = Math.min(best, performance.now() - t);
}
return best;
"""


def play_frames(s, seconds):
    """Plays from where the playhead is for `seconds` (Space on the page) and times its frames; `turns`
    counts the video frames shown in the same animation frame as a clock notification; `speed` holds the
    fixed script work's time just before and just after."""
    before = s.js(SPEED_PROBE)
    s.driver.press("space")
    s.driver.wait_for("return !!document.querySelector('[aria-label=Pause]')", 10)
    time.sleep(0.5)
    s.page(TURNS)
    playing = s.page(FRAMES, [seconds * 1000])
    playing["turns"] = s.js("return window.__turns.stop()")
    playing["speed"] = (before, s.js(SPEED_PROBE))
    return playing


def speed_line(run):
    before, after = run["speed"]
    return (f"machine speed: sorting 200,000 numbers on the page's thread took {before:.1f} ms just before the"
            f" playback and {after:.1f} ms just after (more in a slow minute of the shared machine)")


def turns_line(run):
    t = run["turns"]
    return (f"video frames shown in the same animation frame as a clock notification:"
            f" {t['together']} of {t['video']} ({t['frames']} animation frames)")


def pause(s):
    s.driver.press("space")
    s.driver.wait_for("return !!document.querySelector('[aria-label=Play]')", 10)


def settle_upkeep(s, timeout=180):
    """Waits out the clause-group text upkeep that follows an opening (a join per group, WRAP_INVOKE
    installed): its join_cue_texts calls and when the last answered after the open mark."""
    return s.driver.wait_for(
        "const joins = window.__bench.calls.filter((c) => c.command === 'join_cue_texts');"
        "const last = joins.length ? Math.max(...joins.map((c) => c.end ?? performance.now())) : 0;"
        "const open = performance.getEntriesByName('tessaline-editor-open').pop().startTime;"
        "return performance.now() - last > 1500 ? {count: joins.length, ms: Math.max(0, last - open)} : null",
        timeout)
