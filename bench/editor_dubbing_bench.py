"""Dubbing in the real program (the test build) against the loopback double.
Each figure is printed beside its anchor, measured in the same run:

  upkeep after one text edit, 1,500 clause groups with a ready take each: the
    time from the edit until the group's joined text is in step, the dubbing
    state's recompute from the core's pure steps (derivation, matching,
    staleness, mix readiness), the program calls made and the longest
    main-thread stall (goal: none over 50 ms), beside the same joins sent
    once and the longest stall of the idle page;
  dub clips for 300 takes as the collector's dub branch loads them when A/B
    switches to "dub" (cold and warm cache), beside reading the same files
    through their asset URLs alone;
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
from editor_page_bench import STALL_PROBE  # noqa: E402
from webdriver import wait_until  # noqa: E402

GROUPS = 1500
TAKES = 300
TAKE_SECONDS = 1.5

# Every program call from the page, with its arguments kept for the joins.
WRAP_INVOKE = """
if (!window.__calls) {
  window.__calls = [];
  const original = window.__TESSALINE_INVOKE__;
  Object.defineProperty(window, '__TESSALINE_INVOKE__', {configurable: true, value(command, args, done, spare) {
    const entry = {command, args: command === 'join_cue_texts' ? args : null, start: performance.now()};
    window.__calls.push(entry);
    return original(command, args, (kind, body) => { entry.end = performance.now(); done(kind, body); }, spare);
  }});
}
window.__calls.length = 0;
return true;
"""

# The dubbing state's pure steps over the media item: takes derived and
# matched, texts from the group records, staleness and mix readiness.
RECOMPUTE = CORE + """
const {mediaId} = args;
window.__recompute = async () => {
  const project = core.project.getActiveOrNull();
  const groups = core.subtitle.getClauseGroupsForMedia(mediaId);
  const byId = new Map(groups.map((g) => [g.id, g]));
  const stored = core.dubbing.getMediaData(mediaId);
  const desired = ed.buildDesiredTakes({groups, overrides: stored.takeOverrides ?? []});
  const takes = ed.reconcileTakes({desired, persisted: stored.takes, groupsById: byId});
  const storedById = new Map(stored.takes.map((t) => [t.id, t]));
  const inputs = takes.map((t) => {
    const span = ed.takeSpan(t.clauseGroupIds, byId);
    const members = t.clauseGroupIds.map((id) => byId.get(id)).filter(Boolean);
    return {takeId: t.id, text: members.map((g) => g.translatedTextByLang?.es ?? '').join(' '),
            voiceId: 'double-ava', status: t.status, slotSec: span ? span.end - span.start : 0,
            revision: Math.max(0, ...members.map((g) => g.revision ?? 0))};
  });
  const patches = await ed.detectStaleTakes({takes: inputs, getTake: (id) => storedById.get(id),
                                             hash: ed.takeContentHash});
  const ready = ed.hasReadyDub(project.dubbingData, core.subtitle.getAllClauseGroups());
  return {takes: takes.length, stale: patches.length, ready};
};
return true;
"""

# One ready take per clause group; `path` is each take's audio file.
READY_TAKES = CORE + """
const {mediaId, paths, takeMs} = args;
const groups = core.subtitle.getClauseGroupsForMedia(mediaId);
const byId = new Map(groups.map((g) => [g.id, g]));
const desired = ed.buildDesiredTakes({groups});
const takes = ed.reconcileTakes({desired, persisted: [], groupsById: byId}).map((t, i) => {
  const members = t.clauseGroupIds.map((id) => byId.get(id));
  return {...t, status: 'ready', audioArtifactPath: paths[i % paths.length], actualDurationMs: takeMs,
          lastGeneratedRevision: Math.max(0, ...members.map((g) => g.revision ?? 0)),
          lastGeneratedVoiceId: 'double-ava'};
});
core.dubbing.setTakes({mediaId, takes});
return takes.length;
"""

EDIT = CORE + """
const {trackId, index} = args;
const cue = core.subtitle.getCuesForTrack(trackId)[index];
const group = () => core.subtitle.getClauseGroupsForMedia(args.mediaId).find((g) => g.id === cue.clauseGroupId);
const before = group().translatedTextByLang?.es;
window.__stall.max = 0;
const t0 = performance.now();
core.timeline.updateElements({updates: [{trackId, elementId: cue.id, updates: {content: 'Una frase nueva'}}]});
while (group().translatedTextByLang?.es === before) {
  if (performance.now() - t0 > 10000) throw new Error('the group text never followed the edit');
  await new Promise((r) => setTimeout(r, 2));
}
const synced = performance.now() - t0;
await new Promise((r) => setTimeout(r, 100));
const editStall = window.__stall.max;
window.__stall.max = 0;
const r0 = performance.now();
const state = await window.__recompute();
const recompute = performance.now() - r0;
await new Promise((r) => setTimeout(r, 100));
return {synced, recompute, state, editStall, stall: window.__stall.max};
"""

JOINS_ONCE = """
const t0 = performance.now();
for (const a of args.joins) await p.invoke('join_cue_texts', JSON.parse(a));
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

