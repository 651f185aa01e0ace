"""The editor's timeline on the 5,000-cue project with its 5,000-cue
translation track, in the real program (the test build) against the loopback
double. Each figure is printed beside its anchor, measured in the same run:

  cue drag: frame times p50/p95 and the longest main-thread task over a
    scripted 2 s drag of a cue, beside a bare requestAnimationFrame loop of the
    same 2 s on the idle page and its longest task, and beside the same loop
    moving one small box each frame (what painting any change costs in this
    web view); the page's own work on the release (the mouseup's handlers with
    the renders they cause), the core's move with the renders it causes (a
    move within its track reaches the core in a task after the release is
    painted) and the longest task in the 1.5 s after it (the autosave's write
    among them), beside one JSON.stringify of the project; then, on a second
    drag, what each display changes: the panels and the bounding box of the
    changed elements (the engine repaints that box whole when changes lie far
    apart), during the drag, on the release and on the core's move;
  rendered blocks: element blocks in the page, beside the project's elements;
  zoom step: one "Zoom in" press until the next frame is painted, beside two
    bare animation frames and two frames that move one small box;
  playback with the timeline following: 10 s of the clip, frame times and
    dropped frames, beside the bare loop; and the first paint after opening
    with the timeline mounted, beside one load_project_record call.

Run through editor_timeline_bench.sh (virtual display and session bus).
usage: editor_timeline_bench.py <tessaline-scripted> <frontend folder>
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "editor"))
sys.path.insert(0, HERE)
PROGRAM, FRONTEND = sys.argv[1:3]
from editor_fixture import CORE, EditorFixture  # noqa: E402
from editor_figures import (FRAMES, STALL_PROBE, frame_line, open_and_time, opening_lines, pause,  # noqa: E402
                            dropped_per_second, over_beat, percentile, play_frames, stall_reset, speed_line, turns_line)

CUES = 5000
PLAY_SECONDS = 10
DRAG_MS = 2000

# Frames of `ms` started in the background, read back from window.__frames.
BACKGROUND_FRAMES = "window.__frames = null; (async () => {" + FRAMES.replace(
    "const [ms] = args;", "const ms = arguments[0];").replace("return {deltas", "window.__frames = {deltas") + "})();"

# A frame loop that moves one 20-pixel box on each frame: every frame paints.
PAINTED_FRAMES = """
const box = document.createElement('div');
box.style.cssText = 'position:fixed;left:0;top:0;width:20px;height:20px;background:#888;z-index:9999';
document.body.appendChild(box);
let i = 0, on = true;
const move = () => { if (!on) return; box.style.transform = `translateX(${(i++ % 50) * 2}px)`; requestAnimationFrame(move); };
requestAnimationFrame(move);
try {
""" + FRAMES + """
} finally { on = false; box.remove(); }
"""

# The page's own work on a mouseup: from the first listener (window, capture) to
# the last (window, bubble), React's renders between them included.
RELEASE_PROBE = """
window.__release = null;
window.addEventListener('mouseup', () => { window.__releaseStart = performance.now(); }, {capture: true, once: true});
window.addEventListener('mouseup', () => { window.__release = performance.now() - window.__releaseStart; }, {once: true});
return true;
"""

# The core's move from its call to the end of the renders it causes (React renders a store
# change in a microtask queued while the move notifies; this one is queued after it).
COMMIT_PROBE = CORE + """
window.__commit = null;
const timeline = core.timeline;
const move = timeline.moveElement;
timeline.moveElement = function (...a) {
  const t = performance.now();
  const result = move.apply(this, a);
  queueMicrotask(() => queueMicrotask(() => { window.__commit = performance.now() - t; }));
  delete timeline.moveElement;
  return result;
};
return true;
"""

# Where the drag's long tasks fall: each task over 50 ms, and whether a mouse
# handler (window capture to window bubble, React's renders between them) held
# it; the rest is the engine's style, layout and paint, or timers.
TASK_PROBE = """
window.__tasks = {long: [], handlers: []};
const T = window.__tasks;
for (const type of ['mousedown', 'mousemove', 'mouseup']) {
  let start = 0;
  window.addEventListener(type, () => { start = performance.now(); }, {capture: true});
  window.addEventListener(type, () => T.handlers.push([start, performance.now()]));
}
const channel = new MessageChannel();
let last = performance.now();
T.on = true;
channel.port1.onmessage = () => {
  const now = performance.now();
  if (now - last > 50) T.long.push([last, now]);
  last = now;
  if (T.on) channel.port2.postMessage(null);
};
channel.port2.postMessage(null);
return true;
"""

TASK_SPLIT = """
const T = window.__tasks;
T.on = false;
const inHandler = ([a, b]) => T.handlers.some(([s, e]) => e - s > 50 && s >= a - 1 && e <= b + 1);
return {count: T.long.length, handlers: T.long.filter(inHandler).length,
        longestHandler: Math.max(0, ...T.handlers.map(([s, e]) => e - s))};
"""

# What each display paints, as far as the page can see it: the elements changed
# (attributes, children, text) before each animation frame, grouped by panel,
# with the bounding box of their boxes, which the engine repaints whole when
# changes lie far apart. Boxes are read in the frame, so this runs on a drag of
# its own, apart from the timed one. Values set as properties (an input's text)
# are not seen.
DISPLAY_PROBE = CORE + """
const D = window.__displays = {on: true, frames: [], pending: new Set(), mouseup: null, move: null};
const panelOf = (el) => el.closest('[data-timeline]') ? 'timeline' : el.closest('[data-caption-list]') ? 'caption list'
  : el.closest('[data-preview-panel]') ? 'preview' : 'other';
const observer = new MutationObserver((records) => {
  for (const r of records) {
    const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
    if (el) D.pending.add(el);
    for (const n of r.addedNodes) if (n.nodeType === 1) D.pending.add(n);
  }
});
observer.observe(document.body, {subtree: true, attributes: true, childList: true, characterData: true});
window.addEventListener('mouseup', () => { D.mouseup = performance.now(); }, {capture: true, once: true});
const timeline = core.timeline;
const move = timeline.moveElement;
timeline.moveElement = function (...a) {
  D.move = performance.now();
  delete timeline.moveElement;
  return move.apply(this, a);
};
const tick = () => {
  if (!D.on) { observer.disconnect(); return; }
  if (D.pending.size) {
    const panels = new Set();
    let l = Infinity, t = Infinity, r = -Infinity, b = -Infinity;
    for (const el of D.pending) {
      if (!el.isConnected) continue;
      const box = el.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) continue;
      panels.add(panelOf(el));
      l = Math.min(l, box.left); t = Math.min(t, box.top); r = Math.max(r, box.right); b = Math.max(b, box.bottom);
    }
    D.pending.clear();
    if (panels.size) D.frames.push({at: performance.now(), panels: [...panels].sort(), w: Math.round(r - l), h: Math.round(b - t)});
  }
  requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
