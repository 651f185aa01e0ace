"""End-to-end tests of the window program, driven through WebKitWebDriver.

Run under xvfb-run and dbus-run-session (see CMakeLists.txt):
  window_e2e.py <program> <test host> <artifact folder>
"""
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from webdriver import Driver  # noqa: E402

PROGRAM, TESTHOST, ARTIFACTS = sys.argv[1:4]
del sys.argv[1:4]

# Runs `body` (an async function body with `p` bound to the platform client)
# inside the page and answers {ok: value} or {error: reason}.
CALL = """
const done = arguments[arguments.length - 1];
const body = arguments[0];
const link = document.querySelector('link[rel=modulepreload][href*="/platform-"]');
import(link.href).then(async (p) => {
  try {
    const value = await (new Function('p', 'return (async () => {' + body + '})()'))(p);
    done({ok: value === undefined ? null : value});
  } catch (e) {
    // A failed command answers its message, or {code, message} from the player.
    const failed = e && e.name === 'CommandError';
    done({error: failed ? (e.code !== undefined ? {code: e.code, message: e.message} : e.message) : String(e)});
  }
});
"""


class Session:
    """One program under WebDriver with its own home folder."""

    def __init__(self, binary, extra_env=None):
        self.home = tempfile.mkdtemp(prefix="tl-home-")
        env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"), XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        env.update(extra_env or {})
        self.env = env
        self.driver = Driver(binary, ["--automation"], env=env)
        self.driver.wait_for("return document.body && document.body.dataset.ready === 'true'")

    def call(self, body):
        return self.driver.execute_async(CALL, body)

    def value(self, body):
        result = self.call(body)
        if "error" in result:
            raise AssertionError(f"page call failed: {result['error']}")
        return result["ok"]

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.home, ignore_errors=True)


class ProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = Session(PROGRAM)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_page_loads_from_embedded_assets(self):
        d = self.s.driver
        # The window opens index.html; the routes send it on to the library, whose
        # guard sends a program nobody is signed in to on to the sign-in screen.
        d.wait_for("return location.pathname === '/auth'")
        self.assertEqual(d.url(), "app://localhost/auth")
        d.wait_for("return !!document.querySelector('[data-page=auth] h1')")
        self.assertEqual(d.execute("return document.querySelector('[data-page=auth] h1').textContent"), "Welcome back")
        self.assertEqual(d.execute("return document.title"), "Tessaline Desktop")
        # No window buttons of the interface's own on Linux: the native frame has them.
        self.assertEqual(d.execute("return document.body.dataset.windowButtons"), "off")
        self.assertEqual(d.execute("return document.querySelector('[aria-label=Close]')"), None)
        logo = self.s.value("""
          const i = new Image();
          i.src = '/logos/tessaline/Tessaline_desktop_icon.PNG';
          await i.decode();
          return i.naturalWidth;""")
        self.assertEqual(logo, 887)
        self.assertEqual(self.s.value("return await p.invoke('plugin:window|inner_size')"),
                         {"width": 1440, "height": 900})
        self.assertEqual(self.s.value("return await p.invoke('plugin:window|title')"), "Tessaline")
        d.screenshot(os.path.join(ARTIFACTS, "window-main.png"))
        self.assertGreater(os.path.getsize(os.path.join(ARTIFACTS, "window-main.png")), 1000)

    def test_start_page_loads_no_other_screen(self):
        d = self.s.driver
        # Signed out, the first screen is sign-in.
        d.wait_for("return !!document.querySelector('main[data-page=auth]')")
        # Scripts the page named or preloaded since (lazy screens add theirs).
        loaded = d.execute("""return [...document.querySelectorAll('script[type=module], link[rel=modulepreload]')]
                                .map((e) => new URL(e.src || e.href).pathname)""")
        entry = self.s.value("""
          const src = document.querySelector('script[type=module]').src;
          return await (await fetch(src)).text();""")
        # The other screens are chunks of their own that the entry can load later...
        other_screen = re.compile(r"assets/(editor|projects)[_-]page-")
        self.assertEqual(sorted(set(m.group(1) for m in other_screen.finditer(entry))), ["editor", "projects"])
        # ...and the start page has not loaded them.
        self.assertFalse([path for path in loaded if other_screen.search(path)], loaded)

    def test_inline_and_unknown_commands(self):
        self.assertEqual(self.s.value("return await p.invoke('ping')"), "pong")
        self.assertEqual(self.s.value("return await p.invoke('get_platform')"), "linux")
        for name in ["Ping", "ping ", "no_such_command"]:
            self.assertEqual(self.s.call(f"return await p.invoke({name!r})"), {"error": f"Command {name} not found"})
            self.assertEqual(self.s.value(f"return await p.invoke({name!r}).catch((e) => [e.command, e.notFound])"),
                             [name, True])
        self.assertEqual(self.s.call("return await p.invoke('set_current_user', {})"),
                         {"error": "invalid args `userId` for command `set_current_user`: "
                                   "command set_current_user missing required key userId"})
        self.assertEqual(self.s.value("return await p.invoke('set_current_user', {userId: 'abc-DEF_123'})"), None)

    def test_embedded_paths_and_content_types(self):
        got = self.s.value("""
          const out = {};
          for (const path of ['/', '/index.html', '/projects', '/editor/123']) {
            const r = await fetch(path); out[path] = [r.headers.get('content-type'), await r.text()];
          }
          const scripts = [...document.querySelectorAll('script[type=module], link[rel=modulepreload]')];
          const js = await fetch(scripts[0].src || scripts[0].href);
          const css = await fetch(document.querySelector('link[rel=stylesheet]').href);
          const png = await fetch('/logos/tessaline/Tessaline_desktop_icon.PNG');
          const ico = await fetch('/favicon.ico');
          out.types = [js.headers.get('content-type'), css.headers.get('content-type'),
                       png.headers.get('content-type'), ico.headers.get('content-type')];
          return out;""")
        root = got["/index.html"]
        self.assertEqual(root[0], "text/html")
        self.assertIn("<title>Tessaline Desktop</title>", root[1])
        for path in ["/", "/projects", "/editor/123"]:
            self.assertEqual(got[path], root, path)
        self.assertEqual(got["types"], ["text/javascript", "text/css", "image/png", "image/vnd.microsoft.icon"])

    def test_refused_plugin_commands_get_the_acl_text(self):
        for name in ["plugin:window|destroy", "plugin:window|set_focus", "plugin:process|exit"]:
            self.assertEqual(self.s.call(f"return await p.invoke({name!r})"),
                             {"error": f"Command {name} not allowed by ACL"})
        self.assertEqual(self.s.value("return await p.invoke('plugin:window|is_maximized')"), False)
        self.assertEqual(self.s.value("return await p.invoke('plugin:app|version')"), "1.5.1")

    def test_second_launch_hands_over_one_deep_link(self):
        self.s.value("""window.__links = [];
          await p.listen('deep-link://new-url', (e) => window.__links.push(e.payload));""")
        link = "tessaline://auth/callback?code=x"
        for args in ([link], ["tessaline://a", "tessaline://b"], ["https://example.com/"], []):
            done = subprocess.run([PROGRAM, *args], env=self.s.env, timeout=30, capture_output=True)
            self.assertEqual(done.returncode, 0, done.stderr)
        # A last single link marks the end: everything before it has been delivered.
        subprocess.run([PROGRAM, "tessaline://end"], env=self.s.env, timeout=30, check=True, capture_output=True)
        links = self.s.driver.wait_for("return window.__links.length >= 2 && window.__links")
        self.assertEqual(links, [[link], ["tessaline://end"]])
        self.assertTrue(self.s.value("return await p.invoke('plugin:window|is_visible')"))

    def test_another_origin_cannot_invoke(self):
        page = b"<html><body><script>fetch('app://localhost/__ipc__/ping',{method:'POST',body:'{}'})" \
               b".then(r=>r.text()).then(t=>document.title=t)</script></body></html>"

        hits = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                hits.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *args):
                pass

        server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            d = self.s.driver
            remote = f"http://127.0.0.1:{server.server_port}/"
            d.execute("location.href = arguments[0]", remote)
            time.sleep(0.5)
            self.assertEqual(d.url(), "app://localhost/auth")
            self.assertEqual(d.execute("return document.body.dataset.ready"), "true")
            self.assertEqual(hits, [])
            # A frame of an opaque origin inside our page is refused as well.
            result = self.s.value("""
              const frame = document.createElement('iframe');
              frame.sandbox = 'allow-scripts';
              frame.srcdoc = `<script>fetch('app://localhost/__ipc__/ping',{method:'POST',body:'{}'})
                .then(r => r.text()).then(t => parent.postMessage(t, '*'), e => parent.postMessage('failed: ' + e, '*'))<\\/script>`;
              const answer = new Promise((resolve) => addEventListener('message', (e) => resolve(e.data), {once: true}));
              document.body.append(frame);
              const text = await answer; frame.remove(); return text;""")
            self.assertNotIn("pong", result)
        finally:
            server.shutdown()

    def test_asset_protocol_scope_and_ranges(self):
        home = self.s.home
        media = os.path.join(home, "media")
        outside = tempfile.mkdtemp(prefix="tl-outside-")
        self.addCleanup(shutil.rmtree, outside, True)
        os.makedirs(media, exist_ok=True)
        data = bytes(i % 256 for i in range(100000))
        with open(os.path.join(media, "clip.bin"), "wb") as f:
            f.write(data)
        with open(os.path.join(outside, "secret.txt"), "w") as f:
            f.write("secret")
        os.symlink(os.path.join(outside, "secret.txt"), os.path.join(media, "link.txt"))
        clip = os.path.join(media, "clip.bin")
        escape = os.path.join(media, "..", "..", os.path.basename(outside), "secret.txt")
        got = self.s.value(f"""
          const get = async (path, headers) => {{
            const r = await fetch(p.convertFileSrc(path), {{headers}});
            const body = new Uint8Array(await r.arrayBuffer());
            return [r.status, r.headers.get('content-range'), Array.from(body.slice(0, 4)), body.length,
                    new TextDecoder().decode(body.slice(0, 200))];
          }};
          return [await get({clip!r}), await get({clip!r}, {{Range: 'bytes=1000-1009'}}),
                  await get({escape!r}), await get({os.path.join(media, "link.txt")!r})];""")
        whole, part, dotdot, symlink = got
        self.assertEqual(whole[0], 200)
        self.assertEqual(whole[3], len(data))
        self.assertEqual(part[:4], [206, "bytes 1000-1009/100000", list(data[1000:1004]), 10])
        self.assertEqual(dotdot[0], 403)
        self.assertEqual(dotdot[4], "asset protocol not configured to allow the path: " + escape)
        self.assertEqual(symlink[0], 403)
        self.assertNotIn("secret", symlink[4].split(": ", 1)[0])

    def test_rendered_frame_decodes_in_the_page(self):
        got = self.s.value("""
          const scene = {width: 64, height: 36, fps: 30, duration: 1,
            background: {type: 'color', color: '#000000'},
            layers: [{type: 'rect', rect: {x: 0, y: 0, width: 64, height: 36}, color: '#ff8000',
                      startTime: 0, duration: 1, opacity: 1}]};
          const bytes = await p.invoke('render_frame', {scene, time: 0.5});
          const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], {type: 'image/jpeg'}));
          const canvas = document.createElement('canvas');
          canvas.width = bitmap.width;
          canvas.height = bitmap.height;
          const ctx = canvas.getContext('2d');
          ctx.drawImage(bitmap, 0, 0);
          return {width: bitmap.width, height: bitmap.height, pixel: Array.from(ctx.getImageData(32, 18, 1, 1).data)};""")
        self.assertEqual((got["width"], got["height"]), (64, 36))
        for channel, expected in zip(got["pixel"], [255, 128, 0, 255]):
            self.assertLessEqual(abs(channel - expected), 6, got["pixel"])


