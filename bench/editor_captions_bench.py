"""The caption list on the 5,000-cue project with its 5,000-cue translation
track, in the real program (the test build) against the loopback double,
driven by real key and pointer events. Each figure is printed beside its
anchor, measured in the same run:

  keystroke to painted text: keydown to the frame after the field shows the
    key, in a cue's text field, beside the same keys in a plain textarea
    added to the same page;
  bytes sent to native per keystroke while typing in the cue, beside the one
    whole-track call the row makes when its field takes the focus;
  search per keystroke: keydown in the search field to the frame after,
    beside the filter alone over the same cues, and each key alone (when its
    frame began, its own script, the boxes it changed);
  list scroll: frame times and the longest main-thread task while the list
    scrolls 40 px a frame, beside 5,000 plain div rows scrolled alike and a
    bare requestAnimationFrame loop; rendered rows beside the visible ones;
  SRT and WebVTT export: the menu's click to the save dialog's call (the
    text is built in between), beside JSON.stringify of the cues;
  a merge, then a split: the click or Enter to the frame that shows the
    result, beside the bare native command on the same track;
  the first paint with the list mounted and playback with the list
    following, as in editor_page_bench.py.

Run through editor_captions_bench.sh (virtual display and session bus).
usage: editor_captions_bench.py <tessaline-scripted> <frontend folder>
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "editor"))
sys.path.insert(0, HERE)
PROGRAM, FRONTEND = sys.argv[1:3]
from editor_fixture import CORE, EditorFixture  # noqa: E402
from editor_figures import (FRAME_LOOP, FRAMES, STALL_PROBE, WRAP_INVOKE, frame_line, open_and_time,  # noqa: E402
                            opening_lines, pause, percentile, play_frames, settle_upkeep, speed_line, turns_line)
from webdriver import wait_until  # noqa: E402

CUES = 5000
PLAY_SECONDS = 10
SCROLL_MS = 3000
SCROLL_STEP = 40
TYPED = " harbour light"
SEARCHED = "harbour b"
LIST = "[role=list][aria-label=Captions]"

KEEP_CORE = CORE + "window.__core = core; return true;"

# Keydown (first listener, capture) to the task after the next frame: the key's text painted; and to the
# next task, which a frame may precede but mostly shows the key's own script time. In the page, not timed
# against the machine's load: the key's own script (keydown to its input event handled, React's render
# included) and what it changed in the frame that paints it (the elements its task mutated, with the
# field, as the boxes WebKit repaints: their count and bounding box), and how many it changed later.
KEY_PROBE = """
if (!window.__keys) {
  window.__keys = {on: false, samples: []};
  const changed = new MutationObserver((records) => {
    const sample = window.__keys.current;
    if (!window.__keys.on || !sample) return;
    for (const r of records) {
      const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
      if (!el) continue;
      if (sample.painted) sample.later++;
      else sample.elements.add(el);
    }
  });
  changed.observe(document.body, {subtree: true, childList: true, characterData: true, attributes: true});
  // An element's box as far as it shows: within the window and every ancestor that clips it.
  const shown = (el) => {
    const r = el.getBoundingClientRect();
    let [l, t, rr, b] = [Math.max(r.left, 0), Math.max(r.top, 0), Math.min(r.right, innerWidth),
                         Math.min(r.bottom, innerHeight)];
    for (let a = el.parentElement; a; a = a.parentElement) {
      if (getComputedStyle(a).overflow === 'visible') continue;
      const c = a.getBoundingClientRect();
      [l, t, rr, b] = [Math.max(l, c.left), Math.max(t, c.top), Math.min(rr, c.right), Math.min(b, c.bottom)];
    }
    return rr > l && b > t ? {left: l, top: t, right: rr, bottom: b} : null;
  };
  addEventListener('input', () => {
    const sample = window.__keys.current;
    if (!window.__keys.on || !sample || sample.painted) return;
    queueMicrotask(() => { sample.script = performance.now() - sample.t0; });
  });
  addEventListener('keydown', () => {
    const k = window.__keys;
    if (!k.on) return;
    const t0 = performance.now();
    const field = document.activeElement;
    const sample = {t0, ms: null, task: null, value: null, script: null, elements: new Set([field]), painted: false,
                    later: 0};
    k.current = sample;
    k.samples.push(sample);
    // The next task: the key's own work (its events and what they ran), before any frame.
    const next = new MessageChannel();
    next.port1.onmessage = () => { sample.task = performance.now() - t0; };
    next.port2.postMessage(null);
    requestAnimationFrame(() => {
      sample.painted = true;
      sample.frame = performance.now() - t0;
      const after = new MessageChannel();
      after.port1.onmessage = () => {
        sample.ms = performance.now() - t0;
        sample.value = field.value;
        const boxes = [...sample.elements].filter((e) => e.isConnected).map(shown).filter((b) => b !== null);
        sample.boxes = boxes.length;
        sample.bound = boxes.length ? (Math.max(...boxes.map((b) => b.right)) - Math.min(...boxes.map((b) => b.left)))
          * (Math.max(...boxes.map((b) => b.bottom)) - Math.min(...boxes.map((b) => b.top))) : 0;
        delete sample.elements;
      };
      after.port2.postMessage(null);
    });
  }, true);
}
return true;
"""

# Armed before one user action: its event to the task after the first frame where `ready` holds.
ACTION_PROBE = """
const [eventName] = arguments;
const ready = (core) => { __READY__ };
const a = window.__action = {t0: null, ms: null};
addEventListener(eventName, function once() {
  removeEventListener(eventName, once, true);
  a.t0 = performance.now();
  const poll = () => {
    if (ready(window.__core)) {
      const after = new MessageChannel();
      after.port1.onmessage = () => { a.ms = performance.now() - a.t0; };
      after.port2.postMessage(null);
    } else if (performance.now() - a.t0 < 20000) requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);
}, true);
return true;
"""

# Scrolls a container `step` px a frame for `ms`: frame intervals and the longest task (STALL_PROBE on).
SCROLL = """
const [selector, ms, step] = args;
const view = document.querySelector(selector);
view.scrollTop = 0;
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
window.__stall.max = 0;
const each = () => { view.scrollTop += step; };
""" + FRAME_LOOP + """
return {deltas, stall: window.__stall.max, top: view.scrollTop};
"""

# The anchor's list: 5,000 plain div rows of the same texts over the caption list's box.
PLAIN_ROWS = """
const core = window.__core;
const box = document.querySelector(args.list).getBoundingClientRect();
const source = core.subtitle.getCuesForTrack(args.source);
const translation = core.subtitle.getCuesForTrack(args.translation);
const plain = document.createElement('div');
plain.id = 'bench-plain-rows';
plain.style.cssText = `position:fixed;left:${box.left}px;top:${box.top}px;width:${box.width}px;` +
  `height:${box.height}px;overflow-y:auto;z-index:2147483647;background:white;font:14px sans-serif`;
