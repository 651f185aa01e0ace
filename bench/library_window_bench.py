"""Library figures in the real window for 1,000 projects as the program writes
them (each with its JPEG thumbnail rendered by render_frame), each beside its
anchor from the same run:
  start to first cards            | load_all_project_records alone
  search keystroke to painted grid (p95) | a frame with nothing changed (p95)
  clearing the search to painted grid, longest frame gap | longest frame gap while idle
  idle memory, program and WebKit processes | the same program on an empty library
and, to read beside them, where the slowest keystrokes went (when the grid's
DOM committed, its DOM changes, the longest frame gap, picture reads in
flight) and the heaviest keystroke alone (every card shows another project).

Run through library_bench.sh (virtual display and session bus).
usage: library_window_bench.py <tessaline-scripted> <frontend folder>
LIBRARY_BENCH_KEEP=<folder> keeps the made library and the double's account
there, so a later run with the same folder measures without making it again.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "window"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "library"))
import startup_figures  # noqa: E402
from double_server import SERVICES, DevServer  # noqa: E402
from library_session import KEEP_WEBSITE_DATA, Session  # noqa: E402

PROGRAM, FRONTEND = sys.argv[1:3]
COUNT = int(os.environ.get("LIBRARY_BENCH_PROJECTS", "1000"))
IDLE_SECONDS = 8

# Projects as creation makes them: the clip placed on the main track, its
# media record saved, the thumbnail rendered from the scene, the record saved.
MAKE_PROJECTS = SERVICES + """
const editor = await s.loadEditorServices();
const port = editor.createEditorPort(p.nativePlatform());
const info = await services.commands('get_video_info', {filePath: args.clip});
let bytes = 0;
for (let i = args.from; i < args.to; i++) {
  const project = s.createProject({name: `Project ${i} ${i % 7 === 0 ? 'Holiday' : 'Talk'}`});
  const file = new File([], 'clip.mp4');
  s.registerFileDescriptor(file, {path: args.clip, size: args.size, lastModified: args.mtime});
  const asset = {id: s.newId(), name: 'clip.mp4', type: 'video', sourcePath: args.clip, sourceStatus: 'resolved',
    duration: 10, width: 1280, height: 720, fps: 25, audioStreamCount: 0, waveformStatus: 'not_available', file};
  await services.storage.saveMediaAsset(project.metadata.id, asset);
  const placed = s.placeMedia(project, asset);
  // A different frame for every project: the element starts into the clip.
  const video = placed.tracks.find((t) => t.isMain).elements[0];
  video.trimStart = (i * 37) % 600 / 100;
  placed.metadata.thumbnail = await editor.renderProjectThumbnail(port,
    {project: placed, tracks: placed.tracks, mediaAssets: [asset], duration: placed.metadata.duration});
  bytes += placed.metadata.thumbnail.length;
  await services.storage.saveProject(placed);
}
return {bytes, info: !!info};"""

ANCHOR_LOAD = """
const t = performance.now();
const records = await p.invoke('load_all_project_records', {});
return [performance.now() - t, records.length];"""

# What each step of the start is (the page's marks by name; others print as named).
PHASES = {
    "web process launched": "WebKit web process launched",
    "window mapped": "window shown (mapped on the display)",
    "navigation started": "navigation of the start page started",
    "document answered": "index.html answered",
    "tessaline-bundle": "start bundle evaluated (the entry runs)",
    "tessaline-settings": "build settings read",
    "module scripts run (DOMContentLoaded)": "module scripts run (DOMContentLoaded)",
    "tessaline-account-client": "account client code in",
    "tessaline-session": "session known",
    "tessaline-user-ready": "user's storage scope set",
    "tessaline-library-load": "records' load started",
    "tessaline-records-asked": "records asked (folder layout checked)",
    "tessaline-records-in": "records' reply in, summaries made",
    "tessaline-library-code": "library screen code evaluated",
    "tessaline-ready": "first screen rendered",
    "tessaline-library-cards": "first cards painted",
    "program: main entered": "program: main entered (its libraries loaded and relocated)",
    "program: first request of the page": "program: first request of the page (index.html)",
}


def start_phases(started, marks):
    """The start's steps in order: (ms after exec, step from the one before, label)."""
    rows, previous = [], 0.0
    for name, at in sorted(marks.items(), key=lambda kv: kv[1]):
        ms = at - started
        rows.append((ms, ms - previous, PHASES.get(name, name)))
        previous = ms
    return rows


CARDS = """
const mark = performance.getEntriesByName('tessaline-library-cards')[0];
return mark ? performance.timeOrigin + mark.startTime : null;"""

# How many cards the first paint waited for (the mark's detail; absent before it carried one).
FIRST_CARDS = """
const mark = performance.getEntriesByName('tessaline-library-cards')[0];
return mark?.detail?.cards ?? null;"""