CLIPS = CORE + """
if (!args.warm) core.clipSources.clear();
const t0 = performance.now();
const clips = await ed.collectDubClips({
  dubbingData: core.project.getActiveOrNull().dubbingData,
  clauseGroups: core.subtitle.getAllClauseGroups(),
  localAudio: (path) => core.clipSources.localAudio({path}),
});
return {ms: performance.now() - t0, clips: clips.length};
"""

ASSET_READS = """
const t0 = performance.now();
let bytes = 0;
await Promise.all(args.paths.map(async (path) => {
  const answer = await fetch(p.convertFileSrc(path));
  if (!answer.ok) throw new Error('asset ' + answer.status + ' ' + path);
  const size = (await answer.arrayBuffer()).byteLength;
  bytes += size;
}));
return {ms: performance.now() - t0, bytes};
"""

DIRECT_EXPORT = CORE + """
const project = core.project.getActiveOrNull();
const segments = ed.mixSegments(ed.placedTakes(project.dubbingData, core.subtitle.getAllClauseGroups()));
const t0 = performance.now();
await p.invoke('export_dubbing_audio', {segments, totalDurationMs: Math.round(core.timeline.getTotalDuration() * 1000),
                                        outputPath: args.path});
return {ms: performance.now() - t0, segments: segments.length, duration: core.timeline.getTotalDuration()};
"""