const rows = document.createDocumentFragment();
source.forEach((cue, i) => {
  const row = document.createElement('div');
  row.style.cssText = 'height:72px;padding:8px;box-sizing:border-box';
  row.textContent = `${i + 1} ${cue.content}\\n${translation[i]?.content ?? ''}`;
  rows.append(row);
});
plain.append(rows);
document.body.append(plain);
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
return source.length;
"""

# Rows in the page against rows that intersect the list's viewport.
ROW_COUNT = """
const view = document.querySelector(arguments[0]);
const box = view.getBoundingClientRect();
const rows = [...view.querySelectorAll('[data-row-index]')];
const visible = rows.filter((r) => { const b = r.getBoundingClientRect(); return b.bottom > box.top && b.top < box.bottom; });
return {rendered: rows.length, visible: visible.length};
"""

# One key's live update as the row makes it (the cue's content in the core, outside the history), run
# in a click so React renders at the end of it as it does for a key: the core's part (with the listeners
# it calls) and the renders that follow; the cue's text is put back after.
LIVE_UPDATE = """
const core = window.__core;
const before = core.subtitle.getCue(args.id).content;
const set = (content) => core.timeline.updateElements({
  updates: [{trackId: args.source, elementId: args.id, updates: {content}}], pushHistory: false});