# Types into the search field as a user does, and times each change to the
# next painted frame (two animation frames: the one that renders it, then the paint).
SEARCH = """
const input = document.querySelector('input[type=search]');
const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const shows = (value) => document.querySelector('[data-query]')?.dataset.query === value;
// Where a keystroke's time goes: the picture reads in flight, the grid's DOM
// changes, the commit of the grid's render and the longest frame gap.
const reads = [];
const exchange = window.__TESSALINE_INVOKE__;
// The shell defines it read-only but configurable.
if (exchange) Object.defineProperty(window, '__TESSALINE_INVOKE__', {configurable: true, value: (command, args, reply, ...rest) => {
  if (command !== 'load_project_thumbnail') return exchange(command, args, reply, ...rest);
  const read = {start: performance.now(), end: null};
  reads.push(read);
  return exchange(command, args, (...r) => { read.end = performance.now(); reply(...r); }, ...rest);
}});
let changes = 0, committed = null, wanted = null;
const watch = new MutationObserver((records) => {
  for (const r of records) changes += r.type === 'childList' ? r.addedNodes.length + r.removedNodes.length : 1;
  if (committed === null && shows(wanted)) committed = performance.now();
});
watch.observe(document.querySelector('main'), {subtree: true, childList: true, attributes: true, characterData: true});
const detail = [];
const type = async (value) => {
  const t = performance.now();
  changes = 0; committed = null; wanted = value;
  let longest = 0, last = t, running = true;
  const tick = () => { longest = Math.max(longest, performance.now() - last); last = performance.now();
                          if (running) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  setter.call(input, value);
  input.dispatchEvent(new Event('input', {bubbles: true}));
  // The grid follows the field in a render of its own: wait for it, then its paint.
  while (!shows(value)) await new Promise((r) => requestAnimationFrame(r));
  await frame();
  running = false;
  const end = performance.now();
  const overlapping = reads.filter((r) => r.start < end && (r.end === null || r.end > t));
  detail.push({value, ms: end - t, commit: (committed ?? end) - t, changes, gap: longest,
               reads: overlapping.length, repliesIn: overlapping.filter((r) => r.end !== null && r.end < end).length});
  return end - t;
};
const idle = async () => { const t = performance.now(); await frame(); return performance.now() - t; };
// Frame gaps: the longest stretch the main thread gave no frame.
const gaps = async (ms, during) => {
  let last = performance.now(), longest = 0, running = true;
  const tick = () => { const now = performance.now(); longest = Math.max(longest, now - last); last = now;
                       if (running) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  const value = during ? await during() : null;
  await new Promise((r) => setTimeout(r, ms));
  running = false;
  return [longest, value];
};
await type('');
await frame();
const keys = [], still = [];
for (let i = 0; i < 30; i++) still.push(await idle());
for (const word of ['Holiday', 'Project 1', 'Talk', 'Project 99']) {
  for (let n = 1; n <= word.length; n++) {
    keys.push(await type(word.slice(0, n)));
    await new Promise((r) => setTimeout(r, 120));  // a typist's pace
  }
  await type('');
}
// The heaviest keystroke: every card on screen shows another project (pictures already read).
const swaps = [];
for (let i = 0; i < 12; i++) {
  await type(i % 2 ? 'Talk' : 'Holiday');
  if (i >= 2) swaps.push(detail[detail.length - 1]);
  await new Promise((r) => setTimeout(r, 300));
}
await type('Project 99');
await frame();
const [idleGap] = await gaps(1000);
const [clearGap, clearMs] = await gaps(1000, () => type(''));
const cards = document.querySelectorAll('[data-project-id]').length;
const section = document.querySelector('main section');
const viewport = [document.querySelector('[data-query]').clientWidth, section.clientHeight, section.scrollTop];
watch.disconnect();
return {keys, still, idleGap, clearGap, clearMs, cards, detail, reads: reads.length, swaps, viewport};"""


def p95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]


def memory(session):
    d = session.driver
    pid = startup_figures.program_pid(d, PROGRAM)
    helpers = startup_figures.webkit_helpers(d, pid)
    alive = [pid, *[p for p in helpers.values() if os.path.exists(f"/proc/{p}")]]
    return sum(startup_figures.memory_mib(p)["pss"] for p in alive), pid


def signed_in_library(root, double, account):
    s = Session(root, double.settings_file, PROGRAM, extra_env=KEEP_WEBSITE_DATA)
    s.sign_in(account["email"], account["password"])
    return s


