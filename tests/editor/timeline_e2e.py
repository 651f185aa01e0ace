"""The editor's timeline in the real program (the test build with scripted
dialogs) against the loopback double, driven through WebKitWebDriver with real
key and pointer events. Layout is checked by boxes, not pixels; screenshots go
to the artifact folder. Desktop drops arrive as the shell delivers them: its
"window://drag-drop" event through the page's event hook.

  timeline_e2e.py <tessaline-scripted> <frontend folder> <artifact folder>
"""
import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from editor_fixture import CORE, EditorFixture  # noqa: E402
from webdriver import wait_until  # noqa: E402

PROGRAM, FRONTEND, ARTIFACTS = sys.argv[1:4]
del sys.argv[1:4]

CUES = CORE + """
const track = core.timeline.getTracks().find((t) => t.id === args.trackId);
return track.elements.map((e) => ({id: e.id, start: e.startTime, duration: e.duration}));
"""

BOX = """
const el = document.querySelector(arguments[0]);
if (!el) return null;
const r = el.getBoundingClientRect();
return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
"""


def shot(session, name):
    session.driver.screenshot(os.path.join(ARTIFACTS, f"editor-timeline-{name}.png"))


def inside(inner, outer, slack=1.0):
    return (inner["left"] >= outer["left"] - slack and inner["top"] >= outer["top"] - slack
            and inner["right"] <= outer["right"] + slack and inner["bottom"] <= outer["bottom"] + slack)