return true;
"""

DISPLAY_SPLIT = """
const D = window.__displays;
D.on = false;
const during = D.frames.filter((f) => f.at < D.mouseup);
const after = D.frames.filter((f) => f.at >= D.mouseup);
const release = after.filter((f) => D.move === null || f.at < D.move);
const commit = after.filter((f) => D.move !== null && f.at >= D.move).slice(0, 3);
const largest = during.reduce((m, f) => (f.w * f.h > m.w * m.h ? f : m), {w: 0, h: 0, panels: []});
return {during: during.length, manyPanels: during.filter((f) => f.panels.length > 1).length, largest, release, commit};
"""

# One JSON.stringify of the project as autosave writes it: the floor of any write.
STRINGIFY = CORE + """
const snapshot = core.project.currentSnapshot();
const t = performance.now();
JSON.stringify(snapshot);
return performance.now() - t;
"""

ZOOM_STEP = """
const button = [...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === args.label);
const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
await frame();
const t = performance.now();
if (button) button.click();
// React renders a click's update in a microtask: this one runs after it.
await Promise.resolve();
window.__zoomRender = performance.now() - t;
if (args.label === 'paint') {
  const box = document.createElement('div');
  box.style.cssText = 'position:fixed;left:0;top:0;width:20px;height:20px;background:#888;z-index:9999';
  document.body.appendChild(box);
  await frame();
  box.style.transform = 'translateX(10px)';
  await frame();
  box.remove();
  return performance.now() - t;
}
await frame();
await frame();
return performance.now() - t;
"""


def main():
    fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=CUES, translation=True)
    s = fixture.start()
    try:
        opened = open_and_time(fixture, s)
        s.driver.wait_for("return !!document.querySelector('[data-timeline-rows] [data-element-id]')", 60)
        s.driver.press("home")
        time.sleep(2)

        # Rendered blocks beside the project's elements.
        blocks = s.js("return document.querySelectorAll('[data-timeline-rows] [data-element-id]').length")
        elements = s.page(CORE + "return core.timeline.getTracks().reduce((n, t) => n + t.elements.length, 0);")

        # The idle anchors: a bare frame loop and the longest task over the same 2 s.
        s.js(STALL_PROBE)
        bare = s.page(FRAMES, [DRAG_MS])
        idle_stall = stall_reset(s)
        painted = s.page(PAINTED_FRAMES, [DRAG_MS])
        painted_stall = stall_reset(s)

        # A 2 s drag of the third source cue, frames counted meanwhile.
        cue = s.page(CORE + "const t = core.timeline.getTracks().find((x) => x.id === args.id);"
                            "return t.elements[2].id;", {"id": fixture.project["sourceTrackId"]})
        box = s.js("const r = document.querySelector(`[data-element-id=\"${arguments[0]}\"]`).getBoundingClientRect();"
                   "return {x: r.left + r.width / 2, y: r.top + r.height / 2}", cue)
        s.js(RELEASE_PROBE)
        s.page(COMMIT_PROBE)
        s.js(TASK_PROBE)
        s.js(BACKGROUND_FRAMES, DRAG_MS + 400)
        stall_reset(s)
        s.driver.drag((box["x"], box["y"]), (box["x"] + 300, box["y"]), steps=100, pause_ms=DRAG_MS // 100)
        drag = s.driver.wait_for("return window.__frames", 10)
        drag_stall = stall_reset(s)
        split = s.js(TASK_SPLIT)
        release_ms = s.driver.wait_for("return window.__release === null ? null : {ms: window.__release}", 10)["ms"]
        commit_ms = s.driver.wait_for("return window.__commit === null ? null : {ms: window.__commit}", 10)["ms"]
        # The autosave writes 800 ms after the last change.
        time.sleep(1.5)
        after_stall = stall_reset(s)
        stringify_ms = s.page(STRINGIFY)

        # The same drag of the fifth source cue, with what each display changes observed.
        cue5 = s.page(CORE + "const t = core.timeline.getTracks().find((x) => x.id === args.id);"
                             "return t.elements[4].id;", {"id": fixture.project["sourceTrackId"]})
        box5 = s.js("const r = document.querySelector(`[data-element-id=\"${arguments[0]}\"]`).getBoundingClientRect();"
                    "return {x: r.left + r.width / 2, y: r.top + r.height / 2}", cue5)
        s.page(DISPLAY_PROBE)
        s.driver.drag((box5["x"], box5["y"]), (box5["x"] + 300, box5["y"]), steps=100, pause_ms=DRAG_MS // 100)
        time.sleep(0.5)
        displays = s.js(DISPLAY_SPLIT)
        time.sleep(1.0)

        # One zoom step beside two bare frames.
        bare_step = s.page(ZOOM_STEP, {"label": "none"})
        painted_step = s.page(ZOOM_STEP, {"label": "paint"})
        zoom_ms, zoom_render = [], []
        for _ in range(3):
            zoom_ms.append(s.page(ZOOM_STEP, {"label": "Zoom in"}))
            zoom_render.append(s.js("return window.__zoomRender"))

        # Playback with the timeline following the playhead.
        s.driver.press("home")
        playing = play_frames(s, PLAY_SECONDS)
        followed = s.js("return document.querySelector('[data-timeline-tracks]').scrollLeft")
        pause(s)
        s.js("window.__stall.on = false; return true")
    finally:
        s.close()
        fixture.close()

    d = drag["deltas"]
    print(f"Editor timeline, {fixture.project['cueCount']} cues with a {CUES}-cue translation track")
    print(f"  2 s cue drag: frame p50 {percentile(d, 50):.1f} ms, p95 {percentile(d, 95):.1f} ms (goal p95 <= 16.7 ms);"
          f" longest main-thread task {drag_stall:.1f} ms (goal <= 50 ms)")
    print(f"    {over_beat(d)}; anchor, the box loop below: {over_beat(painted['deltas'])}")
    print(f"    tasks over 50 ms during the drag: {split['count']}, of which a mouse handler's:"
          f" {split['handlers']}; longest mouse handler with its renders {split['longestHandler']:.1f} ms")
    print(f"    anchor, bare requestAnimationFrame loop over 2 s: p50 {percentile(bare['deltas'], 50):.1f} ms,"
          f" p95 {percentile(bare['deltas'], 95):.1f} ms; longest task {idle_stall:.1f} ms")
    print(f"    anchor, the same loop moving one 20-px box each frame: p50 {percentile(painted['deltas'], 50):.1f} ms,"
          f" p95 {percentile(painted['deltas'], 95):.1f} ms; longest task {painted_stall:.1f} ms")
    print(f"    the release's handlers and renders: {release_ms:.1f} ms; the core's move with the renders it causes"
          f" (inside the release or in a task of its own): {commit_ms:.1f} ms")
    print(f"    longest task in the 1.5 s after the release (the autosave's write included): {after_stall:.1f} ms")
    print(f"      anchor, one JSON.stringify of the project as saved: {stringify_ms:.1f} ms")
    shown = lambda frames: "; ".join(f"{'+'.join(f['panels'])} {f['w']} x {f['h']} px" for f in frames) or "none"
    print(f"    what each display changes (a second drag, observed): {displays['during']} displays with changes"
          f" during the drag, {displays['manyPanels']} of them in more than one panel; the largest box of one"
          f" display's changes {displays['largest']['w']} x {displays['largest']['h']} px"
          f" ({'+'.join(displays['largest']['panels']) or 'none'})")
    print(f"      the release's displays: {shown(displays['release'])}; the core's move's: {shown(displays['commit'])}")
    print(f"  rendered element blocks: {blocks}")
    print(f"    anchor, elements in the project: {elements}")
    print(f"  one zoom step to the next painted frame: {percentile(zoom_ms, 50):.1f} ms (median of 3);"
          f" of which the page's render: {percentile(zoom_render, 50):.1f} ms")
    print(f"    anchor, two bare animation frames: {bare_step:.1f} ms; two frames moving one 20-px box:"
          f" {painted_step:.1f} ms")
    print("  " + frame_line(f"{PLAY_SECONDS} s of playback, timeline following", playing)
          + f" (goal dropped <= 1 %); tracks scrolled to {followed:.0f} px")
    print(f"    dropped in each second: {dropped_per_second(playing['deltas'])}")
    print(f"    {turns_line(playing)}")
    print(f"    {speed_line(playing)}")
    print("    anchor, " + frame_line("bare requestAnimationFrame loop, paused page", bare))
    for line in opening_lines(opened, "timeline mounted"):
        print(line)


if __name__ == "__main__":
    main()
