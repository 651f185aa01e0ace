"""Start-up and idle memory of a window program beside the bare web view, measured
in the same run (runs alternate between the two, so a busy machine weighs on
both alike). The anchor of every ratio is the bare program's figure.

Each run starts the program under WebKitWebDriver, waits for the page to be
ready, reads the page's timing and the process start times from /proc, then
lets it idle and reads the memory of the program and its WebKit processes.
"""
import ctypes
import os
import statistics
import shutil
import tempfile
import threading
import time

from webdriver import Driver

HZ = os.sysconf("SC_CLK_TCK")
IDLE_SECONDS = 3

# The page's side of the start: navigation, its document, module scripts
# fetched and run (they finish before DOMContentLoaded), and the first screen:
# the interface's "tessaline-ready" mark (frame rendered, platform known), or
# the load of a page without one (the bare page is static). Resource and
# paint entries are not recorded for pages of a custom scheme here.
PAGE_TIMING = """
const nav = performance.getEntriesByType('navigation')[0];
const ready = performance.getEntriesByName('tessaline-ready')[0];
return {
  origin: performance.timeOrigin,
  documentEnd: nav.responseEnd,
  contentLoaded: nav.domContentLoadedEventEnd,
  loaded: nav.loadEventEnd,
  painted: ready ? ready.startTime : nav.loadEventEnd,
};"""


class WindowMapWatch:
    """The wall-clock time (ms) the first top-level window was mapped on the X
    display, heard from the X server itself (no window manager runs under Xvfb,
    so a map is the window shown). Start it before the program."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

    def __init__(self):
        self.mapped_ms = None
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self._x = x
        self._display = x.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("no X display to watch")
        x.XSelectInput(self._display, x.XDefaultRootWindow(self._display), self.SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self._display)
        # The thread stays blocked in XNextEvent once done; it ends with the process.
        threading.Thread(target=self._listen, daemon=True).start()

    def _listen(self):
        event = ctypes.create_string_buffer(192)  # XEvent is a union of 24 longs
        while True:
            self._x.XNextEvent(self._display, event)
            kind = int.from_bytes(event.raw[0:4], "little")
            # XMapEvent: type, serial, send_event, display, event, window, override_redirect (at 48 on 64-bit).
            override_redirect = int.from_bytes(event.raw[48:52], "little")
            if kind == self.MAP_NOTIFY and not override_redirect:
                self.mapped_ms = time.time() * 1000
                return


# Every "tessaline-*" mark of the page and its navigation, in wall-clock ms.
PAGE_MARKS = """
const nav = performance.getEntriesByType('navigation')[0];
const at = (ms) => performance.timeOrigin + ms;
const marks = {'navigation started': performance.timeOrigin, 'document answered': at(nav.responseEnd),
               'module scripts run (DOMContentLoaded)': at(nav.domContentLoadedEventEnd)};
for (const m of performance.getEntriesByType('mark'))
  if (m.name.startsWith('tessaline-') && !(m.name in marks)) marks[m.name] = at(m.startTime);
return marks;"""


# The program's own steps: with TESSALINE_START_TRACE naming a file it appends
# "<step> <wall-clock µs>" for each (main entered, GTK initialised, the GL
# probe, the web view's load, the page's first request, ...).
START_TRACE = "TESSALINE_START_TRACE"


def start_trace_file():
    """A fresh file for the program's start steps, to pass in START_TRACE."""
    fd, path = tempfile.mkstemp(prefix="tl-start-", suffix=".txt")
    os.close(fd)
    return path


def native_steps(path):
    """{step: wall-clock ms} from the program's start trace (first of each name); removes the file."""
    steps = {}
    try:
        with open(path) as f:
            for line in f:
                *words, at = line.split()
                if words and at.isdigit():
                    steps.setdefault(" ".join(words), int(at) / 1000)
    except OSError:
        pass
    finally:
        if os.path.exists(path):
            os.remove(path)
    return steps


def program_pid(driver, binary):
    real = os.path.realpath(binary)
    for pid in driver.descendants():
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == real:
                return pid
        except OSError:
            pass
    raise RuntimeError("program not found")


def start_epoch_ms(pid):
    """Wall-clock start of a process, from its start tick and the uptime."""
    with open(f"/proc/{pid}/stat") as f:
        start_ticks = int(f.read().rsplit(")", 1)[1].split()[19])
    with open("/proc/uptime") as f:
        uptime = float(f.read().split()[0])
    return (time.time() - (uptime - start_ticks / HZ)) * 1000


