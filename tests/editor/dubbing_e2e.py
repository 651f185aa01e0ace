"""Dubbing mode in the real program (the test build with scripted dialogs)
against the loopback double, driven through WebKitWebDriver with real key and
pointer events: casting, generating, the mix timeline, stale text, the speed
slider's single undo step, the A/B switch, a failed job, and a take left
generating by a program that quit. Boxes, not pixels; screenshots of the three
panels go to the artifact folder.

  dubbing_e2e.py <tessaline-scripted> <frontend folder> <artifact folder>
"""
import base64
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from editor_fixture import CORE, EditorFixture  # noqa: E402
from webdriver import wait_until  # noqa: E402

PROGRAM, FRONTEND, ARTIFACTS = sys.argv[1:4]
del sys.argv[1:4]

TONE_MS = 1500


def shot(session, name):
    session.driver.screenshot(os.path.join(ARTIFACTS, f"editor-dubbing-{name}.png"))


def tone_mp3():
    """A 1.5 s 660 Hz tone as MP3, the audio the double answers for every dub segment."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "tone.mp3")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                        "-i", f"sine=frequency=660:duration={TONE_MS / 1000}", "-ac", "1", "-ar", "44100",
                        "-c:a", "libmp3lame", "-b:a", "64k", path], check=True, stdin=subprocess.DEVNULL)
        with open(path, "rb") as f:
            return base64.b64encode(f.read()).decode()


def ffprobe_duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path],
                         check=True, capture_output=True, text=True).stdout
    return float(json.loads(out)["format"]["duration"])


class DubbingTest(unittest.TestCase):
    def test_dubbing(self):
        fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=12, translation=True)
        self.fixture = fixture
        self.media = fixture.project["mediaId"]
        fixture.double.control("/dub-audio", {"audioBase64": tone_mp3(), "durationMs": TONE_MS})
        try:
            s = fixture.start()
            try:
                fixture.open_editor(s)
                self.enter_dubbing(s)
                shot(s, "entered")
                self.cast_voice(s)
                self.generate_all(s)
                shot(s, "generated")
                self.mix_boxes(s)
                self.take_files(s)
                self.edit_text(s)
                self.speed_drag(s)
                shot(s, "inspector")
                self.ab_switch(s)
                self.failed_job(s)
                shot(s, "failed")
                take_id = self.hold_job(s)
            finally:
                shot(s, "last")
                s.close()
            s = fixture.start()
            try:
                self.after_restart(s, take_id)
                shot(s, "restarted")
            finally:
                s.close()
        finally:
            fixture.close()

    # -- helpers

    def takes(self, s):
        return s.page(CORE + "return core.dubbing.getMediaData(args.m).takes;", {"m": self.media})

    def statuses(self, s):
        return [t["status"] for t in self.takes(s)]

    def advance_jobs(self, s):
        """Moves every dubbing job of the double on to its end."""
        for job in self.fixture.double.control("/jobs"):
            while self.fixture.double.control("/advance", {"jobId": job["jobId"]})["moved"]:
                pass

    def click(self, s, selector, dy=None):
        box = s.js("return window.__t.box(arguments[0])", selector)
        self.assertIsNotNone(box, selector)
        s.driver.click_at(box["left"] + min(12, box["width"] / 2), box["top"] + (box["height"] / 2 if dy is None else dy))

    # -- steps

    def enter_dubbing(self, s):
        s.js("window.__t.click('Dubbing')")
        s.driver.wait_for("return !!document.querySelector('[data-take-row]')", 30)
        s.driver.wait_for("return !!document.querySelector('[data-mix-block]')", 30)
        self.assertEqual(s.js("return document.querySelector('[data-generated-count]').textContent"),
                         f"0/{len(self.takes(s))} generated")
        self.assertGreater(len(self.takes(s)), 1)
        self.assertEqual(set(self.statuses(s)), {"idle"})
        # The Voice panel, the Dub takes panel and the mix timeline take the caption panels' places.
        for label in ("Voice", "Dub takes", "Dub mix timeline"):
            self.assertIsNotNone(s.js("return window.__t.box(`section[aria-label=\"${arguments[0]}\"]`)", label), label)
        self.assertIsNone(s.js("return document.querySelector('[data-caption-list]')"))

    def cast_voice(self, s):
        picker = s.js("const p = document.querySelector('select[aria-label^=\"Voice for \"]'); return p && p.ariaLabel")
        self.assertEqual(picker, "Voice for Speaker 1")
        s.js("""const p = document.querySelector('select[aria-label^="Voice for "]');
            Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(p, 'double-ben');
            p.dispatchEvent(new Event('change', {bubbles: true}));""")
        # The change reaches the core after the picker's handler has run its course, not at once.
        def cast():
            voices = s.page(CORE + "return core.dubbing.getMediaData(args.m).speakerVoices;", {"m": self.media})
            return voices if [v["voiceId"] for v in voices.values()] == ["double-ben"] else None

        voices = wait_until(cast, 10, "the voice cast")
        self.assertEqual(list(voices.values())[0].get("displayName"), "Ben")

    def generate_all(self, s):
        self.click(s, "[data-takes-footer] button:last-child")
        wait_until(lambda: set(self.statuses(s)) == {"generating"}, 20, "takes generating")
        s.driver.wait_for("return !!document.querySelector('[data-take-row] [data-generating-dots]')"
                          " && !!document.querySelector('[data-mix-block] [data-generating-dots]')", 10)
        self.assertTrue(s.js("return window.__t.button('Generating…').disabled"))
        self.advance_jobs(s)
        wait_until(lambda: set(self.statuses(s)) == {"ready"}, 60, "takes ready")
        n = len(self.takes(s))
        s.driver.wait_for(f"return document.querySelector('[data-generated-count]').textContent === '{n}/{n} generated'",
                          10)
        s.driver.wait_for("return !!document.querySelector('[data-mix-block] [data-mix-bars]')", 10)
        self.assertIsNone(s.js("return document.querySelector('[data-mix-block] [data-generating-dots]')"))
        self.assertFalse(s.js("return window.__t.button('Generate all').disabled"))
        self.assertTrue(all(t["lastGeneratedVoiceId"] == "double-ben" for t in self.takes(s)))

    def mix_boxes(self, s):
        boxes = s.js("""
            const mix = document.querySelector('[data-dub-mix]');
            const content = document.querySelector('[data-mix-tracks] > div').getBoundingClientRect();
            const lane = document.querySelector('[data-mix-lane]').getBoundingClientRect();
            const blocks = [...document.querySelectorAll('[data-mix-block]')].map((b) => {
              const r = b.getBoundingClientRect();
              return {id: b.dataset.mixBlock, left: r.left - content.left, width: r.width, top: r.top, bottom: r.bottom};
            });
            return {zoom: Number(mix.dataset.zoom), lane: {top: lane.top, bottom: lane.bottom}, blocks};""")
        groups = s.page(CORE + "return core.subtitle.getClauseGroupsForMedia(args.m);", {"m": self.media})
        envelopes = {g["id"]: g["envelope"] for g in groups}
        takes = {t["id"]: t for t in self.takes(s)}
        zoom = boxes["zoom"]
        self.assertGreater(len(boxes["blocks"]), 1)
        for block in boxes["blocks"]:
            take = takes[block["id"]]
            start = min(envelopes[g]["start"] for g in take["clauseGroupIds"])
            end = max(envelopes[g]["end"] for g in take["clauseGroupIds"])
            self.assertAlmostEqual(block["left"], start * 50 * zoom, delta=1.01)
            self.assertAlmostEqual(block["width"], max(8, (end - start) * 50 * zoom), delta=1.01)
            self.assertAlmostEqual(block["top"], boxes["lane"]["top"] + 5, delta=1.01)
            self.assertAlmostEqual(block["bottom"], boxes["lane"]["bottom"] - 5, delta=1.5)

    def take_files(self, s):
        def saved():
            takes = (self.fixture.record(s).get("dubbingData") or {}).get(self.media, {}).get("takes", [])
            return takes if takes and all(t.get("audioArtifactPath") for t in takes) else None
        # The autosave writes the ready takes a moment after they turn ready.
        stored = wait_until(saved, 30, "the ready takes saved")
        for take in stored:
            path = take["audioArtifactPath"]
            self.assertTrue(os.path.isfile(path), path)
            self.assertAlmostEqual(ffprobe_duration(path), TONE_MS / 1000, delta=0.15)
            self.assertEqual(take["actualDurationMs"], TONE_MS)

    def edit_text(self, s):
        first = self.takes(s)[0]["id"]
        self.stale_take = first
        self.click(s, f"[data-take-row=\"{first}\"] [data-take-text=translation]")
        wait_until(lambda: s.js("return document.activeElement.dataset.takeTextField") == "translation", 10,
                   "take text field")
        start = s.js("return document.activeElement.value")
        wait_until(lambda: s.js("return document.activeElement.value") == start and start != "", 5, "draft")
        s.driver.press("end")
        for key in " zz":
            s.driver.press(key)
        s.driver.press("enter")
        s.driver.wait_for(f"return document.querySelector('[data-take-row=\"{first}\"]').dataset.status === 'stale'",
                          30)
        badge = s.js(f"return [...document.querySelectorAll('[data-take-row=\"{first}\"] [data-badge]')]"
                     ".map((b) => b.textContent)")
        self.assertIn("Stale", badge)
        text = s.js(f"return document.querySelector('[data-take-row=\"{first}\"] [data-take-text=translation]')"
                    ".textContent")
        self.assertEqual(text, start + " zz")
        s.driver.wait_for("return !!window.__t.button('Regenerate 1 stale')", 10)

    def speed_drag(self, s):
        take = self.takes(s)[1]["id"]
        # The row's speaker line: a click there selects the take and seeks to its start.
        self.click(s, f"[data-take-row=\"{take}\"]", dy=14)
        s.driver.wait_for(f"return !!document.querySelector('[data-take-inspector=\"{take}\"]')", 10)
        speed = lambda: next(t for t in self.takes(s) if t["id"] == take).get("speed", 1)  # noqa: E731
        self.assertEqual(speed(), 1)
        # The inspector may still be settling into place while the state's snapshot renders: drag once
        # the slider has held still for a few frames, or the press lands where the thumb no longer is.
        def drag_thumb():
            boxes = []

            def slider_still():
                slider = "[data-take-inspector] [data-take-slider=Speed]"
                boxes.append(s.js("return [window.__t.box(arguments[0] + ' [role=slider]'), window.__t.box(arguments[0])]",
                                  slider))
                return len(boxes) >= 3 and boxes[-1] == boxes[-2] == boxes[-3]

            wait_until(slider_still, 10, "the speed slider in place")
            thumb, track = boxes[-1]
            at = (thumb["left"] + thumb["width"] / 2, thumb["top"] + thumb["height"] / 2)
            s.driver.drag(at, (at[0] + track["width"] * 0.25, at[1]), steps=8)

        # Under load a press can miss the thumb (nothing changes, no undo entry) or land beside it on the
        # track (the value jumps there first); such a drag is undone and made again, so the one left on the
        # history is a whole drag from the thumb.
        seen = []
        for _ in range(3):
            drag_thumb()
            try:
                wait_until(lambda: speed() > 1.2, 5, "speed moved")
                break
            except AssertionError:
                seen.append(speed())
                if seen[-1] != 1:
                    s.js("document.activeElement && document.activeElement.blur()")
                    s.driver.press("ctrl+z")
                    wait_until(lambda: speed() == 1, 10, "the short drag undone")
        self.assertGreater(speed(), 1.2, f"speeds after the drags that fell short: {seen}")
        # The badge shows the stored speed once the drag's last move has rendered.
        badge = lambda: s.js(  # noqa: E731
            "return document.querySelector('[data-take-inspector] [data-badge]').textContent")
        wait_until(lambda: badge() == f"{speed():g}×", 10, "the badge showing the speed")
        s.js("document.activeElement && document.activeElement.blur()")
        s.driver.press("ctrl+z")
        wait_until(lambda: speed() == 1, 10, "one undo restores the speed")
        # Only the drag was undone: the text edit before it stays.
        self.assertEqual(next(t for t in self.takes(s) if t["id"] == self.stale_take)["status"], "stale")

    def ab_switch(self, s):
        pressed = lambda title: s.js(  # noqa: E731
            "return window.__t.button(arguments[0]).getAttribute('aria-pressed')", title)
        self.assertEqual(pressed("Preview dubbed audio"), "true")
        self.click(s, "button[title='Preview original audio']")
        wait_until(lambda: pressed("Preview original audio") == "true", 5, "original")
        self.assertEqual(pressed("Preview dubbed audio"), "false")
        self.click(s, "button[title='Preview dubbed audio']")
        wait_until(lambda: pressed("Preview dubbed audio") == "true", 5, "dub")

    def failed_job(self, s):
        double = self.fixture.double
        double.control("/script", {"dubbing": [{"state": "failed", "errorCode": "voice_unavailable"}]})
        s.js("window.__t.click('Regenerate 1 stale')")
        wait_until(lambda: self.statuses(s)[0] == "generating", 10, "stale take generating")
        self.advance_jobs(s)
        wait_until(lambda: self.statuses(s)[0] == "failed", 30, "take failed")
        s.wait_text("Dubbing generation failed", 10)
        s.wait_text("voice_unavailable", 10)
        badge = s.js(f"const row = document.querySelector('[data-take-row=\"{self.stale_take}\"]');"
                     "const b = [...row.querySelectorAll('[data-badge]')].find((x) => x.textContent === 'Failed');"
                     "return b && b.title")
        self.assertEqual(badge, "voice_unavailable")
        self.assertEqual(self.statuses(s)[1:], ["ready"] * (len(self.takes(s)) - 1))
        double.control("/script", {"dubbing": [{"state": "processing"}, {"state": "completed"}]})

    def hold_job(self, s):
        """Regenerates one take and quits while the double holds its job; the saved take is generating."""
        take = self.takes(s)[2]["id"]
        s.js(f"document.querySelector('[data-take-row=\"{take}\"] button[title=\"Regenerate take\"]').click()")
        wait_until(lambda: self.statuses(s)[2] == "generating", 10, "take generating")

        def saved_generating():
            stored = self.fixture.record(s)["dubbingData"][self.media]["takes"]
            return next(t for t in stored if t["id"] == take)["status"] == "generating"
        wait_until(saved_generating, 30, "autosave of the generating take")
        return take

    def after_restart(self, s, take_id):
        self.fixture.open_editor(s)
        s.js("window.__t.click('Dubbing')")
        s.driver.wait_for(f"return document.querySelector('[data-take-row=\"{take_id}\"]')?.dataset.status === 'failed'",
                          30)
        self.assertFalse(s.js("return window.__t.button('Generate all').disabled"))
        self.assertNotIn("generating", self.statuses(s))


if __name__ == "__main__":
    unittest.main()
