"""Runs script in the program's page with the platform client at hand, through
WebDriver script execution, so that tests do not depend on the page's look."""
import os
import shutil
import tempfile

from webdriver import Driver

# Runs `body` (an async function body with `p` bound to the platform client)
# inside the page and answers {ok: value} or {error: reason}.
CALL = """
const done = arguments[arguments.length - 1];
const body = arguments[0];
const args = arguments.length > 2 ? arguments[1] : null;
const link = document.querySelector('link[rel=modulepreload][href*="/platform-"]');
import(link.href).then(async (p) => {
  try {
    const value = await (new Function('p', 'args', 'return (async () => {' + body + '})()'))(p, args);
    done({ok: value === undefined ? null : value});
  } catch (e) {
    // A command's failure: the player's {code, message}, otherwise its message.
    const reason = e instanceof Error && 'command' in e
      ? (e.code !== undefined ? {code: e.code, message: e.message} : e.message)
      : (typeof e === 'object' && !(e instanceof Error) ? e : String(e));
    done({error: e === undefined ? null : reason});
  }
});
"""


class PageSession:
    """One program under WebDriver with its own home folder and extra environment."""

    def __init__(self, binary, extra_env=None, timeout=60):
        self.home = tempfile.mkdtemp(prefix="tl-home-")
        env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        env.update(extra_env or {})
        self.driver = Driver(binary, ["--automation"], env=env, timeout=timeout)
        try:
            self.driver.wait_for("return document.body && document.body.dataset.ready === 'true'")
        except BaseException:
            self.close()
            raise

    def call(self, body, args=None):
        return self.driver.execute_async(CALL, body, args)

    def value(self, body, args=None):
        result = self.call(body, args)
        if "error" in result:
            raise AssertionError(f"page call failed: {result['error']}")
        return result["ok"]

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.home, ignore_errors=True)