def status_kib(pid, key, path="status"):
    with open(f"/proc/{pid}/{path}") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def webkit_helpers(driver, program):
    """{'web': pid, 'network': pid, ...} of the WebKit processes below the program."""
    out = {}
    for pid in driver.descendants():
        try:
            with open(f"/proc/{pid}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        if pid != program and comm.startswith("WebKit"):
            kind = "web" if "Web" in comm[6:] else "network" if "Network" in comm else comm[6:].lower()
            out.setdefault(kind, pid)
    return out


def memory_mib(pid):
    return {"rss": status_kib(pid, "VmRSS") / 1024, "pss": status_kib(pid, "Pss", "smaps_rollup") / 1024}


def one_run(binary):
    home = tempfile.mkdtemp(prefix="tl-bench-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache",
               XDG_CONFIG_HOME=home + "/.config")
    trace = env[START_TRACE] = start_trace_file()
    d = Driver(binary, ["--automation"], env=env)
    try:
        d.wait_for("return document.body && document.body.dataset.ready === 'true'")
        pid = program_pid(d, binary)
        started = start_epoch_ms(pid)
        helpers = webkit_helpers(d, pid)
        page = d.execute(PAGE_TIMING)
        origin = page["origin"]
        run = {
            "first page": origin + page["painted"] - started,
            "web process started": start_epoch_ms(helpers["web"]) - started if "web" in helpers else None,
            "network process started": start_epoch_ms(helpers["network"]) - started if "network" in helpers else None,
            "navigation started": origin - started,
            "document answered": origin + page["documentEnd"] - started,
            "scripts evaluated": origin + page["contentLoaded"] - started,
            "page loaded": origin + page["loaded"] - started,
        }
        run["native"] = {step: at - started for step, at in native_steps(trace).items()}
        time.sleep(IDLE_SECONDS)
        alive = {"program": pid, **{k: p for k, p in helpers.items() if os.path.exists(f"/proc/{p}")}}
        run["memory"] = {name: memory_mib(p) for name, p in alive.items()}
        return run
    finally:
        d.quit()
        shutil.rmtree(home, ignore_errors=True)
        if os.path.exists(trace):
            os.remove(trace)


def median(runs, key):
    values = [r[key] for r in runs if r.get(key) is not None]
    return statistics.median(values) if values else float("nan")


def median_step(runs, step):
    values = [r["native"][step] for r in runs if step in r["native"]]
    return statistics.median(values) if values else float("nan")


def memory_median(runs, names, kind):
    return statistics.median(sum(r["memory"][n][kind] for n in names if n in r["memory"]) for r in runs)


BREAKDOWN = [
    ("web process started", "WebKit web process launched (libraries, toolkit, program set-up, window)"),
    ("network process started", "WebKit network process launched"),
    ("navigation started", "navigation of the start page started"),
    ("document answered", "index.html answered"),
    ("scripts evaluated", "module scripts fetched, parsed and run (DOMContentLoaded)"),
    ("page loaded", "load event: preloaded scripts and style sheets in"),
    ("first page", "first screen rendered (tessaline-ready; the load for the bare page)"),
]


def report(program, bare, runs=5):
    """Prints the side-by-side figures; returns them for the caller's checks."""
    got = {program: [], bare: []}
    for _ in range(runs):
        for binary in (bare, program):
            got[binary].append(one_run(binary))
    name, bare_name = os.path.basename(program), os.path.basename(bare)
    p, b = got[program], got[bare]

    print(f"start to first rendered page (median of {runs}, tick {1000 // HZ} ms for process starts):")
    for label, runs_of in ((bare_name, b), (name, p)):
        each = ", ".join(f"{r['first page']:.0f}" for r in runs_of)
        print(f"  {label:>14}: {median(runs_of, 'first page'):6.0f} ms (runs: {each})")
    print(f"  {name} / {bare_name}: {median(p, 'first page') / median(b, 'first page'):.2f}x")

    print(f"start-up breakdown, ms after process start (median; {bare_name} beside it):")
    previous = 0.0
    for key, text in BREAKDOWN:
        mine, anchor = median(p, key), median(b, key)
        step = "" if key.endswith("process started") else f"  (+{mine - previous:.0f})"
        if not key.endswith("process started"):
            previous = mine
        print(f"  {mine:6.0f}{step:>9}  [{bare_name} {anchor:4.0f}]  {text}")

    steps = sorted({step for r in p for step in r["native"]}, key=lambda step: median_step(p, step))
    if steps:
        print(f"{name}'s own steps, ms after process start (median of {runs}; + the step before):")
        previous = 0.0
        for step in steps:
            at = median_step(p, step)
            print(f"  {at:6.0f}  (+{at - previous:4.0f})  {step}")
            previous = at

    print(f"idle memory after {IDLE_SECONDS} s (median of {runs}), MiB resident / proportional:")
    everything = ("program", "web", "network")
    for label, runs_of in ((bare_name, b), (name, p)):
        parts = ", ".join(f"{n} {memory_median(runs_of, (n,), 'rss'):.0f} / {memory_median(runs_of, (n,), 'pss'):.0f}"
                          for n in everything)
        print(f"  {label:>14}: with its WebKit processes {memory_median(runs_of, everything, 'rss'):.0f} / "
              f"{memory_median(runs_of, everything, 'pss'):.0f}  ({parts})")
    print(f"  {name} / {bare_name}, proportional with WebKit processes: "
          f"{memory_median(p, everything, 'pss') / memory_median(b, everything, 'pss'):.2f}x")
    return got