def median_run(s, script, args, runs=5):
    results = sorted((s.page(script, args) for _ in range(runs)), key=lambda r: r["ms"])
    return results[runs // 2]


def line(name, value, anchor_name, anchor):
    print(f"  {name:<46} {value:>10}   | {anchor_name:<38} {anchor:>10}")


def upkeep(fixture):
    s = fixture.start()
    try:
        fixture.open_editor(s, timeout=180)
        project = fixture.project
        count = s.page(READY_TAKES, {"mediaId": project["mediaId"], "paths": ["/nowhere/take.mp3"], "takeMs": 1500})
        s.page(RECOMPUTE, {"mediaId": project["mediaId"]})
        s.js(STALL_PROBE)
        # The page settles first: waveform windows, first frames.
        time.sleep(5)
        idle = s.page(IDLE_STALL, {"ms": 1000})
        first = s.page("const t0 = performance.now(); const r = await window.__recompute();"
                       "return {ms: performance.now() - t0, ...r};")
        s.js(WRAP_INVOKE)
        edit = s.page(EDIT, {"trackId": project["translationTrackId"], "index": GROUPS // 2,
                             "mediaId": project["mediaId"]})
        calls = s.js("return window.__calls")
        joins = [c["args"] for c in calls if c["command"] == "join_cue_texts"]
        once = s.page(JOINS_ONCE, {"joins": joins})
        counts = {}
        for c in calls:
            counts[c["command"]] = counts.get(c["command"], 0) + 1
        print(f"one text edit, {project['groupCount']} clause groups, {count} ready takes")
        line("edit to group text in step (ms, 200 ms wait)", f"{edit['synced']:.1f}",
             "same joins sent once (ms)", f"{once:.1f}")
        line("dubbing state recompute after it (ms)", f"{edit['recompute']:.1f}",
             "first recompute, nothing cached (ms)", f"{first['ms']:.1f}")
        line("join_cue_texts calls", len(joins), "joins a full re-join would send", project["groupCount"] * 2)
        line("program calls in all", " ".join(f"{k}:{v}" for k, v in sorted(counts.items())), "", "")
        line("longest stall, recompute (ms, goal <= 50)", f"{edit['stall']:.1f}",
             "idle page over 1 s (ms)", f"{idle:.1f}")
        line("longest stall, edit and its upkeep (ms)", f"{edit['editStall']:.1f}", "", "")
        line("takes / stale after the edit", f"{edit['state']['takes']}/{edit['state']['stale']}", "", "")
    finally:
        s.close()


def media(fixture):
    tone = os.path.join(fixture.root, "tone.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"sine=f=500:d={TAKE_SECONDS}",
                    "-c:a", "libmp3lame", tone], check=True)
    with open(tone, "rb") as f:
        audio = base64.b64encode(f.read()).decode()
    s = fixture.start()
    try:
        fixture.open_editor(s, timeout=120)
        project = fixture.project
        paths = s.page(SAVE_TAKES, {"projectId": project["projectId"], "mediaId": project["mediaId"],
                                    "audio": audio, "count": TAKES})
        count = s.page(READY_TAKES, {"mediaId": project["mediaId"], "paths": paths, "takeMs": TAKE_SECONDS * 1000})
        time.sleep(3)
        # Medians of five runs each.
        cold = median_run(s, CLIPS, {"warm": False})
        warm = median_run(s, CLIPS, {"warm": True})
        reads = median_run(s, ASSET_READS, {"paths": paths})
        print(f"dub clips, {count} takes ({cold['clips']} clips)")
        line("A/B to dub: clips loaded, cold (ms, median)", f"{cold['ms']:.1f}",
             f"asset URL reads alone, {reads['bytes'] // 1024} KiB (median)", f"{reads['ms']:.1f}")
        line("A/B to dub: clips loaded, warm (ms, median)", f"{warm['ms']:.1f}", "", "")

        direct = s.page(DIRECT_EXPORT, {"path": os.path.join(fixture.root, "direct.wav")})
        s.js(WRAP_INVOKE)
        out = os.path.join(fixture.root, "menu.wav")
        s.script_dialogs([{"save": out}])
        box = s.js("return window.__t.box('button[aria-label=Export]')")
        s.driver.click_at(box["left"] + box["width"] / 2, box["top"] + box["height"] / 2)
        s.driver.wait_for("const i = document.querySelector('[data-export-item=dub-mix]');"
                          "return i && !i.hasAttribute('data-disabled')", 10)
        item = s.js("return window.__t.box('[data-export-item=dub-mix]')")
        t0 = time.monotonic()
        s.driver.click_at(item["left"] + item["width"] / 2, item["top"] + item["height"] / 2)
        wait_until(lambda: "Dub audio exported" in s.js("return window.__t.text()"), 300, "export toast")
        through_menu = (time.monotonic() - t0) * 1000
        native = [c for c in s.js("return window.__calls") if c["command"] == "export_dubbing_audio"]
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
    fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=GROUPS, translation=True)
    try:
        upkeep(fixture)
    finally:
        fixture.close()
    # 300 cues 2 s apart: a 10-minute timeline.
    fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=TAKES, translation=True, spacing=2.0)
    try:
        media(fixture)
    finally:
        fixture.close()


if __name__ == "__main__":
    main()
