"""The editor page in the real program (the test build with scripted dialogs)
against the loopback double, driven through WebKitWebDriver with real key and
pointer events. Layout is checked by boxes, not pixels; screenshots go to the
artifact folder.

  page_e2e.py <tessaline-scripted> <frontend folder> <artifact folder>
"""
import json
import os
import shutil
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from editor_fixture import CORE, EditorFixture, make_clip  # noqa: E402
from webdriver import wait_until  # noqa: E402

PROGRAM, FRONTEND, ARTIFACTS = sys.argv[1:4]
del sys.argv[1:4]

CANVAS_LIT = """
const c = document.querySelector('[data-preview-canvas]');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let lit = 0;
for (let i = 0; i < d.length; i += 4 * 97) if (d[i] + d[i + 1] + d[i + 2] > 30) lit++;
return lit;
"""


def shot(session, name):
    session.driver.screenshot(os.path.join(ARTIFACTS, f"editor-page-{name}.png"))


def inside(inner, outer, slack=1.0):
    return (inner["left"] >= outer["left"] - slack and inner["top"] >= outer["top"] - slack
            and inner["right"] <= outer["right"] + slack and inner["bottom"] <= outer["bottom"] + slack)


class EditorPageTest(unittest.TestCase):
    def test_editor_page(self):
        fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=40, translation=True)
        s = fixture.start()
        try:
            self.open_play_and_cycle(fixture, s)
            self.time_button_keeps_enter(s)
            self.rebind_mute(s)
            # The clip moves away while the program is closed: the next start lists it as missing.
            s.close()
            moved = os.path.join(fixture.root, "moved", "harbour.mp4")
            os.makedirs(os.path.dirname(moved))
            shutil.move(fixture.clip, moved)
            s = fixture.start()
            fixture.open_editor(s)
            # The key bound before the restart still mutes.
            s.driver.press("x")
            s.driver.wait_for("return !!document.querySelector('[title=\"Unmute (M)\"]')", 10)
            s.driver.press("x")
            self.relink(fixture, s, moved)
            self.unknown_project(fixture, s)
            fixture.open_editor(s)
            self.drag_and_close(fixture, s)
            s = None
        finally:
            if s is not None:
                s.close()
            fixture.close()

    def open_play_and_cycle(self, fixture, s):
        fixture.open_editor(s)
        s.driver.wait_for("return document.querySelector('[data-preview-panel]').dataset.videoStatus === 'ready'", 30)
        wait_until(lambda: s.js(CANVAS_LIT) > 0, 20, "a painted frame")
        # The layout: three panels side by side, the preview between, the timeline below.
        boxes = {name: s.js("return window.__t.box(arguments[0])", sel) for name, sel in [
            ("tools", "[data-panel][id=tools]"), ("preview", "[data-panel][id=preview]"),
            ("properties", "[data-panel][id=properties]"), ("timeline", "section[aria-label=Timeline]")]}
        self.assertLess(boxes["tools"]["right"], boxes["preview"]["left"] + 1)
        self.assertLess(boxes["preview"]["right"], boxes["properties"]["left"] + 1)
        self.assertGreaterEqual(boxes["timeline"]["top"], boxes["preview"]["bottom"] - 1)
        self.assertAlmostEqual(boxes["preview"]["width"] / (boxes["tools"]["width"] + boxes["preview"]["width"]
                                                             + boxes["properties"]["width"]), 0.5, delta=0.05)
        shot(s, "open")

        # Space plays: the clock moves and frames keep coming; Space again pauses.
        before = s.js("return document.querySelector('[data-time-display]').textContent")
        s.driver.press("space")
        s.driver.wait_for("return !!document.querySelector('[aria-label=Pause]')", 10)
        time.sleep(1.5)
        playing = s.js("return document.querySelector('[data-time-display]').textContent")
        self.assertNotEqual(before, playing)
        self.assertGreater(s.js(CANVAS_LIT), 0)
        shot(s, "playing")
        s.driver.press("space")
        s.driver.wait_for("return !!document.querySelector('[aria-label=Play]')", 10)

        # C cycles the display: both -> original -> translation -> both.
        def shown():
            return sorted(s.js("return [...document.querySelectorAll('[data-cue-id]')].map((n) => n.textContent)"))
        s.driver.press("home")
        wait_until(lambda: len(shown()) == 2, 10, "source and translation cues")
        for title, expect_translation, expect_source in [
                ("Subtitles: Original (C to cycle)", False, True),
                ("Subtitles: Translation (C to cycle)", True, False),
                ("Subtitles: Both (C to cycle)", True, True)]:
            s.driver.press("c")
            s.driver.wait_for(f"return !!document.querySelector('[title=\"{title}\"]')", 10)
            wait_until(lambda: any(t.startswith("Traduccion") for t in shown()) == expect_translation
                       and any(not t.startswith("Traduccion") for t in shown()) == expect_source, 10, title)
        # The overlay's cue boxes lie inside the video area (the 16:9 clip fills the 16:9 canvas).
        canvas = s.js("return window.__t.box('[data-preview-canvas]')")
        area = s.js("return window.__t.box('[data-subtitle-overlay]')")
        self.assertTrue(inside(area, canvas), (area, canvas))
        for box in s.js("return [...document.querySelectorAll('[data-cue-id]')].map((n) => {"
                        "const r = n.getBoundingClientRect(); return {left: r.left, top: r.top, right: r.right,"
                        " bottom: r.bottom}; })"):
            self.assertTrue(inside(box, area), (box, area))

    def time_button_keeps_enter(self, s):
        # Typing a time code seeks there; Enter on the focused time button opens the field, not "go to start".
        s.js("document.querySelector('[title=\"Click to edit time\"]').click()")
        s.driver.wait_for("return !!document.querySelector('input[aria-label=\"Current time\"]')", 5)
        s.js("window.__t.set('input[aria-label=\"Current time\"]', '00:00:05:00')")
        s.driver.press("enter")
        s.driver.wait_for("return document.querySelector('[title=\"Click to edit time\"]')?.textContent"
                          " === '00:00:05:00'", 5)
        s.js("document.querySelector('[title=\"Click to edit time\"]').focus()")
        s.driver.press("enter")
        s.driver.wait_for("return !!document.querySelector('input[aria-label=\"Current time\"]')", 5)
        self.assertEqual(s.js("return document.querySelector('input[aria-label=\"Current time\"]').value"),
                         "00:00:05:00")
        # An unparsable code is marked and keeps the field open.
        s.js("window.__t.set('input[aria-label=\"Current time\"]', '00:00:10:75')")
        s.driver.press("enter")
        s.driver.wait_for("return document.querySelector('input[aria-label=\"Current time\"]')"
                          "?.getAttribute('aria-invalid') === 'true'", 5)
        shot(s, "time-invalid")
        s.driver.press("escape")
        s.driver.wait_for("return document.querySelector('[title=\"Click to edit time\"]')?.textContent"
                          " === '00:00:05:00'", 5)

    def rebind_mute(self, s):
        self.assertTrue(s.js("return window.__t.click('Keyboard shortcuts')"))
        s.wait_text("Mute/unmute audio", 10)
        s.js("const row = [...document.querySelectorAll('[role=dialog] div')].find((d) =>"
             " d.firstChild?.textContent === 'Mute/unmute audio');"
             "row.querySelector('[title=\"Click to edit shortcut\"]').click()")
        s.driver.wait_for("return !!document.querySelector('[title=\"Press any key combination...\"]')", 5)
        s.driver.press("x")
        s.driver.wait_for("return !document.querySelector('[title=\"Press any key combination...\"]')", 5)
        shot(s, "shortcuts")
        wait_until(lambda: '"x":"toggle-mute"' in (s.invoke(
            "get_preference", {"key": "tessaline:tessaline-keybindings"}) or ""), 10, "the stored key map")
        s.driver.press("escape")
        s.driver.wait_for("return !document.querySelector('[role=dialog]')", 5)

    def relink(self, fixture, s, moved):
        s.wait_text("1 source file is missing or inaccessible", 30)
        shot(s, "relink-banner")
        other = os.path.join(fixture.root, "other.mp4")
        make_clip(other, seconds=3)
        # A file of another size: the size question, answered "Cancel", changes nothing and says nothing.
        s.script_dialogs([{"open": [other]}, {"message": False}, {"open": [moved]}])
        s.js("window.__t.click('Relink')")
        wait_until(lambda: any("Size mismatch" in json.dumps(e) for e in s.dialog_log()), 20, "the size question")
        question = next(e for e in s.dialog_log() if "Size mismatch" in json.dumps(e))
        self.assertIn("Selected file size differs from the original (", json.dumps(question))
        self.assertIn("Relink anyway", json.dumps(question))
        s.driver.wait_for("return window.__t.button('Relink') && !window.__t.button('Relink').disabled", 10)
        self.assertIn("1 source file is missing or inaccessible", s.js("return window.__t.text()"))
        self.assertNotIn("Failed to relink media", s.js("return window.__t.text()"))
        # The moved file itself relinks.
        s.js("window.__t.click('Relink')")
        s.wait_text("Relinked harbour.mp4", 20)
        s.driver.wait_for("return !document.body.innerText.includes('missing or inaccessible')", 10)
        s.driver.wait_for("return document.querySelector('[data-preview-panel]').dataset.videoStatus === 'ready'", 30)

    def unknown_project(self, fixture, s):
        before = s.js("history.pushState({}, '', '/editor/no-such-project');"
                      "dispatchEvent(new PopStateEvent('popstate')); return history.length")
        s.driver.wait_for("return location.pathname.startsWith('/editor/') &&"
                          " !location.pathname.endsWith('no-such-project')", 30)
        s.driver.wait_for("return document.querySelector('[data-project-title]')?.textContent === 'Untitled Project'",
                          30)
        self.assertEqual(s.js("return history.length"), before)
        shot(s, "untitled")
        s.js("window.__t.click('Exit project')")
        s.driver.wait_for("return location.pathname === '/projects'", 30)

    def drag_and_close(self, fixture, s):
        project = fixture.project
        s.driver.press("home")
        cue_id = s.page(CORE + """
            const track = core.timeline.getTracks().find((t) => t.id === args.trackId);
            const cue = track.elements[0];
            core.selection.setSelectedElements([{trackId: track.id, elementId: cue.id}]);
            return cue.id;""", {"trackId": project["sourceTrackId"]})
        canvas = s.js("return window.__t.box('[data-preview-canvas]')")
        start = (canvas["left"] + canvas["width"] / 2, canvas["top"] + canvas["height"] / 2)
        # 100 px on a canvas shown at width w moves 100 * 1920 / w canvas units.
        s.driver.drag(start, (start[0] + 100, start[1]))
        expected_dx = 100 * 1920 / canvas["width"]

        def position():
            return s.page(CORE + """
                const cue = core.timeline.getTracks().find((t) => t.id === args.trackId)
                  .elements.find((e) => e.id === args.cueId);
                return cue.transform.position;""", {"trackId": project["sourceTrackId"], "cueId": cue_id})
        moved = position()
        self.assertAlmostEqual(moved["x"], expected_dx, delta=2 * 1920 / canvas["width"])
        # Close at once: the edit is unsaved (the autosave waits 800 ms). "Stay" keeps the window.
        s.script_dialogs([{"message": False}, {"message": True}])
        s.page("await p.nativePlatform().window.close();")
        wait_until(lambda: any("You have unsaved changes" in json.dumps(e) for e in s.dialog_log()), 20,
                   "the close question")
        time.sleep(0.5)
        self.assertTrue(s.js("return !!document.querySelector('[data-preview-canvas]')"))
        # Another edit starts an autosave; the close lands while it may be writing. "Exit" saves after it.
        s.driver.drag(start, (start[0] + 50, start[1]))
        final = position()
        time.sleep(0.8)
        try:
            s.page("await p.nativePlatform().window.close();")
        except Exception:
            pass  # The window went away with the call.
        pids = s.driver.descendants()
        wait_until(lambda: not any(os.path.exists(f"/proc/{pid}") and "tessaline" in open(f"/proc/{pid}/cmdline").read()
                                   for pid in pids if os.path.exists(f"/proc/{pid}")), 30, "the program to close")
        s.close()
        records = [os.path.join(folder, name) for folder, _, names in os.walk(os.path.join(fixture.root, "home"))
                   for name in names if name == f"{project['projectId']}.json" and folder.endswith("projects")]
        self.assertEqual(len(records), 1, records)
        with open(records[0]) as f:
            record = json.load(f)
        cue = next(e for t in record["tracks"] if t["id"] == project["sourceTrackId"]
                   for e in t["elements"] if e["id"] == cue_id)
        self.assertAlmostEqual(cue["transform"]["position"]["x"], final["x"], places=3)
        self.assertGreater(final["x"], moved["x"])


if __name__ == "__main__":
    unittest.main()