class TestHostTest(unittest.TestCase):
    """Replies and events that no command of the program produces yet."""

    @classmethod
    def setUpClass(cls):
        cls.s = Session(TESTHOST)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_window_queries_answer_what_gtk_holds(self):
        queries = ["is_decorated", "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_enabled"]
        ask = "return [" + ", ".join(f"await p.invoke('plugin:window|{q}')" for q in queries) + "]"
        self.assertEqual(self.s.value(ask), [True] * 6)
        try:
            self.s.value("""await p.invoke('test_set_window_properties',
              {decorated: false, resizable: false, deletable: false, sensitive: false, dialog: true})""")
            self.assertEqual(self.s.value(ask), [False] * 6)
            # A fixed size alone rules out maximizing, not minimizing.
            self.s.value("""await p.invoke('test_set_window_properties',
              {decorated: true, deletable: true, sensitive: true, dialog: false})""")
            self.assertEqual(self.s.value(ask), [True, False, False, True, True, True])
        finally:
            self.s.value("""await p.invoke('test_set_window_properties',
              {decorated: true, resizable: true, deletable: true, sensitive: true, dialog: false})""")
        self.assertEqual(self.s.value(ask), [True] * 6)

    def test_raw_binary_reply_arrives_as_array_buffer(self):
        got = self.s.value("""
          const pattern = (b) => { const v = new Uint8Array(b);
            for (let i = 0; i < v.length; i++) if (v[i] !== i % 251) return false; return true; };
          const out = [];
          // Through the shell's exchange, a 720p frame last.
          for (const size of [0, 1000, 300000, 8 + 1280 * 720 * 4]) {
            const b = await p.invoke('test_binary_reply', {size});
            out.push([b instanceof ArrayBuffer, b.byteLength, pattern(b)]);
          }
          // A spare buffer of the body's length is filled whole; one of another length is left alone.
          const spare = new Uint8Array(300000).fill(0xaa).buffer;
          const reused = await p.invoke('test_binary_reply', {size: 300000}, {reuse: spare});
          const other = new ArrayBuffer(1000);
          const fresh = await p.invoke('test_binary_reply', {size: 300000}, {reuse: other});
          const spares = [reused === spare, pattern(reused), fresh === other, pattern(fresh), other.byteLength];
          // A page reaching the bridge by fetch claims a large body by its token, once; a made-up one gets nothing.
          const post = await fetch('app://localhost/__ipc__/test_binary_reply',
                                   {method: 'POST', body: JSON.stringify({size: 300000})});
          const token = await post.text();
          const claim = (t) => new Promise((resolve) =>
            window.__TESSALINE_CLAIM_BODY__(t, (body, error) => resolve(body ? pattern(body) : error)));
          const claims = [post.headers.get('Tessaline-Reply'), await claim(token), await claim(token), await claim('0123')];
          // A frame of another origin inside our page has neither function.
          const frame = document.createElement('iframe');
          frame.sandbox = 'allow-scripts';
          frame.srcdoc = `<script>parent.postMessage([typeof window.__TESSALINE_CLAIM_BODY__,
                                                       typeof window.__TESSALINE_INVOKE__], '*')<\/script>`;
          const seen = new Promise((resolve) => addEventListener('message', (e) => resolve(e.data), {once: true}));
          document.body.append(frame);
          const inFrame = await seen;
          frame.remove();
          return [out, spares, claims, inFrame];""")
        self.assertEqual(got, [[[True, 0, True], [True, 1000, True], [True, 300000, True],
                                [True, 8 + 1280 * 720 * 4, True]],
                               [True, True, False, True, 1000],
                               ["binary-ref", True, "No such reply body", "No such reply body"],
                               ["undefined", "undefined"]])

    def test_byte_array_and_player_error_replies(self):
        self.assertEqual(self.s.value("return await p.invoke('test_byte_array', {size: 4})"), [0, 1, 2, 3])
        self.assertEqual(self.s.call("return await p.invoke('test_mpv_error')"),
                         {"error": {"code": "not_initialized", "message": "player missing"}})

    def test_frame_of_another_origin_runs_no_command(self):
        got = self.s.value("""
          const seen = [];
          const stop = await p.listen('test://intruder', (e) => seen.push(e.payload));
          const frame = document.createElement('iframe');
          frame.sandbox = 'allow-scripts';
          frame.srcdoc = `<script>fetch('app://localhost/__ipc__/test_emit_from_worker', {method: 'POST',
              body: JSON.stringify({event: 'test://intruder', payload: 1})}).finally(() => parent.postMessage('sent', '*'))<\/script>`;
          const sent = new Promise((resolve) => addEventListener('message', resolve, {once: true}));
          document.body.append(frame);
          await sent;
          await p.invoke('test_emit_from_worker', {event: 'test://intruder', payload: 2});
          for (let i = 0; i < 100 && seen.length === 0; i++) await new Promise((r) => setTimeout(r, 10));
          await new Promise((r) => setTimeout(r, 200));
          stop(); frame.remove();
          return seen;""")
        self.assertEqual(got, [2])

    def test_close_waits_for_the_interface(self):
        got = self.s.value("""
          let asked = 0;
          const stop = await p.appWindow.onCloseRequested((e) => { asked++; e.preventDefault(); });
          await p.appWindow.close();
          for (let i = 0; i < 100 && asked === 0; i++) await new Promise((r) => setTimeout(r, 10));
          stop();
          return [asked, await p.appWindow.title()];""")
        self.assertEqual(got, [1, "Tessaline"])

    def test_event_from_worker_thread_reaches_listener(self):
        got = self.s.value("""
          const seen = [];
          const stop = await p.listen('test://worker', (e) => seen.push(e.payload));
          await p.invoke('test_emit_from_worker', {event: 'test://worker', payload: {n: 1, text: 'é'}});
          for (let i = 0; i < 200 && seen.length === 0; i++) await new Promise((r) => setTimeout(r, 10));
          stop();
          await p.invoke('test_emit_from_worker', {event: 'test://worker', payload: {n: 2}});
          await new Promise((r) => setTimeout(r, 100));
          return seen;""")
        self.assertEqual(got, [{"n": 1, "text": "é"}])



