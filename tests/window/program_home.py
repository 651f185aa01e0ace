"""A home folder of the program's own for a window test: its environment and its scripted file dialogs."""
import json
import os


def home_env(home, root=None, **extra):
    """The environment that keeps the program inside `home`: XDG folders below it, no desktop portals, and
    the scripted file dialogs' answers and log in `root` (default: `home`)."""
    root = root or home
    env = dict(os.environ, HOME=home,
               XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               TESSALINE_TEST_DIALOG_SCRIPT=os.path.join(root, "dialog-script.json"),
               TESSALINE_TEST_DIALOG_LOG=os.path.join(root, "dialog-log.jsonl"),
               GIO_USE_VFS="local", GTK_USE_PORTAL="0")
    env.update(extra)
    return env


class ScriptedDialogs:
    """For a session whose `env` came from `home_env`."""

    def script_dialogs(self, answers):
        """The answers the program's next file dialogs give, in order."""
        with open(self.env["TESSALINE_TEST_DIALOG_SCRIPT"], "w") as f:
            json.dump(answers, f)

    def dialog_log(self):
        """What the program's file dialogs were asked so far."""
        try:
            with open(self.env["TESSALINE_TEST_DIALOG_LOG"]) as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []
