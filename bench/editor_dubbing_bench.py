"""Dubbing mode in the real program (the test build) against the loopback
double, entered through the top bar's mode switch. Each figure is printed
beside its anchor, measured in the same run:

  one take text edit, 1,500 clause groups with a ready take each: the edit
    committed as the take row commits it, then the dubbing state controller's
    own upkeep (its recomputes and staleness check, timed on the live
    controller), the program calls made and the longest main-thread task
    (goal: none over 50 ms), beside the same joins sent once and the longest
    task of the idle page;
  dub clips for 300 takes: A/B flipped to "dub" with the preview's switch
    while playing, until the audio engine's run holds the 300 clips (cold and
    warm cache), beside reading the same files through their asset URLs alone;
  the dub mix of 300 takes over 10 minutes from the Export menu (click to the
    finished file), beside the same export_dubbing_audio call made directly.

Run through editor_dubbing_bench.sh (virtual display and session bus).
usage: editor_dubbing_bench.py <tessaline-scripted> <frontend folder>
"""
import base64
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "editor"))
sys.path.insert(0, HERE)
PROGRAM, FRONTEND = sys.argv[1:3]
from editor_fixture import CORE, EditorFixture  # noqa: E402
from editor_figures import STALL_PROBE, WRAP_INVOKE, settle_upkeep, stall_reset  # noqa: E402
from webdriver import wait_until  # noqa: E402

GROUPS = 1500
TAKES = 300
TAKE_SECONDS = 1.5
RUNS = 5

# One ready take per clause group, as after a generation: `paths` are the take files.
READY_TAKES = CORE + """
const {mediaId, paths, takeMs} = args;
const groups = core.subtitle.getClauseGroupsForMedia(mediaId);
const byId = new Map(groups.map((g) => [g.id, g]));
const desired = ed.buildDesiredTakes({groups});
const takes = ed.reconcileTakes({desired, persisted: [], groupsById: byId}).map((t, i) => {
  const members = t.clauseGroupIds.map((id) => byId.get(id));
  return {...t, status: 'ready', audioArtifactPath: paths[i % paths.length], actualDurationMs: takeMs,
          lastGeneratedRevision: Math.max(0, ...members.map((g) => g.revision ?? 0)),
          lastGeneratedVoiceId: 'double-ava', voiceId: 'double-ava'};
});
core.dubbing.setTakes({mediaId, takes});
return takes.length;
"""

# The live dubbing state controller, found through the provider's state hook,
# with its recomputes and staleness checks timed in place, and the core's
# joins kept with their texts (the anchor sends them again).
HOOK_CONTROLLER = CORE + """
const row = document.querySelector('[data-take-row]');
const key = Object.keys(row).find((k) => k.startsWith('__reactFiber$'));
let controller = null;
for (let f = row[key]; f && !controller; f = f.return)
  for (let h = f.memoizedState; h && typeof h === 'object' && 'next' in h; h = h.next) {
    const v = h.memoizedState;
    if (v && typeof v.recompute === 'function' && typeof v.getSnapshot === 'function') { controller = v; break; }
  }
if (!controller) throw new Error('no dubbing state controller on the page');
const log = window.__dub = {controller, recomputes: [], staleness: [], joins: []};
const recompute = controller.recompute.bind(controller);
controller.recompute = () => {
  const t = performance.now();
  recompute();
  log.recomputes.push([t, performance.now()]);
};
const staleness = controller.applyStaleness.bind(controller);
controller.applyStaleness = async (...a) => {
  const t = performance.now();
  try { return await staleness(...a); } finally { log.staleness.push([t, performance.now()]); }
};
const join = core.native.joinCueTexts.bind(core.native);
core.native.joinCueTexts = (texts) => { log.joins.push(texts); return join(texts); };
return controller.getSnapshot().takes.length;
"""

# Resets the logs; the idle wait lets the probe see the page as it is.
RESET = """
const log = window.__dub;
log.recomputes.length = 0; log.staleness.length = 0; log.joins.length = 0;
window.__bench.calls.length = 0;
window.__stall.max = 0;
return true;
"""

# An edit of one take's translation (`at` from the middle), committed as the take row commits it on Enter.
EDIT = """
const {text, at} = args;
const state = window.__dub.controller.getSnapshot();
const take = state.takes[Math.floor(state.takes.length / 2) + at];
window.__dub.t0 = performance.now();
window.__dub.takeId = take.takeId;
await state.commitTakeText(take.takeId, 'translation', take.text, text);
return take.takeId;
"""