def unix_socket_inodes():
    with open("/proc/net/unix") as f:
        return {line.split()[6] for line in list(f)[1:] if len(line.split()) > 6}


class CommandSocketTest(unittest.TestCase):
    """Commands of our page travel over a socket handed out once per page load."""

    def setUp(self):
        self.trace = tempfile.NamedTemporaryFile(prefix="tl-trace-", delete=False).name
        self.s = Session(TESTHOST, {"TESSALINE_CARRIER_TRACE": self.trace})

    def tearDown(self):
        self.s.close()
        os.unlink(self.trace)

    def legs(self, name):
        with open(self.trace) as f:
            return [line.split()[2] if len(line.split()) > 2 else "" for line in f if line.split()[0] == name]

    def program_inodes(self):
        inodes = set()
        for pid in self.s.driver.descendants():
            try:
                if os.path.realpath(f"/proc/{pid}/exe") != os.path.realpath(TESTHOST):
                    continue
                for fd in os.listdir(f"/proc/{pid}/fd"):
                    link = os.readlink(f"/proc/{pid}/fd/{fd}")
                    if link.startswith("socket:["):
                        inodes.add(link[8:-1])
            except OSError:
                continue
        return inodes

    def exchange(self):
        return self.s.value("""
          const seen = [];
          const stop = await p.listen('test://ordered', (e) => seen.push(e.payload));
          const out = [await p.invoke('ping')];
          for (const name of ['plugin:window|destroy', 'no_such_command'])
            out.push(await p.invoke(name).catch((e) => e.message));
          // The event is emitted before the reply: it has arrived when the reply has.
          await p.invoke('test_emit_from_worker', {event: 'test://ordered', payload: 5});
          out.push(seen.slice());
          const frame = await p.invoke('test_binary_reply', {size: 300000});
          out.push(frame.byteLength);
          stop();
          return out;""")

    def test_commands_over_the_socket_and_a_fresh_socket_per_load(self):
        expected = ["pong", "Command plugin:window|destroy not allowed by ACL", "Command no_such_command not found",
                    [5], 300000]
        self.assertEqual(self.exchange(), expected)
        received = self.legs("socket-received")
        for name in ["ping", "plugin:window|destroy", "no_such_command", "test_emit_from_worker",
                     "test_binary_reply"]:
            self.assertIn(name, received)
        first = self.legs("socket-opened")
        self.assertEqual(len(first), 1)
        self.assertIn(first[0], self.program_inodes())

        self.s.driver.execute("location.reload()")
        self.s.driver.wait_for("return document.body && document.body.dataset.ready === 'true'")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and len(self.legs("socket-opened")) < 2:
            time.sleep(0.05)
        opened = self.legs("socket-opened")
        self.assertEqual(len(opened), 2)
        self.assertNotEqual(opened[0], opened[1])
        self.assertEqual(self.legs("socket-closed"), [opened[0]])
        # The old socket is gone from both processes; the new one is the program's.
        while time.monotonic() < deadline and opened[0] in unix_socket_inodes():
            time.sleep(0.05)
        self.assertNotIn(opened[0], unix_socket_inodes())
        self.assertIn(opened[1], self.program_inodes())
        before = len(self.legs("socket-received"))
        self.assertEqual(self.exchange(), expected)
        self.assertGreaterEqual(len(self.legs("socket-received")) - before, 5)



class LocalStorageFolderTest(unittest.TestCase):
    def test_without_automation_the_local_storage_folder_is_user_only(self):
        home = tempfile.mkdtemp(prefix="tl-home-")
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_CONFIG_HOME=os.path.join(home, ".config"))
        folder = os.path.join(home, ".local/share/com.tessaline.desktop/localstorage")
        program = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 30
            while not os.path.isdir(folder) and time.monotonic() < deadline:
                time.sleep(0.1)
            # Give the web process time to have made its own folders too.
            time.sleep(2)
            self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
        finally:
            program.terminate()
            program.wait(timeout=20)
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    os.makedirs(ARTIFACTS, exist_ok=True)
    unittest.main(verbosity=2)