const button = document.createElement('button');
document.body.append(button);
let n = 0;
button.onclick = () => set(before + ' harbour'.slice(0, 1 + (n++ % 8)));
const samples = [];
for (let i = 0; i < 16; i++) {
  const t0 = performance.now();
  button.click();
  const t1 = performance.now();
  await Promise.resolve();
  await Promise.resolve();
  samples.push({core: t1 - t0, render: performance.now() - t1});
  await new Promise((r) => setTimeout(r, 100));
}
button.remove();
set(before);
return samples;
"""

FILTER_ALONE = """
const cues = window.__core.subtitle.getCuesForTrack(args.source);
const samples = [];
for (let round = 0; round < 5; round++)
  for (let i = 1; i <= args.typed.length; i++) {
    const needle = args.typed.slice(0, i).toLowerCase();
    const t = performance.now();
    cues.filter((c) => (c.content ?? '').toLowerCase().includes(needle));
    samples.push(performance.now() - t);
  }
return samples;
"""

STRINGIFY = """
const core = window.__core;
const cues = [core.subtitle.getCuesForTrack(args.source), core.subtitle.getCuesForTrack(args.translation)];
const samples = [];
for (let i = 0; i < 10; i++) {
  const t = performance.now();
  JSON.stringify(cues);
  samples.push(performance.now() - t);
}
return samples;
"""


def calls_between(s, t0, t1):
    return s.js("return window.__bench.calls.filter((c) => c.start >= arguments[0] && c.start <= arguments[1])"
                ".map((c) => ({command: c.command, bytes: c.bytes, ms: (c.end ?? performance.now()) - c.start}))",
                t0, t1)


def blur(s):
    s.js("document.activeElement && document.activeElement.blur(); return true")


def type_keys(s, keys, pause_s=0.1):
    """Real key presses with the key probe on; its samples."""
    s.js("window.__keys.samples = []; window.__keys.on = true; return true")
    for key in keys:
        s.driver.press("space" if key == " " else key)
        time.sleep(pause_s)
    time.sleep(0.5)
    return s.js("window.__keys.on = false; window.__keys.current = null;"
                "return window.__keys.samples.map(({elements, ...sample}) => sample)")


def landed(samples):
    """The samples of keys that all reached the field."""
    if len(samples) != len(TYPED) or TYPED not in (samples[-1]["value"] or ""):
        raise AssertionError(f"typed keys missing: {samples[-1:]}")
    return samples


def cue_field(cue_id):
    return f"[data-cue-row=\"{cue_id}\"] [role=textbox][aria-label=\"Cue text\"]"


def edit_cue(s, cue_id):
    """Focuses a cue's text so that it edits; back once the field holds the draft, caret at the end."""
    s.js(f"document.querySelector('{cue_field(cue_id)}').focus(); return true")
    wait_until(lambda: s.js("const f = document.activeElement; return f.tagName === 'TEXTAREA' && "
                            "f.value === window.__core.subtitle.getCue(arguments[0]).content", cue_id),
               10, "cue field editing")


def action(s, event, ready_js, act, timeout=30):
    """One user action timed from its event to the painted frame where `ready_js` (over `core`) holds."""
    s.js(ACTION_PROBE.replace("__READY__", ready_js), event)
    act()
    return s.driver.wait_for("const a = window.__action; return a.ms === null ? null : a", timeout)


def cue_count(s, track_id):
    return s.js("return window.__core.subtitle.getCuesForTrack(arguments[0]).length", track_id)


def keystrokes(s, cue_id, source_id):
    """Alternating rounds of the plain textarea and the cue's field, the same keys in each."""
    plain, cue, typing = [], [], []
    before = s.js("return window.__core.subtitle.getCue(arguments[0]).content", cue_id)
    for _ in range(2):
        s.js("const t = document.createElement('textarea'); t.id = 'bench-plain-field';"
             "t.style.cssText = 'position:fixed;right:16px;bottom:16px;width:320px;height:48px;"
             "z-index:2147483647'; document.body.append(t); t.focus(); return true")
        time.sleep(0.3)
        plain += landed(type_keys(s, TYPED))
        s.js("document.getElementById('bench-plain-field').remove(); return true")

        # Before the closing full stop: the text stays one sentence, so the commit keeps one cue.
        edit_cue(s, cue_id)
        s.driver.press("end")
        s.driver.press("left")
        time.sleep(1)  # the focused row's capability call answers first
        samples = landed(type_keys(s, TYPED))
        cue += samples
        typing.append((samples[0]["t0"], samples[-1]["t0"] + samples[-1]["ms"], len(samples)))
        blur(s)
        # The commit may re-cut the longer text into two cues, past the 5,000 the cue commands take:
        # one undo off the field gives back the cue as it was.
        time.sleep(2)
        s.driver.press("ctrl+z")
        wait_until(lambda: s.js("return window.__core.subtitle.getCue(arguments[0]).content", cue_id) == before
                   and cue_count(s, source_id) == CUES, 20, "typing undone")
        time.sleep(1)
    return plain, cue, typing