# Once the take shows the new text as stale and nothing has run for 500 ms:
# the figures since the edit.
SETTLED = """
const log = window.__dub;
const take = log.controller.getSnapshot().takes.find((t) => t.takeId === log.takeId);
if (!take || take.text !== arguments[0] || take.status !== 'stale') return null;
const calls = window.__bench.calls;
const ends = [...log.recomputes.map((r) => r[1]), ...log.staleness.map((r) => r[1]),
              ...calls.map((c) => c.end ?? performance.now())];
const last = Math.max(...ends);
if (performance.now() - last < 500) return null;
const spans = log.recomputes.map(([a, b]) => b - a);
const counts = {};
for (const c of calls) counts[c.command] = (counts[c.command] ?? 0) + 1;
return {settled: last - log.t0, recomputes: spans.length, recomputeMs: spans.reduce((a, b) => a + b, 0),
        longestRecompute: Math.max(0, ...spans),
        staleness: log.staleness.map(([a, b]) => b - a), counts, joins: log.joins.map((t) => [...t]),
        joinCount: log.joins.length,
        stall: window.__stall.max, takes: log.controller.getSnapshot().takes.length};
"""

JOINS_ONCE = """
const t0 = performance.now();
await Promise.all(args.joins.map((texts) => p.invoke('join_cue_texts', {texts})));
return performance.now() - t0;
"""

IDLE_STALL = """
window.__stall.max = 0;
await new Promise((r) => setTimeout(r, args.ms));
return window.__stall.max;
"""

SAVE_TAKES = """
const {projectId, mediaId, audio, count} = args;
const paths = [];
for (let i = 0; i < count; i++)
  paths.push(await p.invoke('save_dubbing_audio', {projectId, mediaId, clauseGroupId: 'bench_' + i, audioBase64: audio}));
return paths;
"""

# Notes when the audio engine's run first holds `count` clips after an A/B click.
WATCH_RUN = CORE + """
const audio = core.audio;
if (!window.__ab) {
  window.__ab = {};
  let run = audio.run;
  Object.defineProperty(audio, 'run', {configurable: true, get: () => run, set(value) {
    run = value;
    const ab = window.__ab;
    if (ab.armed && value && value.clips.length >= ab.count) { ab.armed = false; ab.loaded = performance.now(); }
  }});
  document.addEventListener('click', (e) => {
    if (e.target.closest('button[title="Preview dubbed audio"]')) window.__ab.clicked = performance.now();
  }, true);
}
if (!args.warm) core.clipSources.clear();
Object.assign(window.__ab, {armed: true, count: args.count, clicked: null, loaded: null});
return true;
"""

# The same files through their asset URLs, all at once or one after another;
# `short` counts answers with fewer bytes than the file holds.
ASSET_READS = """
const t0 = performance.now();
let bytes = 0, short = 0;
const read = async (path, i) => {
  const answer = await fetch(p.convertFileSrc(path));
  if (!answer.ok) throw new Error('asset ' + answer.status + ' ' + path);
  const size = (await answer.arrayBuffer()).byteLength;
  bytes += size;
  if (size < args.sizes[i]) short++;
};
if (args.parallel) await Promise.all(args.paths.map(read));
else for (let i = 0; i < args.paths.length; i++) await read(args.paths[i], i);
return {ms: performance.now() - t0, bytes, short};
"""

DIRECT_EXPORT = CORE + """
const project = core.project.getActiveOrNull();
const segments = ed.mixSegments(ed.placedTakes(project.dubbingData, core.subtitle.getAllClauseGroups()));
const t0 = performance.now();
await p.invoke('export_dubbing_audio', {segments, totalDurationMs: Math.round(core.timeline.getTotalDuration() * 1000),
                                        outputPath: args.path});
return {ms: performance.now() - t0, segments: segments.length, duration: core.timeline.getTotalDuration()};
"""


def line(name, value, anchor_name, anchor):
    print(f"  {name:<48} {value:>10}   | {anchor_name:<40} {anchor:>10}")


def click(s, selector):
    box = s.js("return window.__t.box(arguments[0])", selector)
    if box is None:
        raise AssertionError(f"nothing at {selector}")
    s.driver.click_at(box["left"] + box["width"] / 2, box["top"] + box["height"] / 2)


