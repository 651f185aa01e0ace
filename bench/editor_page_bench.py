"""The editor page with 5,000 cues and a 5,000-cue translation track, in the
real program (the test build) against the loopback double. Each figure is
printed beside its anchor, measured in the same run:

  opening: the open mark to the mark of every panel painted, beside one
    load_project_record call (its JSON read included) in the page, with the
    opening's phases (record, its read and the core's load, the first
    still, the render to each panel's first content);
  playback: 10 s of the 60 fps clip with the overlay, frame times p50/p95 and
    dropped frames, beside a bare requestAnimationFrame loop on the paused page;
    video frames painted per second, beside the bare pull loop of
    editor_core_player_bench.py into a canvas on screen (the same loop into a
    canvas below the viewport, which is never painted, printed too); the CPU time per rendered frame of the web
    process and of the program, for playback and for the bare loop (wall
    times follow the machine's load, so the load average is printed too, and
    a fixed piece of script work timed just before and after the playback);
  autosave: the longest main-thread stall while one autosave runs, beside the
    longest stall of the idle page;
  panel drag: preference writes and frame times during a 2 s handle drag.

Run through editor_page_bench.sh (virtual display and session bus).
usage: editor_page_bench.py <tessaline-scripted> <frontend folder> [cue count, 5000]
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "editor"))
sys.path.insert(0, HERE)
PROGRAM, FRONTEND = sys.argv[1:3]
from editor_fixture import CORE, EditorFixture  # noqa: E402
import editor_core_player_bench as player_bench  # noqa: E402
from editor_figures import (FRAMES, STALL_PROBE, WRAP_INVOKE, dropped_per_second, frame_line,  # noqa: E402
                            open_and_time, opening_lines, pause, play_frames, settle_upkeep,
                            stall_reset, speed_line, turns_line)

CUES = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
PLAY_SECONDS = 10


def tree_cpu_ms():
    """CPU time of this script's descendants (the program, its web and network
    processes), by process name: on a shared machine a frame's cost in CPU is
    steadier than its wall time."""
    children, ticks = {}, {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name, fields = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()
        children.setdefault(int(fields[1]), []).append(int(pid))
        ticks[int(pid)] = (name, int(fields[11]) + int(fields[12]))
    total, stack = {}, [os.getpid()]
    while stack:
        for child in children.get(stack.pop(), []):
            name, t = ticks[child]
            total[name] = total.get(name, 0) + t * 1000 / os.sysconf("SC_CLK_TCK")
            stack.append(child)
    return total


def cpu_line(before, after, frames):
    used = {k: after.get(k, 0) - before.get(k, 0) for k in after}
    web = sum(v for k, v in used.items() if k.startswith("WebKitWebProces"))
    program = sum(v for k, v in used.items() if not k.startswith("WebKit"))
    return (f"CPU per rendered frame: web process {web / max(frames, 1):.1f} ms,"
            f" program (player and window) {program / max(frames, 1):.1f} ms")


# The frame pulls of the last `seconds` of playback (WRAP_INVOKE installed): how many, their round trips.
PULLS = """
const from = arguments[0];
const calls = window.__bench.calls.filter((c) => c.command === 'mpv_render_frame' && c.start >= from && c.end);
const trips = calls.map((c) => c.end - c.start).sort((a, b) => a - b);
return {count: calls.length, p50: trips.length ? trips[Math.floor(trips.length / 2)] : 0,
        p95: trips.length ? trips[Math.floor(trips.length * 0.95)] : 0,
        seconds: (performance.now() - from) / 1000};