def export_build(s, fixture, fmt):
    """The menu's last click to the save dialog's call: the text is built in between."""
    path = os.path.join(fixture.root, f"bench.{fmt}")
    s.script_dialogs([{"save": path}])

    def click(label):
        s.driver.wait_for("return !!window.__t.button(arguments[0])", 10, label)
        box = s.js("const r = window.__t.button(arguments[0]).getBoundingClientRect();"
                   "return {x: r.left + r.width / 2, y: r.top + r.height / 2}", label)
        s.driver.click_at(box["x"], box["y"])

    box = s.js("return window.__t.box('button[aria-label=Export]')")
    s.driver.click_at(box["left"] + box["width"] / 2, box["top"] + box["height"] / 2)
    click(f"Export as .{fmt}")
    s.js("window.__exportClick = null; addEventListener('click', function once() {"
         "removeEventListener('click', once, true); window.__exportClick = performance.now(); }, true); return true")
    click("Bilingual")
    wait_until(lambda: os.path.exists(path), 20, f"{fmt} written")
    return s.js("const t0 = window.__exportClick;"
                "const d = window.__bench.calls.find((c) => c.start >= t0 && c.command.includes('dialog'));"
                "return d.start - t0")


def merge_then_split(s, source_id):
    """Merges the third cue with the fourth from its divider button, then splits it again with Enter."""
    s.js(f"document.querySelector('{LIST}').scrollTop = 0; return true")
    time.sleep(0.5)
    cues = s.js("return window.__core.subtitle.getCuesForTrack(arguments[0]).map((c) => c.id)", source_id)
    target, following, count = cues[2], cues[3], len(cues)
    s.driver.wait_for("return !!document.querySelector(arguments[0])", 20, f"[data-cue-row=\"{target}\"]")
    time.sleep(0.5)
    row = s.js("return window.__t.box(arguments[0])", f"[data-cue-row=\"{target}\"]")
    s.driver.click_at(row["left"] + 20, row["top"] + 10)  # hovered, so the row asks its capabilities
    s.driver.wait_for("return !!document.querySelector(arguments[0]).parentElement.querySelector('button') &&"
                      "[...document.querySelector(arguments[0]).parentElement.querySelectorAll('button')]"
                      ".some((b) => b.textContent === 'Merge with next cue')", 20, f"[data-cue-row=\"{target}\"]")
    button = s.js("const b = [...document.querySelector(arguments[0]).parentElement.querySelectorAll('button')]"
                  ".find((b) => b.textContent === 'Merge with next cue'); const r = b.getBoundingClientRect();"
                  "return {x: r.left + r.width / 2, y: r.top + r.height / 2}", f"[data-cue-row=\"{target}\"]")
    merge = action(s, "click",
                   f"return !document.querySelector('[data-cue-row=\"{following}\"]') && "
                   f"core.subtitle.getCuesForTrack('{source_id}').length === {count - 1};",
                   lambda: s.driver.click_at(button["x"], button["y"]))
    merge["calls"] = calls_between(s, merge["t0"], merge["t0"] + merge["ms"])
    time.sleep(1)
    bare_merge = s.page("""
        const core = window.__core;
        const elements = core.subtitle.getCuesForTrack(args.source);
        const t = performance.now();
        await core.native.mergeCueDown({elements, targetCueId: args.target});
        return performance.now() - t;""", {"source": source_id, "target": target})

    edit_cue(s, target)
    time.sleep(1)
    caret = s.js("const f = document.activeElement; const at = f.value.indexOf(' ', f.value.length >> 1);"
                 "const c = at > 0 ? at : f.value.length >> 1; f.setSelectionRange(c, c); return c")
    split = action(s, "keydown",
                   f"const cues = core.subtitle.getCuesForTrack('{source_id}');"
                   f"if (cues.length !== {count}) return false;"
                   f"const i = cues.findIndex((c) => c.id === '{target}');"
                   "return !!cues[i + 1] && !!document.querySelector(`[data-cue-row=\"${cues[i + 1].id}\"]`);",
                   lambda: s.driver.press("enter"))
    split["calls"] = calls_between(s, split["t0"], split["t0"] + split["ms"])
    blur(s)
    time.sleep(1)
    bare_split = s.page("""
        const core = window.__core;
        const elements = core.subtitle.getCuesForTrack(args.source);
        const cue = elements.find((c) => c.id === args.target);
        const t = performance.now();
        await core.native.splitCueAtCaret({elements, targetCueId: args.target, caretIndex: (cue.content.length >> 1),
          frameDuration: 1 / 60, timedTokens: null});
        return performance.now() - t;""", {"source": source_id, "target": target})
    return merge, bare_merge, split, bare_split, caret


