"""Window program figures: start to first rendered page and idle memory beside
the bare web view (with the program's start-up breakdown), ping round trip,
8 MB raw binary reply.

Run through window_bench.sh (virtual display and session bus).
usage: window_bench.py <program> <test host> <bare web view>
"""
import atexit
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "window"))
from webdriver import Driver  # noqa: E402
import startup_figures  # noqa: E402

PROGRAM, TESTHOST, BARE = sys.argv[1:4]
RUNS = int(os.environ.get("WINDOW_BENCH_RUNS", "5"))

CALL = """
const done = arguments[arguments.length - 1];
const body = arguments[0];
const link = document.querySelector('link[rel=modulepreload][href*="/platform-"]');
import(link.href).then(async (p) => done(await (new Function('p', 'return (async () => {' + body + '})()'))(p)));
"""


def session(binary):
    home = tempfile.mkdtemp(prefix="tl-bench-")
    atexit.register(shutil.rmtree, home, True)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache")
    d = Driver(binary, ["--automation"], env=env)
    d.wait_for("return document.body && document.body.dataset.ready === 'true'")
    return d


def main():
    startup_figures.report(PROGRAM, BARE, RUNS)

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


if __name__ == "__main__":
    main()
