"""The program under WebDriver for the library's window tests: page helpers,
one session in a home folder of its own with a fake browser, sign-in through
the form, and the clip the tests make projects from."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "window"))
from page_client import CALL  # noqa: E402
from program_home import ScriptedDialogs, home_env  # noqa: E402
from webdriver import Driver, wait_until  # noqa: E402

# Page helpers: set a React-controlled field, click by text, read texts.
HELPERS = """
window.__t = {
  set(selector, value) {
    const el = document.querySelector(selector);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', {bubbles: true}));
  },
  button(text) {
    // A button's visible label may be one of its spans (the narrow and wide labels).
    const shown = (b) => [...b.querySelectorAll('span')].some((s) => s.textContent.trim() === text
      && getComputedStyle(s).display !== 'none');
    return [...document.querySelectorAll('button, [role=menuitem], a')].find((b) => b.textContent.trim() === text
      || b.getAttribute('aria-label') === text || shown(b));
  },
  click(text) {
    const b = window.__t.button(text);
    if (!b) return false;
    b.dispatchEvent(new PointerEvent('pointerdown', {bubbles: true, button: 0, pointerType: 'mouse'}));
    b.click();
    return true;
  },
  text() { return document.body.innerText; },
};
return true;
"""


class Session(ScriptedDialogs):
    """One program under WebDriver in the given home, with a fake browser."""

    def __init__(self, root, settings, program, extra_env=None, args=()):
        self.root = root
        self.home = os.path.join(root, "home")
        os.makedirs(self.home, exist_ok=True)
        self.opened = os.path.join(root, "opened.txt")
        self.env = home_env(self.home, root, TESSALINE_TEST_SETTINGS_FILE=settings)
        self.env.update(extra_env or {})
        self._fake_browser()
        self.driver = Driver(program, ["--automation", *args], env=self.env)
        self.driver.wait_for("return document.body && document.body.dataset.ready === 'true'")

    def _fake_browser(self):
        handler = os.path.join(self.root, "fake-browser.sh")
        with open(handler, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened}"\n')
        os.chmod(handler, 0o755)
        apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "fake-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Fake Browser\n"
                    f"Exec={handler} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n")
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n"
                    "x-scheme-handler/http=fake-browser.desktop\n")

    def js(self, script, *args):
        self.driver.execute(HELPERS)
        return self.driver.execute(script, *args)

    def invoke(self, name, args=None):
        """A command through the page's platform client: {"ok": reply} or {"error": reason}."""
        return self.driver.execute_async(CALL, "return await p.invoke(args.name, args.args);",
                                         {"name": name, "args": args or {}})

    def value(self, body, args=None):
        """Runs `body` in the page with the platform client `p` and `args`; its answer, or a failure."""
        result = self.driver.execute_async(CALL, body, args)
        if "error" in result:
            raise AssertionError(f"page call failed: {result['error']}")
        return result["ok"]

    def wait_text(self, text, timeout=60):
        wait_until(lambda: text in self.js("return window.__t.text()"), timeout, f"text {text!r}")

    def opened_links(self):
        try:
            with open(self.opened) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def sign_in(self, email, password):
        self.driver.wait_for("return location.pathname === '/auth' && !!document.querySelector('#email')", 30)
        self.js("window.__t.set('#email', arguments[0]); window.__t.set('#password', arguments[1]);", email, password)
        self.js("window.__t.click('Sign in')")
        self.driver.wait_for("return location.pathname === '/projects'", 30)

    def close(self):
        self.driver.quit()



    def open_profile_menu(self, item):
        self.js("window.__t.click(document.querySelector('[aria-label^=\"Open profile menu\"]').getAttribute('aria-label'))")
        wait_until(lambda: self.js("return !!window.__t.button(arguments[0])", item), 10, "the profile menu")
        self.js("window.__t.click(arguments[0])", item)


# Website data kept in the home folder: a sign-in started before the program closed can end after it.
KEEP_WEBSITE_DATA = {"TESSALINE_TEST_KEEP_WEBSITE_DATA": "1"}


def make_clip(path):
    """A 12 s video with a tone, made here."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=12",
                    "-f", "lavfi", "-i", "sine=frequency=440:duration=12", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-shortest", path], check=True)


