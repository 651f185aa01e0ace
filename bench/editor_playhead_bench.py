"""The cost of the timeline playhead during playback, on the editor page with
5,000 cues and a 5,000-cue translation track, in the real program (the test
build) against the loopback double: 4 s turns of the 60 fps clip with the
playhead shown and hidden, taken in turn in one session so both meet the same
machine load. Each turn prints its dropped frames and the web process's CPU
per animation frame; the anchor is a bare requestAnimationFrame loop on the
paused page, measured in the same run.

Run through editor_playhead_bench.sh (virtual display and session bus).
usage: editor_playhead_bench.py <tessaline-scripted> <frontend folder> [turns, 4]
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "editor"))
sys.path.insert(0, HERE)
PROGRAM, FRONTEND = sys.argv[1:3]
from editor_fixture import EditorFixture  # noqa: E402
from editor_figures import FRAMES, WRAP_INVOKE, dropped, frame_line, open_and_time, pause, play_frames, settle_upkeep  # noqa: E402
from editor_page_bench import cpu_line, tree_cpu_ms  # noqa: E402

TURNS = int(sys.argv[3]) if len(sys.argv) > 3 else 4
TURN_SECONDS = 4
SHOW = "document.querySelector('[data-playhead]').style.visibility = arguments[0] ? '' : 'hidden'; return true"


def main():
    fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=5000, translation=True)
    s = fixture.start()
    try:
        s.driver.wait_for("return location.pathname === '/projects'", 60)
        s.js(WRAP_INVOKE)
        open_and_time(fixture, s)
        settle_upkeep(s)
        s.driver.press("home")
        time.sleep(1)
        cpu0 = tree_cpu_ms()
        bare = s.page(FRAMES, [4000])
        print(f"load average {os.getloadavg()[0]:.1f}")
        print("  " + frame_line("bare requestAnimationFrame loop (anchor)", bare))
        print("    " + cpu_line(cpu0, tree_cpu_ms(), len(bare["deltas"])))
        totals = {True: [0, 0], False: [0, 0]}
        for turn in range(TURNS):
            for shown in (True, False):
                s.driver.press("home")
                s.js(SHOW, shown)
                time.sleep(0.5)
                cpu0 = tree_cpu_ms()
                run = play_frames(s, TURN_SECONDS)
                cpu = cpu_line(cpu0, tree_cpu_ms(), len(run["deltas"]))
                pause(s)
                d = run["deltas"]
                totals[shown][0] += dropped(d)
                totals[shown][1] += len(d) + dropped(d)
                label = f"turn {turn + 1}, playhead {'shown' if shown else 'hidden'}"
                print(f"  {frame_line(label, run)}; {cpu}; load {os.getloadavg()[0]:.1f}")
        s.js(SHOW, True)
        for shown in (True, False):
            lost, frames = totals[shown]
            print(f"playhead {'shown' if shown else 'hidden'}: dropped {lost} of {frames}"
                  f" ({lost / max(frames, 1) * 100:.2f} %) over {TURNS} turns (goal <= 1 %)")
    finally:
        s.close()
        fixture.close()


if __name__ == "__main__":
    main()