class TimelineTest(unittest.TestCase):
    def test_timeline(self):
        fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=12, translation=True)
        s = fixture.start()
        try:
            fixture.open_editor(s)
            s.driver.wait_for("return !!document.querySelector('[data-timeline-rows] [data-element-id]')", 30)
            # The preview's first load sets the clock; seeks of the test come after it.
            s.driver.wait_for("return document.querySelector('[data-preview-panel]').dataset.videoStatus === 'ready'",
                              60)
            self.fixture, self.s = fixture, s
            self.source = fixture.project["sourceTrackId"]
            self.layout()
            # Before any WebDriver pointer action: after one, WebKit may replay that pointer's last position as a
            # mousemove, or leave the X pointer's moves unanswered.
            self.ctrl_wheel()
            self.drag_and_trim()
            self.overlapping_drop()
            self.edge_scroll()
            self.scrollbar_drag()
            self.playhead_left()
            self.drops()
        finally:
            s.close()
            fixture.close()

    # Helpers
    def cues(self, track_id=None):
        return self.s.page(CUES, {"trackId": track_id or self.source})

    def zoom(self):
        return float(self.s.js("return document.querySelector('[data-timeline]').dataset.zoom"))

    def box(self, selector):
        return self.s.js(BOX, selector)

    def block(self, cue_id):
        return self.box(f'[data-element-id="{cue_id}"]')

    def now(self):
        return self.s.page(CORE + "return core.playback.currentTime;")

    def seek(self, t):
        self.s.page(CORE + "core.playback.seek({time: args.t});", {"t": t})
        wait_until(lambda: abs(self.now() - t) < 1e-6, 5, f"the clock at {t} s")

    def focus_timeline(self):
        self.s.js("document.querySelector('[data-timeline-tracks]').focus()")

    def tracks(self):
        return self.s.page(CORE + "return core.timeline.getTracks().map((t) => ({id: t.id, type: t.type,"
                                  " elements: t.elements.map((e) => ({id: e.id, start: e.startTime,"
                                  " duration: e.duration, mediaId: e.mediaId ?? null}))}));")

    # Steps
    def layout(self):
        s = self.s
        self.seek(2)
        zoom = self.zoom()
        wait_until(lambda: abs(self.box("[data-playhead]")["left"] - self.box("[data-timeline-rows]")["left"]
                               - 2 * 50 * zoom) <= 1.5, 10, "the playhead at 2 s")
        first = self.cues()[0]
        row = self.box(f'[data-track-id="{self.source}"][role=group]')
        self.assertTrue(inside(self.block(first["id"]), row), (self.block(first["id"]), row))
        left = self.block(first["id"])["left"] - self.box("[data-timeline-rows]")["left"]
        self.assertAlmostEqual(left, first["start"] * 50 * zoom, delta=1.5)
        # Only the blocks near the view are in the page.
        shot(s, "open")

    def drag_and_trim(self):
        s = self.s
        # Snapping off, so the moves land where the mouse puts them.
        s.js("window.__t.click('Auto snapping')")
        s.driver.wait_for("return document.querySelector('[aria-label=\"Auto snapping\"]')"
                          ".getAttribute('aria-pressed') === 'false'", 5)
        zoom = self.zoom()
        cues = self.cues()
        cue, before = cues[2], cues[1]
        gap = cue["start"] - (before["start"] + before["duration"])
        self.assertGreater(gap, 0.2)
        dx = round(gap / 2 * 50 * zoom)
        b = self.block(cue["id"])
        at = (b["left"] + b["width"] / 2, b["top"] + b["height"] / 2)
        s.driver.drag(at, (at[0] - dx, at[1]))
        # The core takes a move within its track once the release is painted.
        moved = wait_until(lambda: next((c for c in self.cues() if c["id"] == cue["id"] and c != cue), None), 5,
                           "the move")
        self.assertAlmostEqual(moved["start"], cue["start"] - dx / (50 * zoom), delta=1 / 60 + 1e-6)
        self.assertAlmostEqual(moved["duration"], cue["duration"], places=6)
        shot(s, "dragged")
        self.focus_timeline()
        s.driver.press("ctrl+z")
        wait_until(lambda: abs(next(c for c in self.cues() if c["id"] == cue["id"])["start"] - cue["start"]) < 1e-6,
                   5, "the move undone")

        # The left edge: selected by a click, then its handle pulled left.
        b = self.block(cue["id"])
        s.driver.click_at(b["left"] + b["width"] / 2, b["top"] + b["height"] / 2)
        s.driver.wait_for(f"return !!document.querySelector('[data-element-id=\"{cue['id']}\"] [data-resize=left]')", 5)
        handle = self.box(f'[data-element-id="{cue["id"]}"] [data-resize=left]')
        at = (handle["left"] + handle["width"] / 2, handle["top"] + handle["height"] / 2)
        s.driver.drag(at, (at[0] - dx, at[1]))
        trimmed = next(c for c in self.cues() if c["id"] == cue["id"])
        self.assertAlmostEqual(trimmed["start"], cue["start"] - dx / (50 * zoom), delta=1 / 60 + 1e-6)
        self.assertAlmostEqual(trimmed["start"] + trimmed["duration"], cue["start"] + cue["duration"], delta=1e-6)
        shot(s, "trimmed")
        self.focus_timeline()
        s.driver.press("ctrl+z")
        wait_until(lambda: next(c for c in self.cues() if c["id"] == cue["id"]) == cue, 5, "the trim undone at once")

        # A final move, then the autosave writes it.
        b = self.block(cue["id"])
        at = (b["left"] + b["width"] / 2, b["top"] + b["height"] / 2)
        s.driver.drag(at, (at[0] - dx, at[1]))
        final = wait_until(lambda: next((c for c in self.cues() if c["id"] == cue["id"] and c["start"] < cue["start"]),
                                        None), 5, "the final move")

        def saved():
            record = self.fixture.record(s)
            track = next(t for t in record["tracks"] if t["id"] == self.source)
            return next(e for e in track["elements"] if e["id"] == cue["id"])
        # The trimmed state had the same start: the duration tells the final write apart.
        wait_until(lambda: (lambda e: abs(e["startTime"] - final["start"]) < 1e-6
                            and abs(e["duration"] - final["duration"]) < 1e-6)(saved()), 20, "the record on disk")

    def overlapping_drop(self):
        s = self.s
        before = self.tracks()
        translation = self.fixture.project["translationTrackId"]
        cue = self.cues()[5]
        b = self.block(cue["id"])
        row = self.box(f'[data-track-id="{translation}"][role=group]')
        # Straight up onto the translation cue of the same time, in the row's lower half.
        at = (b["left"] + b["width"] / 2, b["top"] + b["height"] / 2)
        s.driver.drag(at, (at[0], row["bottom"] - 4), steps=12)
        after = wait_until(lambda: (lambda t: t if len(t) == len(before) + 1 else None)(self.tracks()), 5,
                           "a new text track")
        created = [t for t in after if t["id"] not in {x["id"] for x in before}][0]
        self.assertEqual(created["type"], "text")
        self.assertEqual([e["id"] for e in created["elements"]], [cue["id"]])
        ids = [t["id"] for t in after]
        self.assertEqual(ids.index(created["id"]), ids.index(translation) + 1)
        shot(s, "new-track")

    def edge_scroll(self):
        # The last cue held at the view's right edge: the view scrolls, and the cue's time follows the
        # content under the still mouse, not the point where the mouse stopped.
        s = self.s
        s.js("window.__t.click('Reset zoom')")
        time.sleep(0.5)
        zoom = self.zoom()
        room = 300
        s.js("const v = document.querySelector('[data-timeline-tracks]');"
             "v.scrollLeft = Math.max(0, v.scrollWidth - v.clientWidth - arguments[0]); return true", room)
        time.sleep(0.5)
        start_scroll = s.js("return document.querySelector('[data-timeline-tracks]').scrollLeft")
        tracks = self.box("[data-timeline-tracks]")
        cue = self.cues()[-1]
        b = self.block(cue["id"])
        self.assertTrue(b["left"] >= tracks["left"] and b["right"] <= tracks["right"], (b, tracks))
        at = (int(b["left"] + b["width"] / 2), int(b["top"] + b["height"] / 2))
        edge = (int(tracks["right"] - 15), at[1])
        moves = [{"type": "pointerMove", "duration": 0, "origin": "viewport", "x": at[0], "y": at[1]},
                 {"type": "pointerDown", "button": 0}]
        for i in range(1, 11):
            moves.append({"type": "pointerMove", "duration": 20, "origin": "viewport",
                          "x": int(at[0] + (edge[0] - at[0]) * i / 10), "y": at[1]})
        moves += [{"type": "pause", "duration": 2000}, {"type": "pointerUp", "button": 0}]
        s.driver._session("POST", "/actions", {"actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": moves}]})
        s.driver._session("DELETE", "/actions")
        scroll = s.js("return document.querySelector('[data-timeline-tracks]').scrollLeft")
        self.assertGreater(scroll, start_scroll + 20)
        rows = self.box("[data-timeline-rows]")
        offset = (at[0] - b["left"]) / (50 * zoom)
        expected = (edge[0] - rows["left"]) / (50 * zoom) - offset
        moved = next(c for c in self.cues() if c["id"] == cue["id"])
        self.assertAlmostEqual(moved["start"], expected, delta=1 / 60 + 0.5 / (50 * zoom) + 1e-6)
        shot(s, "edge-scroll")
        self.focus_timeline()
        s.driver.press("ctrl+z")
        wait_until(lambda: abs(next(c for c in self.cues() if c["id"] == cue["id"])["start"] - cue["start"]) < 1e-6,
                   5, "the edge drag undone")

    def scrollbar_drag(self):
        # The tracks' horizontal bar lies along their bottom edge; dragging its thumb scrolls them in proportion.
        s = self.s
        s.js("window.__t.click('Zoom in'); window.__t.click('Zoom in');"
             "document.querySelector('[data-timeline-tracks]').scrollLeft = 0; return true")
        bar_css = '[data-track-scrollbar="horizontal"]'
        wait_until(lambda: s.js(f"const b = document.querySelector('{bar_css}');"
                                "return b.style.display !== 'none' && b.firstElementChild.style.transform"
                                " === 'translateX(0px)'"), 5, "the bar shown, its thumb at the start")
        tracks, bar, thumb = self.box("[data-timeline-tracks]"), self.box(bar_css), self.box(bar_css + " > div")
        self.assertTrue(inside(bar, tracks), (bar, tracks))
        self.assertAlmostEqual(bar["bottom"], tracks["bottom"], delta=1)
        self.assertAlmostEqual(bar["left"], tracks["left"], delta=1)
        room = s.js("const v = document.querySelector('[data-timeline-tracks]'); return v.scrollWidth - v.clientWidth")
        per_pixel = room / (bar["width"] - thumb["width"])
        at = (thumb["left"] + thumb["width"] / 2, thumb["top"] + thumb["height"] / 2)
        s.driver.drag(at, (at[0] + 100, at[1]), steps=10)
        scroll = s.js("return document.querySelector('[data-timeline-tracks]').scrollLeft")
        self.assertAlmostEqual(scroll, 100 * per_pixel, delta=1.5 * per_pixel)
        shot(s, "scrollbar")
        s.js("window.__t.click('Reset zoom')")

    def ctrl_wheel(self):
        # WebDriver's wheel actions carry no modifier keys: the X server gets a real Ctrl + wheel instead, so
        # the webview's own page zoom would answer it if the timeline did not take it.
        s = self.s
        zoom = self.zoom()
        s.js("window.__mouse = null; document.addEventListener('mousemove',"
             " (e) => { window.__mouse = [e.clientX, e.clientY]; }, true); return true")
        for at in ("400", "401"):
            subprocess.run(["xdotool", "mousemove", at, at], check=True)
        mouse = wait_until(lambda: s.js("return window.__mouse"), 5, "the pointer over the page")
        ox, oy = 401 - mouse[0], 401 - mouse[1]
        tracks = self.box("[data-timeline-tracks]")
        rows = self.box("[data-timeline-rows]")
        x, y = int(tracks["left"] + 200 + ox), int(max(rows["top"], tracks["top"]) + 10 + oy)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "keydown", "ctrl", "click", "4", "keyup", "ctrl"],
                       check=True)
        wait_until(lambda: self.zoom() > zoom * 1.05, 5, "the timeline zoomed")
        self.assertAlmostEqual(self.zoom(), min(8, zoom * 1.1), places=6)
        self.assertEqual(s.js("return window.visualViewport ? visualViewport.scale : 1"), 1)
        shot(s, "zoomed")
        # The tracks scroll only by the page's hand: Shift turns the wheel sideways, as the browser would.
        s.js("window.__t.click('Zoom in'); window.__t.click('Zoom in'); return true")
        scrolled = "const v = document.querySelector('[data-timeline-tracks]'); return [v.scrollLeft, v.scrollTop]"
        wait_until(lambda: s.js("const v = document.querySelector('[data-timeline-tracks]');"
                                "return v.scrollWidth > v.clientWidth + 200"), 5, "tracks wider than their view")
        before = s.js(scrolled)
        subprocess.run(["xdotool", "keydown", "shift", "click", "5", "keyup", "shift"], check=True)
        wait_until(lambda: s.js(scrolled)[0] > before[0], 5, "the tracks scrolled sideways")
        self.assertEqual(s.js(scrolled)[1], before[1])
        # The X pointer leaves the window and the zoom goes back for the pointer steps that follow.
        subprocess.run(["xdotool", "mousemove", "1900", "1070"], check=True)
        zoomed = self.zoom()
        s.js("window.__t.click('Reset zoom')")
        wait_until(lambda: self.zoom() != zoomed, 5, "the zoom reset")

    def playhead_left(self):
        s = self.s
        self.seek(5)
        s.js("document.querySelector('[data-playhead]').focus()")
        s.driver.press("left")
        time.sleep(0.3)
        self.assertAlmostEqual(self.now(), 5 - 1 / 60, places=6)

    def drops(self):
        s = self.s
        wav = os.path.join(self.fixture.root, "voice.wav")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                        "-i", "sine=frequency=220:duration=4", "-ac", "1", "-ar", "44100", wav],
                       check=True, stdin=subprocess.DEVNULL)
        # On a busy machine the player's report of the previous step's seek can land after this seek
        # and set the clock back once: seek again until the clock stays at 3 s.
        for _ in range(3):
            self.seek(3)
            time.sleep(0.5)
            if abs(self.now() - 3) < 1e-6:
                break
        self.assertAlmostEqual(self.now(), 3, places=6)
        before = self.tracks()
        rows = self.box("[data-timeline-rows]")
        tracks = self.box("[data-timeline-tracks]")
        # Below the last track, inside the track area.
        point = {"x": tracks["left"] + 300, "y": min(tracks["bottom"] - 4, rows["bottom"] - 4)}
        drop = "window.__TESSALINE_IPC__.event('window://drag-drop', {paths: arguments[0], position: arguments[1]})"
        s.js(drop, [wav], point)
        after = wait_until(lambda: (lambda t: t if len(t) == len(before) + 1 else None)(self.tracks()), 20,
                           "a new audio track")
        created = [t for t in after if t["id"] not in {x["id"] for x in before}][0]
        self.assertEqual(created["type"], "audio")
        self.assertEqual(len(created["elements"]), 1)
        element = created["elements"][0]
        self.assertAlmostEqual(element["start"], 3, places=6)
        self.assertAlmostEqual(element["duration"], 4, delta=0.05)
        s.driver.wait_for(f"return [...document.querySelectorAll('[data-element-id=\"{element['id']}\"] canvas')]"
                          ".some((c) => Number(c.dataset.waveformBars) > 0)", 60)
        shot(s, "audio-drop")

        # A video is not an audio file: the drop does nothing (no track, no media item, no toast).
        count = len(self.tracks())
        media = s.page(CORE + "return core.media.getAssets().length;")
        s.js(drop, [self.fixture.clip], point)
        time.sleep(1.5)
        self.assertEqual(len(self.tracks()), count)
        self.assertEqual(s.page(CORE + "return core.media.getAssets().length;"), media)
        self.assertNotIn("Only audio files can be dropped on the timeline", s.js("return window.__t.text()"))
        # An audio file that cannot be read says so.
        s.js(drop, [os.path.join(self.fixture.root, "gone.wav")], point)
        s.wait_text("Dropped files could not be read", 10)
        self.assertEqual(len(self.tracks()), count)
        shot(s, "drop-toast")


if __name__ == "__main__":
    unittest.main()
