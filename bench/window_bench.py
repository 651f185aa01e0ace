"""Window program figures: start to first rendered page, ping round trip,
8 MB raw binary reply, resident memory when idle.

Run through window_bench.sh (virtual display and session bus).
usage: window_bench.py <program> <test host>
"""
import atexit
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "window"))
from webdriver import Driver  # noqa: E402

PROGRAM, TESTHOST = sys.argv[1:3]
HZ = os.sysconf("SC_CLK_TCK")

CALL = """
const done = arguments[arguments.length - 1];
const body = arguments[0];
const link = document.querySelector('link[rel=modulepreload][href*="/platform-"]');
import(link.href).then(async (p) => done(await (new Function('p', 'return (async () => {' + body + '})()'))(p)));
"""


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
    now = time.time()
    return (now - (uptime - start_ticks / HZ)) * 1000


def status_kib(pid, key, path="status"):
    with open(f"/proc/{pid}/{path}") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def memory(pids):
    """Resident, anonymous and proportional (shared pages split) memory in MiB."""
    rss = sum(status_kib(p, "VmRSS") for p in pids)
    anon = sum(status_kib(p, "RssAnon") for p in pids)
    pss = sum(status_kib(p, "Pss", "smaps_rollup") for p in pids)
    return f"resident {rss / 1024:.0f} MiB (anonymous {anon / 1024:.0f} MiB, proportional {pss / 1024:.0f} MiB)"


def session(binary):
    home = tempfile.mkdtemp(prefix="tl-bench-")
    atexit.register(shutil.rmtree, home, True)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache")
    d = Driver(binary, ["--automation"], env=env)
    d.wait_for("return document.body && document.body.dataset.ready === 'true'")
    return d


def first_page_ms(d, binary):
    pid = program_pid(d, binary)
    started = start_epoch_ms(pid)
    painted = d.execute("""
      const fcp = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
      const t = fcp ? fcp.startTime : performance.timing.loadEventEnd - performance.timeOrigin;
      return performance.timeOrigin + t;""")
    return painted - started


def main():
    starts = []
    for _ in range(5):
        d = session(PROGRAM)
        starts.append(first_page_ms(d, PROGRAM))
        d.quit()
    print(f"start to first rendered page: median {statistics.median(starts):.0f} ms "
          f"(runs: {', '.join(f'{s:.0f}' for s in starts)}; tick {1000 // HZ} ms)")

    d = session(TESTHOST)
    try:
        ping = d.execute_async(CALL, """
          for (let i = 0; i < 200; i++) await p.invoke('ping');
          // The page's clock is coarse: time whole batches, not single calls.
          const batches = [];
          for (let b = 0; b < 10; b++) {
            const t = performance.now();
            for (let i = 0; i < 500; i++) await p.invoke('ping');
            batches.push((performance.now() - t) / 500);
          }
          batches.sort((a, b) => a - b);
          return [batches[0], batches[batches.length >> 1], batches[batches.length - 1]];""")
        print(f"ping round trip (10 batches of 500 calls): median {ping[1] * 1000:.0f} us "
              f"(best batch {ping[0] * 1000:.0f} us, worst {ping[2] * 1000:.0f} us)")
        big = d.execute_async(CALL, """
          const size = 8 * 1024 * 1024;
          await p.invoke('test_binary_reply', {size});
          const times = [];
          for (let i = 0; i < 20; i++) {
            const t = performance.now();
            const b = await p.invoke('test_binary_reply', {size});
            if (b.byteLength !== size) throw new Error('short reply');
            times.push(performance.now() - t);
          }
          times.sort((a, b) => a - b);
          return [times.reduce((a, b) => a + b) / times.length, times[times.length >> 1]];""")
        print(f"8 MiB raw binary reply: mean {big[0]:.1f} ms, median {big[1]:.1f} ms "
              f"({8 / (big[1] / 1000):.0f} MiB/s)")
    finally:
        d.quit()

    d = session(PROGRAM)
    try:
        time.sleep(3)
        pid = program_pid(d, PROGRAM)
        helpers = [p for p in d.descendants() if p != pid and os.path.exists(f"/proc/{p}")
                   and "WebKit" in open(f"/proc/{p}/comm").read()]
        print(f"idle memory, program alone: {memory([pid])}")
        print(f"idle memory, with its {len(helpers)} WebKit processes: {memory([pid, *helpers])}")
    finally:
        d.quit()


if __name__ == "__main__":
    main()