# Notes the click on the mode switch and the first frame that shows take rows.
WATCH_ENTRY = """
const entry = window.__entry = {clicked: null, shown: null};
document.addEventListener('click', (e) => {
  if (!entry.clicked && e.target.closest("[aria-label='Editor mode']")) entry.clicked = performance.now();
}, true);
const look = () => {
  if (document.querySelector('[data-take-row]')) entry.shown = performance.now();
  else requestAnimationFrame(look);
};
requestAnimationFrame(look);
return true;
"""

# Once every join sent has its answer and nothing was shown or answered for 1.5 s:
# click to rows shown, and click to the last join answered (or the rows, without joins).
ENTRY_SETTLED = """
const entry = window.__entry;
const joins = window.__bench.calls.filter((c) => c.command === 'join_cue_texts');
if (!entry.shown || !joins.every((c) => c.end !== undefined)) return null;
const last = Math.max(entry.shown, ...joins.map((c) => c.end));
if (performance.now() - last < 1500) return null;
return {shown: entry.shown - entry.clicked, settled: last - entry.clicked, joins: joins.length};
"""


def enter_dubbing(s):
    """The top bar's switch, then the take rows of the live state."""
    click(s, "[aria-label='Editor mode'] button:last-child")
    s.driver.wait_for("return !!document.querySelector('[data-take-row]')", 120)


def upkeep(fixture):
    s = fixture.start()
    try:
        s.js(WRAP_INVOKE)
        fixture.open_editor(s, timeout=180)
        settle_upkeep(s)
        project = fixture.project
        count = s.page(READY_TAKES, {"mediaId": project["mediaId"], "paths": ["/nowhere/take.mp3"], "takeMs": 1500})
        s.js(STALL_PROBE)
        stall_reset(s)
        s.js("window.__bench.calls.length = 0")
        s.js(WATCH_ENTRY)
        enter_dubbing(s)
        takes = s.page(HOOK_CONTROLLER)
        # Entering fetches the joins the groups need once; the page settles after them.
        entry = s.driver.wait_for(ENTRY_SETTLED, 180)
        entry_stall = stall_reset(s)
        # Past the autosave that follows the entry.
        time.sleep(4)
        idle = s.page(IDLE_STALL, {"ms": 1000})
        edits = []
        for at in range(RUNS):
            s.js(RESET)
            text = f"Una frase nueva {at}"
            s.page(EDIT, {"text": text, "at": at})
            edit = wait_until(lambda: s.js(SETTLED, text), 60, "edit settled")
            edit["once"] = s.page(JOINS_ONCE, {"joins": edit["joins"]})
            edits.append(edit)
        first, rest = edits[0], edits[1:]

        def both(key, fmt="{:.1f}"):
            return f"{fmt.format(first[key])} / {fmt.format(median([e[key] for e in rest]))}"
        print(f"one take text edit in dubbing mode, {project['groupCount']} clause groups, {count} ready takes"
              f" ({takes} in the dubbing state); first edit / median of the next {len(rest)}")
        line("edit to dubbing state settled (ms)", both("settled"), "same joins sent once (ms)", both("once"))
        line("controller recomputes", both("recomputes", "{}"), "", "")
        line("  their time in all (ms)", both("recomputeMs"), "", "")
        line("  longest recompute (ms)", both("longestRecompute"), "", "")
        line("staleness checks, first edit (ms each)", " ".join(f"{v:.1f}" for v in first["staleness"]), "", "")
        line("join_cue_texts calls", both("joinCount", "{}"), "joins a full re-join would send",
             project["groupCount"] * 2)
        line("program calls in all, first edit", " ".join(f"{k}:{v}" for k, v in sorted(first["counts"].items())),
             "", "")
        line("longest main-thread task (ms, goal <= 50)", both("stall"), "idle page over 1 s (ms)", f"{idle:.1f}")
        print(f"entering dubbing mode: click to take rows shown {entry['shown']:.0f} ms, to the last join answered"
              f" {entry['settled']:.0f} ms; longest task {entry_stall:.1f} ms, {entry['joins']} join_cue_texts calls")
    finally:
        s.close()


def flip(s, warm):
    """Original, then dub again with the preview's switch, while playing: click to the engine's dub run."""
    click(s, "button[title='Preview original audio']")
    s.driver.wait_for("return document.querySelector('button[title=\"Preview original audio\"]')"
                      ".getAttribute('aria-pressed') === 'true'", 10)
    time.sleep(0.3)
    s.page(WATCH_RUN, {"warm": warm, "count": TAKES})
    click(s, "button[title='Preview dubbed audio']")
    return s.driver.wait_for("const a = window.__ab; return a.loaded && a.clicked ? a.loaded - a.clicked : null", 60)


