// The engine's cue blocks as subtitle cues of a text track.
import type { CueBlock } from "../native_commands";
import { newId } from "../ids";
import type { TextElement, TimelineTrack } from "../model";
import { CUE_TEMPLATE_STYLE, applySubtitleStyle, type SubtitleStyle } from "../stores/cue_style";

/** A cue of the subtitle cue template: every style field, empty text, no time. */
export function subtitleCueTemplate(): TextElement {
  return {
    id: newId(),
    name: "Subtitle",
    type: "text",
    content: "",
    startTime: 0,
    duration: 0,
    trimStart: 0,
    trimEnd: 0,
    ...CUE_TEMPLATE_STYLE,
    transform: { scale: 1, position: { x: 0, y: 0 }, rotate: 0 },
    opacity: 1,
  };
}

/** Cue i is "Subtitle i+1" with the block's lines, time and group. */
export function blocksToCueElements(blocks: readonly CueBlock[], style?: SubtitleStyle | null): TextElement[] {
  return blocks.map((block, i) => {
    const cue: TextElement = {
      ...subtitleCueTemplate(),
      name: `Subtitle ${i + 1}`,
      content: block.lines.join("\n"),
      startTime: block.startTime,
      duration: block.endTime - block.startTime,
      sentenceIndex: block.sentenceIndex,
      clauseGroupIndex: block.clauseGroupIndex,
      clauseGroupId: block.clauseGroupId,
    };
    if (block.speakerId) cue.speakerId = block.speakerId;
    return style ? applySubtitleStyle(cue, style) : cue;
  });
}

/** Where a new text track goes: at the main video track, else the first audio track, else the end. */
export function textTrackPosition(tracks: readonly TimelineTrack[]): number {
  const main = tracks.findIndex((t) => t.type === "video" && t.isMain);
  if (main >= 0) return main;
  const audio = tracks.findIndex((t) => t.type === "audio");
  return audio >= 0 ? audio : tracks.length;
}

/**
 * The tracks with the cues placed: on the existing text track when the id names
 * one, else on a new "Subtitles" track at the text-track position.
 */
export function placeSubtitleTrack(
  tracks: readonly TimelineTrack[],
  cues: TextElement[],
  existingTrackId?: string | null,
): { tracks: TimelineTrack[]; trackId: string } {
  const existing = existingTrackId ? tracks.find((t) => t.id === existingTrackId && t.type === "text") : undefined;
  if (existing) {
    return { tracks: tracks.map((t) => (t === existing ? { ...t, elements: cues } : t)), trackId: existing.id };
  }
  const track: TimelineTrack = { id: newId(), name: "Subtitles", type: "text", hidden: false, elements: cues };
  const next = [...tracks];
  next.splice(textTrackPosition(tracks), 0, track);
  return { tracks: next, trackId: track.id };
}