def calls_line(calls):
    named = {}
    for c in calls:
        n, ms, b = named.get(c["command"], (0, 0.0, 0))
        named[c["command"]] = (n + 1, ms + c["ms"], b + c["bytes"])
    return ", ".join(f"{name} x{n} {ms:.0f} ms ({b / 1000:.0f} kB)" for name, (n, ms, b) in named.items()) or "none"


def changes_line(keys):
    """What the keys changed in the frames that painted them, and after."""
    p50 = lambda key: percentile([k[key] for k in keys if k.get(key) is not None], 50)  # noqa: E731
    most = lambda key: max((k[key] for k in keys if k.get(key) is not None), default=0)  # noqa: E731
    return (f"changed in the key's frame: p50 {p50('boxes'):.0f} boxes (most {most('boxes'):.0f}) within"
            f" {p50('bound') / 1000:.1f} k px² (most {most('bound') / 1000:.1f} k px²); mutations after it"
            f" p50 {p50('later'):.0f}")


def main():
    fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=CUES, translation=True)
    s = fixture.start()
    source_id = fixture.project["sourceTrackId"]
    translation_id = fixture.project["translationTrackId"]
    try:
        s.driver.wait_for("return location.pathname === '/projects'", 60)
        s.js(WRAP_INVOKE)
        opened = open_and_time(fixture, s)
        s.driver.wait_for(f"return !!document.querySelector('{LIST} [data-cue-row]')", 60)
        upkeep = settle_upkeep(s)
        s.page(KEEP_CORE)
        s.js(KEY_PROBE)
        s.driver.press("home")
        time.sleep(1)

        # Keystrokes: the fifth cue's field beside a plain textarea; bytes to native while typing.
        fifth = s.js("return window.__core.subtitle.getCuesForTrack(arguments[0])[4].id", source_id)
        focus_t0 = s.js("return performance.now()")
        plain_keys, cue_keys, typing = keystrokes(s, fifth, source_id)
        focus_calls = [c for c in calls_between(s, focus_t0, typing[0][0])
                       if c["command"] == "get_subtitle_cue_capabilities"]
        typed_calls = [c for t0, t1, _ in typing for c in calls_between(s, t0, t1)]
        keys_typed = sum(n for _, _, n in typing)

        live = s.page(LIVE_UPDATE, {"source": source_id, "id": fifth})
        time.sleep(1)

        # Search: real keys in the search field, beside the filter alone.
        s.js("document.querySelector('input[aria-label=Search]').focus(); return true")
        time.sleep(0.3)
        search_keys = type_keys(s, SEARCHED, pause_s=0.2)
        listed = s.js(f"return document.querySelectorAll('{LIST} [data-cue-row]').length")
        s.js("window.__t.click('Clear search'); return true")
        blur(s)
        filter_alone = s.page(FILTER_ALONE, {"source": source_id, "typed": SEARCHED})
        time.sleep(1)

        # Scrolling: a bare loop, then plain rows and the list in turn, twice; rows rendered mid-list.
        s.js(STALL_PROBE)
        bare = s.page(FRAMES, [SCROLL_MS])
        bare_stall = s.js("const m = window.__stall.max; window.__stall.max = 0; return m")
        plain_runs, list_runs = [], []
        for _ in range(2):
            s.page(PLAIN_ROWS, {"list": LIST, "source": source_id, "translation": translation_id})
            plain_runs.append(s.page(SCROLL, ["#bench-plain-rows", SCROLL_MS, SCROLL_STEP]))
            s.js("document.getElementById('bench-plain-rows').remove(); return true")
            time.sleep(0.5)
            list_runs.append(s.page(SCROLL, [LIST, SCROLL_MS, SCROLL_STEP]))
            time.sleep(0.5)
        rows = s.js(ROW_COUNT, LIST)
        s.js("window.__stall.on = false; return true")

        # Export text of both formats through the menu, beside JSON.stringify of the cues.
        builds = {fmt: export_build(s, fixture, fmt) for fmt in ("srt", "vtt")}
        stringify = s.page(STRINGIFY, {"source": source_id, "translation": translation_id})

        merge, bare_merge, split, bare_split, caret = merge_then_split(s, source_id)

        # Playback from the start with the list scrolled far away: the list follows the playhead.
        blur(s)
        s.js(f"document.querySelector('{LIST}').scrollTop = 150000; return true")
        time.sleep(0.5)
        s.driver.press("home")
        time.sleep(1)
        bare_paused = s.page(FRAMES, [5000])
        playing = play_frames(s, PLAY_SECONDS)
        followed = s.js(f"const view = document.querySelector('{LIST}'); const box = view.getBoundingClientRect();"
                        "const row = view.querySelector('[data-active]');"
                        "const r = row && row.getBoundingClientRect();"
                        "return {top: view.scrollTop, inView: !!r && r.top >= box.top - 1 && r.bottom <= box.bottom + 1}")
        pause(s)
    except BaseException:
        if os.environ.get("BENCH_SHOT"):
            s.driver.screenshot(os.environ["BENCH_SHOT"])
        raise
    finally:
        s.close()
        fixture.close()

    p95 = lambda samples, key="ms": percentile([k[key] for k in samples if k[key] is not None], 95)  # noqa: E731
    p50 = lambda samples, key="ms": percentile([k[key] for k in samples if k[key] is not None], 50)  # noqa: E731
    scroll_deltas = lambda runs: [d for r in runs for d in r["deltas"]]  # noqa: E731
    typed_bytes = sum(c["bytes"] for c in typed_calls)
    whole_track = max((c["bytes"] for c in focus_calls), default=0)
    print(f"Editor caption list, {fixture.project['cueCount']} cues with a {CUES}-cue translation track")
    for line in opening_lines(opened, "caption list mounted"):
        print(line)
    print(f"  clause-group text upkeep after opening: {upkeep['count']} join_cue_texts calls,"
          f" done {upkeep['ms']:.0f} ms after the open mark")
    print(f"  keystroke to painted text in a cue field: p50 {p50(cue_keys):.1f} ms, p95 {p95(cue_keys):.1f} ms"
          f" over {len(cue_keys)} keys (goal p95 <= 16 ms); to the next task p50 {p50(cue_keys, 'task'):.1f} ms,"
          f" p95 {p95(cue_keys, 'task'):.1f} ms")
    print(f"    anchor, the same keys in a plain textarea on the page: p50 {p50(plain_keys):.1f} ms,"
          f" p95 {p95(plain_keys):.1f} ms over {len(plain_keys)} keys; to the next task"
          f" p50 {p50(plain_keys, 'task'):.1f} ms, p95 {p95(plain_keys, 'task'):.1f} ms")
    for label, keys in (("cue field", cue_keys), ("plain textarea", plain_keys)):
        print(f"    in the page, {label}: the key's own script p50 {p50(keys, 'script'):.1f} ms,"
              f" p95 {p95(keys, 'script'):.1f} ms; {changes_line(keys)}")
    print(f"    of which one key's live update: the editor core's updateElements with its listeners"
          f" p50 {p50(live, 'core'):.1f} ms, p95 {p95(live, 'core'):.1f} ms; the renders that follow in its task"
          f" p50 {p50(live, 'render'):.1f} ms, p95 {p95(live, 'render'):.1f} ms")
    print(f"  bytes sent to native per keystroke: {typed_bytes / max(1, keys_typed):.0f} B"
          f" ({len(typed_calls)} calls over {keys_typed} keys: {calls_line(typed_calls)})")
    print(f"    anchor, the whole-track call the row makes when its field takes the focus"
          f" (get_subtitle_cue_capabilities): {whole_track} B")
    print(f"  search, keystroke to painted list: p50 {p50(search_keys):.1f} ms, p95 {p95(search_keys):.1f} ms"
          f" over {len(search_keys)} keys of {SEARCHED!r}, {listed} rows left (goal <= 16 ms);"
          f" to the next task p50 {p50(search_keys, 'task'):.1f} ms, p95 {p95(search_keys, 'task'):.1f} ms")
    print(f"    in the page: the key's own script p50 {p50(search_keys, 'script'):.1f} ms,"
          f" p95 {p95(search_keys, 'script'):.1f} ms; {changes_line(search_keys)}")
    for key, k in zip(SEARCHED, search_keys):
        print(f"      key {key!r}: {k['ms']:.0f} ms to painted (its frame began at {k['frame']:.0f} ms, its own script"
              f" {k['script']:.0f} ms); changed {k.get('boxes')} boxes within {(k.get('bound') or 0) / 1000:.1f} k px²")
    print(f"    anchor, the filter alone over the same cues: p50 {percentile(filter_alone, 50):.2f} ms,"
          f" p95 {percentile(filter_alone, 95):.2f} ms")
    ld, pd = scroll_deltas(list_runs), scroll_deltas(plain_runs)
    print(f"  list scroll, {SCROLL_STEP} px a frame for 2 x {SCROLL_MS / 1000:.0f} s: frame p50 {percentile(ld, 50):.1f} ms,"
          f" p95 {percentile(ld, 95):.1f} ms; longest task {max(r['stall'] for r in list_runs):.1f} ms"
          f" (goal p95 <= 16.7 ms, no task over 50 ms)")
    print(f"    anchor, 5,000 plain div rows scrolled alike: frame p50 {percentile(pd, 50):.1f} ms,"
          f" p95 {percentile(pd, 95):.1f} ms; longest task {max(r['stall'] for r in plain_runs):.1f} ms")
    print(f"    anchor, bare requestAnimationFrame loop: frame p50 {percentile(bare['deltas'], 50):.1f} ms,"
          f" p95 {percentile(bare['deltas'], 95):.1f} ms; longest task {bare_stall:.1f} ms")
    print(f"  rendered rows mid-list: {rows['rendered']} (goal <= visible + 16)")
    print(f"    anchor, rows visible in the list: {rows['visible']}")
    for fmt, ms in builds.items():
        print(f"  {fmt.upper()} bilingual export, menu click to the save dialog (the text of {CUES} cues built):"
              f" {ms:.0f} ms (goal <= 100 ms)")
    print(f"    anchor, JSON.stringify of both tracks' cues: p50 {percentile(stringify, 50):.0f} ms,"
          f" p95 {percentile(stringify, 95):.0f} ms")
    print(f"  merge with the next cue, click to painted list: {merge['ms']:.0f} ms"
          f" (calls: {calls_line(merge['calls'])})")
    print(f"    anchor, the bare merge_subtitle_cue_down on the same track: {bare_merge:.0f} ms")
    print(f"  split at the caret ({caret}), Enter to painted list: {split['ms']:.0f} ms"
          f" (calls: {calls_line(split['calls'])})")
    print(f"    anchor, the bare split_subtitle_cue_at_caret on the same track: {bare_split:.0f} ms")
    print("  " + frame_line(f"{PLAY_SECONDS} s of playback, list following", playing) + " (goal dropped <= 1 %);"
          f" list scrolled back to {followed['top']:.0f} px, active row in view: {followed['inView']}")
    print(f"    {turns_line(playing)}")
    print(f"    {speed_line(playing)}")
    print("    anchor, " + frame_line("bare requestAnimationFrame loop, paused page", bare_paused))


if __name__ == "__main__":
    main()