"""


# The clock's notifications while playing and the time its listeners (time display, scrub bar,
# overlay, playhead, lists that follow) took in them, per second of playback, with the moves of those
# beside the video made with each video frame; React renders they schedule run after and are not counted.
CLOCK_WORK = """
const playback = core.playback;
const w = window.__clockWork = {ticks: 0, ms: 0, beside: 0, besideMs: 0, start: null, seconds: 0};
const notify = playback.notify, present = playback.presentVideoFrame;
playback.notify = function (...a) {
  const t = performance.now();
  notify.apply(this, a);
  if (playback.isPlaying()) { w.ticks++; w.ms += performance.now() - t; w.start ??= t; }
};
// The listeners beside the video run right after its draw, in the same task.
playback.presentVideoFrame = function (draw) {
  return present.call(this, () => {
    const before = playback.currentTime, drawn = draw(), t = performance.now();
    queueMicrotask(() => {
      if (playback.currentTime !== before) { w.beside++; w.besideMs += performance.now() - t; }
    });
    return drawn;
  });
};
w.stop = () => { delete playback.notify; delete playback.presentVideoFrame; w.seconds = (performance.now() - w.start) / 1000; };
"""


# Scroll events while playing, by the scrolling box: a box that scrolls repaints, and beside the video
# the two repaints merge into one large one.
SCROLLS = """
const counts = window.__scrolls = {};
const name = (el) => el === document ? 'document' : el.getAttribute?.('aria-label') ||
  Object.keys(el.dataset ?? {})[0] || el.tagName.toLowerCase();
