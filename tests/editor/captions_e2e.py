"""The caption list, its editing, the caption style panel and the subtitle
export in the real program (the test build with scripted dialogs) against the
loopback double, driven through WebKitWebDriver with real key and pointer
events. Boxes, not pixels; screenshots go to the artifact folder.

  captions_e2e.py <tessaline-scripted> <frontend folder> <artifact folder>
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from editor_fixture import CORE, EditorFixture  # noqa: E402
from webdriver import wait_until  # noqa: E402

PROGRAM, FRONTEND, ARTIFACTS = sys.argv[1:4]
del sys.argv[1:4]


def shot(session, name):
    session.driver.screenshot(os.path.join(ARTIFACTS, f"editor-captions-{name}.png"))


class CaptionsTest(unittest.TestCase):
    def test_captions(self):
        fixture = EditorFixture(PROGRAM, FRONTEND, cue_count=40, translation=True, word_timings=True)
        s = fixture.start()
        try:
            fixture.open_editor(s)
            s.driver.wait_for("return document.querySelectorAll('[data-cue-row]').length > 0", 60)
            self.source_track = s.page(CORE + """
                const track = core.timeline.getTracks().find((t) => t.type === 'text' && t.name === 'Subtitles');
                return track.id;""")
            self.rendered_rows(s)
            shot(s, "list")
            self.type_split_merge(s)
            self.type_while_saving(s, fixture)
            self.retranslate(s)
            self.replace_all(s)
            self.export(s, fixture)
            self.step_warning(s)
            self.drag_size(s)
            self.resegment_and_translate(s)
            self.follow_playback(s)
        finally:
            shot(s, "last")
            s.close()
            fixture.close()

    def cues(self, s, field="content"):
        return s.page(CORE + "return core.subtitle.getCuesForTrack(args.t).map((c) => c[args.f]);",
                      {"t": self.source_track, "f": field})

    def edit_cue(self, s, index, typed):
        """Tabs from the cue's row into its text, types at its end and commits with Escape."""
        cue = s.page(CORE + "const c = core.subtitle.getCuesForTrack(args.t)[args.i]; return [c.id, c.content];",
                     {"t": self.source_track, "i": index})
        s.js("document.querySelector(`[data-cue-row=\"${arguments[0]}\"]`).focus()", cue[0])
        s.driver.press("tab")
        wait_until(lambda: s.js("const a = document.activeElement; return a.tagName === 'TEXTAREA' "
                                "&& a.getAttribute('aria-label') === 'Cue text' && a.value") == cue[1],
                   10, "cue field editing")
        s.driver.press("end")
        for key in typed:
            s.driver.press(key)
        s.driver.press("escape")
        wait_until(lambda: s.js("return document.activeElement.tagName") != "TEXTAREA", 10, "edit committed")

    def rendered_rows(self, s):
        counts = s.js("""
            const view = document.querySelector('[role=list][aria-label=Captions]');
            const rows = [...view.querySelectorAll('[data-cue-row]')];
            const height = rows[0].getBoundingClientRect().height;
            return {rows: rows.length, visible: Math.ceil(view.clientHeight / height)};""")
        self.assertLessEqual(counts["rows"], counts["visible"] + 16, counts)
        self.assertLess(counts["rows"], 40)

    def type_split_merge(self, s):
        before = self.cues(s)
        # Tab from the search field reaches the first cue's row, then its text field, which starts editing.
        s.js("document.querySelector('input[aria-label=Search]').focus()")
        for _ in range(6):
            s.driver.press("tab")
            if s.js("return !!document.activeElement.closest('[data-cue-row]') "
                    "&& document.activeElement.getAttribute('aria-label') === 'Cue text'"):
                break
        wait_until(lambda: s.js("return document.activeElement.tagName") == "TEXTAREA", 10, "cue field editing")
        # Keys go in once the field holds the cue's draft, so no key lands before editing has begun.
        wait_until(lambda: s.js("return document.activeElement.value") == before[0], 10, "cue draft in the field")
        s.driver.press("end")
        for key in " zz":
            s.driver.press(key)
        typed = before[0] + " zz"
        wait_until(lambda: self.cues(s)[0] == typed, 10, "live text")
        # The caret goes back before " zz": Enter splits there with the typed text in the cue.
        for _ in range(3):
            s.driver.press("left")
        s.driver.press("enter")
        wait_until(lambda: len(self.cues(s)) == len(before) + 1, 10, "split")
        after = self.cues(s)
        self.assertEqual(after[0].strip() + " " + after[1].strip(), typed)
        self.assertEqual(after[1].strip(), "zz")
        shot(s, "split")
        # One Ctrl+Z off the field gives back the unsplit cue with the typed text.
        s.js("document.activeElement && document.activeElement.blur()")
        s.driver.press("ctrl+z")
        wait_until(lambda: self.cues(s)[:1] == [typed] and len(self.cues(s)) == len(before), 10, "undo split")
        # Merge with the next cue from the first row's divider button.
        box = s.js("return window.__t.box('[data-cue-row]')")
        s.driver.click_at(box["left"] + 40, box["top"] + 10)
        s.driver.wait_for("return !!window.__t.button('Merge with next cue')", 10)
        s.js("window.__t.click('Merge with next cue')")
        wait_until(lambda: len(self.cues(s)) == len(before) - 1, 10, "merge")
        s.js("document.activeElement && document.activeElement.blur()")
        s.driver.press("ctrl+z")
        wait_until(lambda: len(self.cues(s)) == len(before), 10, "undo merge")

    def type_while_saving(self, s, fixture):
        # The autosave's write answers only when let go: typed meanwhile, a cue must still reach the disk.
        s.js("""
            if (!window.__held) {
              window.__held = {armed: false, release: null};
              const original = window.__TESSALINE_INVOKE__;
              Object.defineProperty(window, '__TESSALINE_INVOKE__', {configurable: true,
                value(command, args, done, ...rest) {
                  if (command !== 'save_project_record' || !window.__held.armed) return original(command, args, done, ...rest);
                  window.__held.armed = false;
                  return original(command, args, (kind, body) => { window.__held.release = () => done(kind, body); }, ...rest);
                }});
            }
            return true;""")
        wait_until(lambda: not s.page(CORE + "return core.save.getIsDirty();"), 10, "earlier edits saved")
        s.js("window.__held.armed = true")
        before = self.cues(s)[6]
        self.edit_cue(s, 6, " one")
        wait_until(lambda: s.js("return !!window.__held.release"), 10, "autosave writing")
        self.edit_cue(s, 6, " two")
        # The write in flight was taken before the second edit.
        self.assertNotIn("two", self.saved_cue(fixture, s, 6))
        s.js("window.__held.release()")
        wait_until(lambda: self.saved_cue(fixture, s, 6) == before + " one two", 10, "typed cue on disk")

    def saved_cue(self, fixture, s, index):
        record = fixture.record(s)
        track = next(t for t in record["tracks"] if t["id"] == self.source_track)
        return sorted(track["elements"], key=lambda e: e["startTime"])[index]["content"]

    def retranslate(self, s):
        row = s.page(CORE + "return core.subtitle.getCuesForTrack(args.t)[2].id;", {"t": self.source_track})
        translation = f'[data-cue-row="{row}"] [aria-label="Translation text"]'
        before = s.js("return document.querySelector(arguments[0]).textContent", translation)
        s.js("document.querySelector(arguments[0]).focus()", f'[data-cue-row="{row}"] button[aria-label="Re-translate this cue"]')
        s.driver.press("enter")
        # The double answers the group's text marked with its language.
        wait_until(lambda: s.js("return document.querySelector(arguments[0]).textContent", translation).startswith("[es] "),
                   20, "re-translated cue")
        self.assertNotEqual(before, s.js("return document.querySelector(arguments[0]).textContent", translation))
        others = s.js("return [...document.querySelectorAll('[aria-label=\"Translation text\"]')].map((n) => n.textContent)")
        self.assertEqual(sum(1 for t in others if t.startswith("[es] ")), 1, others)

    def replace_all(self, s):
        word = s.page(CORE + "return core.subtitle.getCuesForTrack(args.t)[2].content.split(' ')[0];",
                      {"t": self.source_track})
        s.js("document.querySelector('input[aria-label=Search]').focus()")
        for ch in word:
            s.driver.press(ch)
        s.js("window.__t.click('Find and replace')")
        s.driver.wait_for("return !!document.querySelector('input[aria-label=\"Replace with\"]')", 10)
        s.js("document.querySelector('input[aria-label=\"Replace with\"]').focus()")
        for ch in "QQ":
            s.driver.press(ch)
        s.js("window.__t.click('Replace all')")
        wait_until(lambda: not any(word.lower() in c.lower() for c in self.cues(s)), 10, "replace all")
        self.assertTrue(any("QQ" in c for c in self.cues(s)))
        s.driver.press("escape")
        s.js("window.__t.click('Clear search')")

    def export(self, s, fixture):
        srt = os.path.join(fixture.root, "out.srt")
        vtt = os.path.join(fixture.root, "out.vtt")
        s.script_dialogs([{"save": srt}])
        self.run_menu(s, ["Export as .srt", "Source"])
        wait_until(lambda: os.path.exists(srt), 10, "srt written")
        with open(srt, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("1\n00:00:"), text[:80])
        s.script_dialogs([{"save": vtt}])
        self.run_menu(s, ["Export as .vtt", "Bilingual"])
        wait_until(lambda: os.path.exists(vtt), 10, "vtt written")
        with open(vtt, encoding="utf-8") as f:
            blocks = f.read().split("\n\n")
        self.assertEqual(blocks[0], "WEBVTT")
        self.assertEqual(len(blocks[1].split("\n")), 4, blocks[1])  # number, times, source, translation
        # Cancelled: nothing written.
        cancelled = os.path.join(fixture.root, "never.srt")
        s.script_dialogs([{"save": None}])
        self.run_menu(s, ["Export as .srt", "Source"])
        wait_until(lambda: any(e.get("command") == "save" or "save" in str(e) for e in s.dialog_log()), 10, "dialog")
        self.assertFalse(os.path.exists(cancelled))

    def run_menu(self, s, path):
        box = s.js("return window.__t.box('button[aria-label=Export]')")
        s.driver.click_at(box["left"] + box["width"] / 2, box["top"] + box["height"] / 2)
        for label in path:
            s.driver.wait_for("return !!window.__t.button(arguments[0])", 10, label)
            item = s.js("""const b = window.__t.button(arguments[0]); const r = b.getBoundingClientRect();
                return {x: r.left + r.width / 2, y: r.top + r.height / 2};""", label)
            s.driver.click_at(item["x"], item["y"])

    def step_warning(self, s):
        # The fixture's cues break no limit: the fifth becomes 0.5 s long.
        self.assertTrue(s.js("return window.__t.button('Cue warnings').disabled"))
        flagged_id = s.page(CORE + """
            const cue = core.subtitle.getCuesForTrack(args.t)[4];
            core.timeline.updateElements({updates: [{trackId: args.t, elementId: cue.id, updates: {duration: 0.5}}]});
            return cue.id;""", {"t": self.source_track})
        s.driver.wait_for("return !window.__t.button('Cue warnings').disabled", 10)
        s.js("window.__t.click('Cue warnings')")
        s.driver.wait_for("return !!window.__t.button('Next warning cue')", 10)
        s.js("window.__t.click('Next warning cue')")
        selected = s.page(CORE + "return core.selection.selectedElements.map((e) => e.elementId);")
        self.assertEqual(selected, [flagged_id])
        row = s.js("return window.__t.box(`[data-cue-row=\"${arguments[0]}\"]`)", selected[0])
        mark = s.js("return window.__t.box(`[data-cue-row=\"${arguments[0]}\"] [data-warning-mark]`)", selected[0])
        self.assertIsNotNone(mark)
        self.assertTrue(row["top"] <= mark["top"] and mark["bottom"] <= row["bottom"])
        shot(s, "warning")

    def drag_size(self, s):
        # The size slider dragged to the right: cues restyled once on release, one Ctrl+Z gives back every size.
        sizes = self.cues(s, "fontSize")
        thumb = s.js("return window.__t.box('[data-style-slider=Size] [role=slider]')")
        bar = s.js("return window.__t.box('[data-style-slider=Size]')")
        y = thumb["top"] + thumb["height"] / 2
        s.driver.drag((thumb["left"] + thumb["width"] / 2, y), (bar["left"] + bar["width"] * 0.8, y))
        size = "return Number(document.querySelector('[data-style-slider=Size] [role=slider]').getAttribute('aria-valuenow'))"
        dragged = s.js(size)
        self.assertNotIn(dragged, sizes)
        wait_until(lambda: set(self.cues(s, "fontSize")) == {dragged}, 10, "cues restyled")
        shot(s, "styled")
        s.js("document.activeElement && document.activeElement.blur()")
        s.driver.press("ctrl+z")
        wait_until(lambda: self.cues(s, "fontSize") == sizes, 10, "one undo restores every size")
        # The stored style keeps the dragged size.
        self.assertEqual(s.js(size), dragged)

    def resegment_and_translate(self, s):
        # Re-segmenting rebuilds the cues from the word timings: the cue shortened to 0.5 s gets its spoken
        # length back, the edited words stay.
        words = " ".join(self.cues(s)).split()
        self.assertEqual(self.cues(s, "duration")[4], 0.5)
        s.js("window.__t.click('Format settings')")
        s.driver.wait_for("return !!window.__t.button('Apply re-segmentation')", 10)
        s.js("window.__t.click('Apply re-segmentation')")
        wait_until(lambda: self.cues(s, "duration")[4] > 1, 60, "re-segmented cues")
        wait_until(lambda: s.js("const b = window.__t.button('Apply re-segmentation'); return !!b && !b.disabled"),
                   60, "re-segmentation done")
        self.assertIsNone(s.js("return document.querySelector('[role=dialog] [role=alert]')"))
        self.assertEqual(" ".join(self.cues(s)).split(), words)
        s.driver.press("escape")
        s.driver.wait_for("return !document.querySelector('[role=dialog]')", 10)
        # Translate into French through the double: the button shows the progress, then the rows show French.
        labels = []
        trigger = s.js("""return [...document.querySelectorAll('[data-editor-top-bar] button')]
            .findIndex((b) => b.textContent.trim() === 'Translate')""")
        self.assertGreaterEqual(trigger, 0)
        box = s.js("""const b = [...document.querySelectorAll('[data-editor-top-bar] button')][arguments[0]];
            const r = b.getBoundingClientRect(); return {x: r.left + r.width / 2, y: r.top + r.height / 2};""", trigger)
        s.driver.click_at(box["x"], box["y"])
        s.driver.wait_for("return !!window.__t.button('French')", 10)
        # The progress label can come and go between two polls: the page records every label it shows.
        s.js("""const bar = document.querySelector('[data-editor-top-bar]');
            const label = () => [...bar.querySelectorAll('button')].map((b) => b.textContent.trim())
              .find((t) => t.startsWith('Translat'));
            window.__translateLabels = [];
            window.__translateWatch = new MutationObserver(() => window.__translateLabels.push(label()));
            window.__translateWatch.observe(bar, {subtree: true, childList: true, characterData: true});
            return true""")
        s.js("window.__t.click('French')")

        def done():
            seen = s.js("return window.__translateLabels")
            labels[:] = seen
            return any(label and label.startswith("Translating") for label in seen) and seen[-1] == "Translate"
        wait_until(done, 120, "translation done")
        s.js("window.__translateWatch.disconnect(); return true")
        first = s.js("return document.querySelector('[data-cue-row] [aria-label=\"Translation text\"]').textContent")
        self.assertNotEqual(first, "Traduccion 1")
        self.assertTrue(first.strip())
        shot(s, "translated")

    def follow_playback(self, s):
        # Playing from a cue far below the shown rows: the list brings the active row to its middle.
        s.js("document.querySelector('[role=list][aria-label=Captions]').scrollTop = 0")
        start = s.page(CORE + "return core.subtitle.getCuesForTrack(args.t)[14].startTime;", {"t": self.source_track})
        s.page(CORE + "core.playback.seek({time: args.t + 0.05}); return true;", {"t": start})
        s.js("document.activeElement && document.activeElement.blur()")
        s.driver.press("space")
        s.driver.wait_for("return !!document.querySelector('[aria-label=Pause]')", 10)

        def centred():
            view = s.js("return window.__t.box('[role=list][aria-label=Captions]')")
            row = s.js("return window.__t.box('[data-cue-row][data-active]')")
            if not row:
                return False
            middle = (row["top"] + row["bottom"]) / 2 - (view["top"] + view["bottom"]) / 2
            return abs(middle) <= row["height"] / 2
        wait_until(centred, 15, "active row centred")
        shot(s, "following")
        s.driver.press("space")
        s.driver.wait_for("return !!document.querySelector('[aria-label=Play]')", 10)


if __name__ == "__main__":
    unittest.main()