def median(values):
    return sorted(values)[len(values) // 2]


def media(fixture):
    tone = os.path.join(fixture.root, "tone.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"sine=f=500:d={TAKE_SECONDS}",
                    "-c:a", "libmp3lame", tone], check=True)
    with open(tone, "rb") as f:
        audio = base64.b64encode(f.read()).decode()
    s = fixture.start()
    try:
        s.js(WRAP_INVOKE)
        fixture.open_editor(s, timeout=120)
        project = fixture.project
        paths = s.page(SAVE_TAKES, {"projectId": project["projectId"], "mediaId": project["mediaId"],
                                    "audio": audio, "count": TAKES})
        count = s.page(READY_TAKES, {"mediaId": project["mediaId"], "paths": paths, "takeMs": TAKE_SECONDS * 1000})
        enter_dubbing(s)
        time.sleep(3)
        s.driver.press("space")
        s.driver.wait_for("return !!document.querySelector('[aria-label=Pause]')", 10)
        cold = median([flip(s, warm=False) for _ in range(RUNS)])
        warm = median([flip(s, warm=True) for _ in range(RUNS)])
        s.driver.press("space")
        sizes = [os.path.getsize(p) for p in paths]

        def reads_of(parallel):
            runs = [s.page(ASSET_READS, {"paths": paths, "sizes": sizes, "parallel": parallel}) for _ in range(RUNS)]
            return sorted(runs, key=lambda r: r["ms"])[RUNS // 2]
        together, in_turn = reads_of(True), reads_of(False)
        print(f"dub clips, {count} takes, A/B flipped to dub while playing (medians of {RUNS});"
              f" the asset reads of {sum(sizes) // 1024} KiB, short answers beside them")
        line("click to the engine's 300 clips, cold (ms)", f"{cold:.1f}",
             f"asset URLs read all at once ({together['bytes'] // 1024} KiB, {together['short']} short)",
             f"{together['ms']:.1f}")
        line("click to the engine's 300 clips, warm (ms)", f"{warm:.1f}",
             f"asset URLs read in turn ({in_turn['bytes'] // 1024} KiB, {in_turn['short']} short)",
             f"{in_turn['ms']:.1f}")

        direct = s.page(DIRECT_EXPORT, {"path": os.path.join(fixture.root, "direct.wav")})
        s.js("window.__bench.calls.length = 0")
        out = os.path.join(fixture.root, "menu.wav")
        s.script_dialogs([{"save": out}])
        click(s, "button[aria-label=Export]")
        s.driver.wait_for("const i = document.querySelector('[data-export-item=dub-mix]');"
                          "return i && !i.hasAttribute('data-disabled')", 10)
        t0 = time.monotonic()
        click(s, "[data-export-item=dub-mix]")
        wait_until(lambda: "Dub audio exported" in s.js("return window.__t.text()"), 300, "export toast")
        through_menu = (time.monotonic() - t0) * 1000
        native = [c for c in s.js("return window.__bench.calls") if c["command"] == "export_dubbing_audio"]
        inside = native[0]["end"] - native[0]["start"] if native else float("nan")
        again = s.page(DIRECT_EXPORT, {"path": os.path.join(fixture.root, "direct2.wav")})
        same = os.path.getsize(out) == os.path.getsize(os.path.join(fixture.root, "direct.wav"))
        print(f"dub mix, {direct['segments']} takes over {direct['duration'] / 60:.1f} min (WAV, same size: {same})")
        line("from the Export menu, click to toast (ms)", f"{through_menu:.0f}",
             "export_dubbing_audio called directly (ms)", f"{direct['ms']:.0f}")
        line("  of which the menu's export_dubbing_audio (ms)", f"{inside:.0f}",
             "the direct call again, after it (ms)", f"{again['ms']:.0f}")
    finally:
        s.close()


def main():
    # DUB_BENCH_PARTS=upkeep (or media) runs one half.
    parts = os.environ.get("DUB_BENCH_PARTS", "upkeep,media").split(",")
    if "upkeep" in parts:
        fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=GROUPS, translation=True)
        try:
            upkeep(fixture)
        finally:
            fixture.close()
    if "media" not in parts:
        return
    # 300 cues 2 s apart: a 10-minute timeline.
    fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=TAKES, translation=True, spacing=2.0)
    try:
        media(fixture)
    finally:
        fixture.close()


if __name__ == "__main__":
    main()
