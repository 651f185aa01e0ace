"""Reads the exported golden subtitle files back with ffprobe, python3-srt and
python3-webvtt (and, given the program, the WebVTT files through a <track>
element in its webview) and checks each gives the cues the export meant:
the same count, times and texts.

usage: export_golden_check.py GOLDEN_DIR [PROGRAM]
"""
import html
import json
import os
import subprocess
import sys

# Debian's parsers, whichever Python runs this.
sys.path.append("/usr/lib/python3/dist-packages")
import srt  # noqa: E402
import webvtt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MODES = ("source", "translation", "bilingual")


def ffprobe_cues(path):
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-of", "json", "-show_packets", "-show_data", path],
        check=True, capture_output=True, text=True).stdout
    cues = []
    for packet in json.loads(out)["packets"]:
        data = bytearray()
        for line in packet.get("data", "").splitlines():
            hexpart = line.split(":", 1)[1][:41] if ":" in line else ""
            data += bytes.fromhex(hexpart.replace(" ", ""))
        start = float(packet["pts_time"])
        cues.append((start, start + float(packet.get("duration_time", 0)), data.decode("utf-8")))
    return cues


def srt_cues(path):
    with open(path, encoding="utf-8") as f:
        return [(s.start.total_seconds(), s.end.total_seconds(), s.content) for s in srt.parse(f.read())]


def vtt_cues(path):
    return [(c.start_in_seconds, c.end_in_seconds, c.text) for c in webvtt.read(path)]


TRACK = """
const done = arguments[arguments.length - 1];
const video = document.createElement('video');
document.body.appendChild(video);
const track = document.createElement('track');
track.kind = 'subtitles';
track.src = URL.createObjectURL(new Blob([arguments[0]], {type: 'text/vtt'}));
video.appendChild(track);
track.track.mode = 'hidden';
const finish = (what) => {
  const cues = [...(track.track.cues || [])].map((c) => [c.startTime, c.endTime, c.getCueAsHTML().textContent]);
  video.remove();
  done({what, cues});
};
track.addEventListener('load', () => finish('load'));
track.addEventListener('error', () => finish('error'));
"""


def compare(reader, path, read, expected, unescape=False):
    failures = []
    try:
        got = read(path)
    except Exception as error:  # a parser refusing the file is a failure like any other
        return [f"{reader} {os.path.basename(path)}: {type(error).__name__}: {error}"]
    if len(got) != len(expected):
        return [f"{reader} {os.path.basename(path)}: {len(got)} cues, expected {len(expected)}"]
    for i, ((start, end, text), want) in enumerate(zip(got, expected)):
        text = html.unescape(text) if unescape else text
        if abs(start - want["start"]) > 5e-4 or abs(end - want["end"]) > 5e-4 or text != want["text"]:
            failures.append(f"{reader} {os.path.basename(path)} cue {i + 1}: {(start, end, text)!r} != {want!r}")
    return failures


def main():
    golden = sys.argv[1]
    program = sys.argv[2] if len(sys.argv) > 2 else None
    with open(os.path.join(golden, "expected.json"), encoding="utf-8") as f:
        expected = json.load(f)
    failures = []
    vtt_texts = {}
    for mode in MODES:
        srt_path = os.path.join(golden, f"{mode}.srt")
        vtt_path = os.path.join(golden, f"{mode}.vtt")
        with open(vtt_path, encoding="utf-8") as f:
            vtt_texts[mode] = f.read()
        failures += compare("ffprobe", srt_path, ffprobe_cues, expected[mode])
        failures += compare("ffprobe", vtt_path, ffprobe_cues, expected[mode], unescape=True)
        failures += compare("python3-srt", srt_path, srt_cues, expected[mode])
        failures += compare("python3-webvtt", vtt_path, vtt_cues, expected[mode], unescape=True)
    if program:
        sys.path.insert(0, os.path.join(HERE, "..", "window"))
        from page_client import PageSession
        session = PageSession(program)
        try:
            for mode in MODES:
                result = session.driver.execute_async(TRACK, vtt_texts[mode])
                if result["what"] != "load":
                    failures.append(f"webkit {mode}.vtt: track {result['what']}")
                    continue
                cues = [tuple(c) for c in result["cues"]]
                failures += compare("webkit", f"{mode}.vtt", lambda _path, cues=cues: cues, expected[mode])
        finally:
            session.close()
    for failure in failures:
        print(failure)
    readers = "ffprobe, python3-srt, python3-webvtt" + (", webkit" if program else "")
    print(f"{len(MODES) * 2} golden files checked with {readers}: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