def main():
    kept = os.environ.get("LIBRARY_BENCH_KEEP")
    work = os.path.realpath(kept) if kept else tempfile.mkdtemp(prefix="tl-library-bench-")
    os.makedirs(work, exist_ok=True)
    double = DevServer("node", FRONTEND, state_dir=os.path.join(work, "double") if kept else None)
    try:
        # The double's own account holds the library; an account made afresh each run is the empty one.
        account = double.info["account"]
        clip = os.path.join(work, "clip.mp4")
        root = os.path.join(work, "full")
        made_mark = os.path.join(root, f"made-{COUNT}")
        if not os.path.exists(clip):
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=1280x720:rate=25:duration=10",
                            "-c:v", "libx264", "-pix_fmt", "yuv420p", clip], check=True)

        # The same program on an empty library: idle memory.
        other = {"email": f"empty-{os.getpid()}@tessaline.test", "password": "library-bench-1"}
        double.control("/users", other)
        empty_root = os.path.join(work, "empty")
        shutil.rmtree(empty_root, ignore_errors=True)
        empty = signed_in_library(empty_root, double, other)
        empty.wait_text("let's create your first project")
        time.sleep(IDLE_SECONDS)
        empty_mib, _ = memory(empty)
        empty.close()

        # The library of COUNT projects.
        if not os.path.exists(made_mark):
            shutil.rmtree(root, ignore_errors=True)
            s = signed_in_library(root, double, account)
            stat = os.stat(clip)
            t = time.monotonic()
            text = 0
            for first in range(0, COUNT, 50):
                made = s.value(MAKE_PROJECTS, {"clip": clip, "from": first, "to": min(COUNT, first + 50),
                                               "size": stat.st_size, "mtime": int(stat.st_mtime * 1000)})
                text += made["bytes"]
            print(f"made {COUNT} projects in {time.monotonic() - t:.0f} s; thumbnails {text / 1e6:.1f} MB of text")
            s.close()
            open(made_mark, "w").close()
        records = os.path.join(root, "home")
        on_disk = sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(records) for f in files
                      if os.path.basename(d) == "projects" and f.endswith(".json"))
        print(f"project records on disk: {on_disk / 1e6:.1f} MB")

        # Start again: the remembered session opens the library.
        mapped = startup_figures.WindowMapWatch()
        trace = startup_figures.start_trace_file()
        s = Session(root, double.settings_file, PROGRAM,
                    extra_env={**KEEP_WEBSITE_DATA, startup_figures.START_TRACE: trace})
        pid = startup_figures.program_pid(s.driver, PROGRAM)
        started = startup_figures.start_epoch_ms(pid)
        web = startup_figures.webkit_helpers(s.driver, pid).get("web")
        cards_at = s.driver.wait_for(CARDS, 60)
        first_cards = cards_at - started
        first_made = s.driver.execute(FIRST_CARDS)
        marks = s.driver.execute(startup_figures.PAGE_MARKS)
        if web:
            marks["web process launched"] = startup_figures.start_epoch_ms(web)
        if mapped.mapped_ms:
            marks["window mapped"] = mapped.mapped_ms
        # The program's own steps (it writes them while its start runs).
        marks.update({f"program: {step}": at for step, at in startup_figures.native_steps(trace).items()})
        time.sleep(IDLE_SECONDS)
        full_mib, _ = memory(s)
        anchors = [s.value(ANCHOR_LOAD)[0] for _ in range(3)]
        anchor = statistics.median(anchors)
        search = s.value(SEARCH)
        s.close()

        print(f"start to first cards ({COUNT} projects): {first_cards:.0f} ms "
              f"(anchor load_all_project_records alone {anchor:.0f} ms; goal 1500 ms)")
        print(f"  step by step, ms after the process started (+ the step; process start times tick by "
              f"{1000 // startup_figures.HZ} ms):")
        for ms, step, label in start_phases(started, marks):
            print(f"    {ms:6.0f} (+{step:4.0f})  {label}")
        if first_made is not None:
            print(f"  cards made before the first cards painted: {first_made}")
        print(f"search keystroke to painted grid, p95 of {len(search['keys'])}: {p95(search['keys']):.1f} ms, "
              f"median {statistics.median(search['keys']):.1f} ms "
              f"(anchor a frame with nothing changed, idle, p95 {p95(search['still']):.1f} ms; goal 50 ms)")
        print(f"clearing the search to painted grid: {search['clearMs']:.1f} ms, longest frame gap "
              f"{search['clearGap']:.1f} ms (anchor longest frame gap idle {search['idleGap']:.1f} ms; "
              f"goals 100 ms and no task over 50 ms); {search['cards']} cards rendered "
              f"for a viewport of {search['viewport'][0]}x{search['viewport'][1]} scrolled by {search['viewport'][2]}")
        swaps = search["swaps"]
        print(f"  a keystroke that changes every card (Holiday/Talk, {len(swaps)} times): grid committed at "
              f"median {statistics.median(d['commit'] for d in swaps):.1f} ms, painted at median "
              f"{statistics.median(d['ms'] for d in swaps):.1f} ms, "
              f"{statistics.median(d['changes'] for d in swaps):.0f} DOM changes")
        # Where the slowest keystrokes went (the clearing ones included).
        print(f"  picture reads during the search: {search['reads']}; slowest changes of the field:")
        for d in sorted(search["detail"], key=lambda d: -d["ms"])[:6]:
            print(f"    {d['value']!r:14} {d['ms']:5.1f} ms: grid committed at {d['commit']:5.1f} ms, "
                  f"{d['changes']} DOM changes, longest frame gap {d['gap']:4.1f} ms, "
                  f"{d['reads']} picture reads in flight ({d['repliesIn']} answered)")
        print(f"idle memory, program and WebKit processes (PSS): {full_mib:.0f} MiB "
              f"(anchor the same program on an empty library {empty_mib:.0f} MiB; goal +150 MiB, "
              f"here +{full_mib - empty_mib:.0f} MiB)")
        print(f"machine load average during the run: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    finally:
        double.close()
        if not kept:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
