// Word-timed transcripts and dub audio of the double's own making: no speech
// is recognised, the words of a fixed text are spread over the speech the
// upload's manifest describes, so a newcomer's project gets cues to edit.

export interface TimedToken {
  token: string;
  type: "word" | "punctuation" | "spacing";
  start: number;
  end: number;
  speakerId: string | null;
  confidence: number | null;
  rawType: string;
}

export interface SpeechSpan {
  startMs: number;
  durationMs: number;
}

const TEXT =
  "This transcript was made by the Tessaline development server. " +
  "It does not listen to your file, it only spreads these words over the speech it was told about. " +
  "Edit them, split them and translate them as you would real subtitles. " +
  "The words repeat until the audio ends.";

const WORD_MS = 320;
const GAP_MS = 80;

const seconds = (ms: number) => Math.round(ms) / 1000;

/** The spans to fill: the speech segments when given, else the whole audio. */
export function speechSpans(durationMs: number, segments?: { origStartMs: number; durationMs: number }[]) {
  if (segments && segments.length > 0)
    return segments.map((s) => ({ startMs: s.origStartMs, durationMs: s.durationMs }));
  return durationMs > 0 ? [{ startMs: 0, durationMs }] : [];
}

export function makeTranscript(spans: SpeechSpan[]): TimedToken[] {
  const words = TEXT.split(" ");
  const tokens: TimedToken[] = [];
  let next = 0;
  const push = (token: string, type: TimedToken["type"], start: number, end: number) =>
    tokens.push({
      token,
      type,
      start: seconds(start),
      end: seconds(end),
      speakerId: "speaker_0",
      confidence: 1,
      rawType: type,
    });
  for (const span of spans) {
    let at = span.startMs;
    const end = span.startMs + span.durationMs;
    while (at + WORD_MS <= end) {
      const raw = words[next % words.length];
      next += 1;
      const word = raw.replace(/[.,]$/, "");
      if (tokens.length > 0 && tokens[tokens.length - 1].type !== "spacing") push(" ", "spacing", at - GAP_MS, at);
      push(word, "word", at, at + WORD_MS);
      if (word !== raw) push(raw.slice(-1), "punctuation", at + WORD_MS, at + WORD_MS);
      at += WORD_MS + GAP_MS;
    }
  }
  return tokens;
}

// One silent MPEG-1 Layer III frame: 128 kbit/s, 44.1 kHz, stereo, 1152 samples.
const FRAME_BYTES = 417;
const FRAME_MS = (1152 / 44100) * 1000;

/** Silent MP3 audio at least `durationMs` long. */
export function silentMp3(durationMs: number): Buffer {
  const frames = Math.max(1, Math.ceil(durationMs / FRAME_MS));
  const frame = Buffer.alloc(FRAME_BYTES);
  frame.writeUInt32BE(0xfffb9004, 0);
  return Buffer.concat(Array.from({ length: frames }, () => frame));
}

export const mp3DurationMs = (bytes: number) => Math.round((bytes / FRAME_BYTES) * FRAME_MS);