window.__scrollStop = () => document.removeEventListener('scroll', window.__scrollCount, true);
window.__scrollCount = (e) => { const k = name(e.target); counts[k] = (counts[k] ?? 0) + 1; };
document.addEventListener('scroll', window.__scrollCount, true);
"""


# Marks one autosave of the open project: the longest task before it starts (the edit's own) and
# its time from the start to the write answered; STALL_PROBE restarts when the save starts.
SAVE_WATCH = """
const project = core.project;
const save = project.saveCurrentProject;
window.__save = {};
project.saveCurrentProject = async function () {
  delete project.saveCurrentProject;
  window.__save.before = window.__stall.max;
  window.__stall.max = 0;
  const start = performance.now();
  try { return await save.call(project); } finally { window.__save.ms = performance.now() - start; }
};
"""


def main():
    fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=CUES, translation=True)
    s = fixture.start()
    try:
        # The bare pull loop first, while no editor holds the one player.
        s.driver.wait_for("return location.pathname === '/projects'", 60)
        s.page(player_bench.LOAD)
        bare = player_bench.bare_loops(s.page, fixture.clip)
        bare_fps = bare["painted"]["fps"]

        s.js(WRAP_INVOKE)
        opened = open_and_time(fixture, s)
        # The clause-group text upkeep that follows an opening settles first.
        upkeep = settle_upkeep(s)
        s.driver.press("home")
        time.sleep(1)
        cpu0 = tree_cpu_ms()
        bare_frames = s.page(FRAMES, [5000])
        bare_cpu = cpu_line(cpu0, tree_cpu_ms(), len(bare_frames["deltas"]))
        cpu0 = tree_cpu_ms()
        pulls_from = s.js("return performance.now()")
        s.page(CORE + CLOCK_WORK)
        s.js(SCROLLS)
        playing = play_frames(s, PLAY_SECONDS)
        playing_cpu = cpu_line(cpu0, tree_cpu_ms(), len(playing["deltas"]))
        pulls = s.js(PULLS, pulls_from)
        clock = s.js("const w = window.__clockWork; w.stop();"
                     "return {ticks: w.ticks, ms: w.ms, beside: w.beside, besideMs: w.besideMs, seconds: w.seconds}")
        scrolls = s.js("window.__scrollStop(); return window.__scrolls")
        timeline_blocks = s.js("return document.querySelectorAll('[data-timeline-rows] [data-element-id]').length")
        pause(s)
        editor_fps = playing["paints"] / playing["seconds"]

        # Autosave: one edit, then the longest stall from the save's start (the debounce after the
        # edit) until its write has answered; the edit's own tasks before it are printed apart.
        time.sleep(2)
        s.js(STALL_PROBE)
        time.sleep(1)
        idle_stall = stall_reset(s)
        s.page(CORE + SAVE_WATCH)
        s.page(CORE + """
            const track = core.timeline.getTracks().find((t) => t.id === args.trackId);
            const cue = track.elements[0];
            core.timeline.updateElements({updates: [{trackId: track.id, elementId: cue.id,
              updates: {content: cue.content + ' again'}}]});""", {"trackId": fixture.project["sourceTrackId"]})
        s.driver.wait_for("return window.__save.ms !== undefined", 30)
        time.sleep(0.2)
        save = s.js("window.__stall.on = false; return {...window.__save, max: window.__stall.max}")

        # A 2 s drag of the handle between the tools and the preview.
        handle = s.js("const h = document.querySelectorAll('[data-separator]')[0].getBoundingClientRect();"
                      "return {x: h.left + h.width / 2, y: h.top + h.height / 2}")
        writes_before = s.js("return window.__bench.calls.filter((c) => c.args === 'tessaline:panel-sizes').length")
        s.js("window.__dragFrames = null; (async () => {" + FRAMES.replace("const [ms] = args;", "const ms = 2400;")
             .replace("return {deltas", "window.__dragFrames = {deltas") + "})(); return true")
        s.driver.drag((handle["x"], handle["y"]), (handle["x"] + 200, handle["y"]), steps=100, pause_ms=20)
        drag_frames = s.driver.wait_for("return window.__dragFrames", 10)
        time.sleep(0.5)
        writes = s.js("return window.__bench.calls.filter((c) => c.args === 'tessaline:panel-sizes').length") \
            - writes_before
    finally:
        s.close()
        fixture.close()

    print(f"Editor page, {fixture.project['cueCount']} cues with a {CUES}-cue translation track, 60 fps 720p clip")
    for line in opening_lines(opened, "all panels"):
        print(line)
    print(f"  clause-group text upkeep after opening: {upkeep['count']} join_cue_texts calls,"
          f" done {upkeep['ms']:.0f} ms after the open mark")
    print("  " + frame_line(f"{PLAY_SECONDS} s of playback with the overlay", playing) + " (goal dropped <= 1 %)")
    print(f"    dropped in each second: {dropped_per_second(playing['deltas'])}")
    print(f"    the timeline followed the playhead with {timeline_blocks} element blocks rendered")
    print(f"    {turns_line(playing)}")
    print(f"    {speed_line(playing)}")
    print(f"    {playing_cpu}")
    print(f"    clock: {clock['ticks'] / clock['seconds']:.1f} notifications/s, its listeners"
          f" {clock['ms'] / clock['seconds']:.1f} ms/s of the main thread (React renders not counted);"
          f" beside the video, moved with a video frame {clock['beside'] / clock['seconds']:.1f} times/s,"
          f" {clock['besideMs'] / clock['seconds']:.1f} ms/s")
    print("    scroll events per second while playing: " + (", ".join(
        f"{k} {v / clock['seconds']:.1f}" for k, v in sorted(scrolls.items())) or "none"))
    print("    anchor, " + frame_line("bare requestAnimationFrame loop, paused page", bare_frames))
    print(f"      {bare_cpu}")
    print(f"    machine load average at the end: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"  video frames painted: {editor_fps:.1f} frames/s (goal >= 0.95 x anchor)")
    print(f"    frames pulled: {pulls['count'] / pulls['seconds']:.1f}/s (one paint each), round trip"
          f" p50 {pulls['p50']:.1f} ms, p95 {pulls['p95']:.1f} ms")
    lines = player_bench.bare_lines(bare)
    print(f"    {lines[0]} (editor_core_player_bench.py);"
          f" ratio {editor_fps / bare_fps:.2f}" if bare_fps > 0 else "    anchor: the bare loop drew nothing")
    print(f"    {lines[1]}")
    print(f"  longest main-thread task of one autosave: {save['max']:.1f} ms (from its start to its write"
          f" answered in {save['ms']:.0f} ms; the edit's own tasks before it: longest {save['before']:.1f} ms)")
    print(f"    anchor, longest task of the idle page over 1 s: {idle_stall:.1f} ms")
    print(f"  2 s panel-handle drag: {writes} preference writes; " + frame_line("frames", drag_frames))


if __name__ == "__main__":
    main()
