// Translated group texts laid out as cues, and the "Translation" track beside
// its source track.
import { alignTranslationToGroup } from "../../../editor_core/alignment/align_translation";
import type { TextCommands } from "../../../editor_core/native_commands";
import { buildSourceSplitElements, buildTranslationElements } from "../../../editor_core/alignment/timing_grid";
import { newId } from "../../../editor_core/ids";
import type { TextElement, TimelineTrack } from "../../../editor_core/model";
import type { SegmentationConfig } from "../../../editor_core/stores/subtitle_segmentation";
import type { CueBucket } from "./cue_buckets";

/** Source and translation cues of every bucket; a bucket without a translated text keeps its cues alone. */
export async function layOutTranslation(
  text: TextCommands,
  buckets: readonly CueBucket[],
  translatedText: (bucketIndex: number) => string | undefined,
  configs: { translation: SegmentationConfig; source: SegmentationConfig },
  translationY: number,
): Promise<{ source: TextElement[]; translation: TextElement[] }> {
  const source: TextElement[] = [];
  const translation: TextElement[] = [];
  for (const [i, bucket] of buckets.entries()) {
    const translated = translatedText(i);
    if (!translated || !translated.trim()) {
      source.push(...bucket.cues);
      continue;
    }
    const aligned = await alignTranslationToGroup(text, {
      groupElements: bucket.cues,
      translatedText: translated,
      translationSegmentationConfig: configs.translation,
      sourceSegmentationConfig: configs.source,
    });
    const sourceCues = aligned.sourceSplit ? buildSourceSplitElements(bucket.cues, aligned.sourceSplit) : bucket.cues;
    const translationCues = buildTranslationElements(sourceCues, aligned.translationSegments, translationY);
    console.info("[subtitle] translation segmentation", {
      groupIndex: i,
      clauseGroupId: bucket.clauseGroupId,
      sourceCues: sourceCues.length,
      translationCues: translationCues.length,
      split: aligned.sourceSplit !== null,
    });
    source.push(...sourceCues);
    translation.push(...translationCues);
  }
  return { source, translation };
}

/**
 * The tracks with the source cues on the source track and the translation cues
 * on the mapping's translation track, or on a new "Translation" track right
 * after the source track (at the end without one).
 */
export function placeTranslationTrack(
  tracks: readonly TimelineTrack[],
  sourceTrackId: string,
  translationTrackId: string | undefined,
  sourceCues: TextElement[],
  translationCues: TextElement[],
): { tracks: TimelineTrack[]; translationTrackId: string } {
  const existing = translationTrackId
    ? tracks.find((t) => t.id === translationTrackId && t.type === "text")
    : undefined;
  const withSource = tracks.map((t) => (t.id === sourceTrackId ? { ...t, elements: sourceCues } : t));
  if (existing) {
    return {
      tracks: withSource.map((t) => (t.id === existing.id ? { ...t, elements: translationCues } : t)),
      translationTrackId: existing.id,
    };
  }
  const track: TimelineTrack = {
    id: newId(),
    name: "Translation",
    type: "text",
    hidden: false,
    elements: translationCues,
  };
  const at = withSource.findIndex((t) => t.id === sourceTrackId);
  withSource.splice(at >= 0 ? at + 1 : withSource.length, 0, track);
  return { tracks: withSource, translationTrackId: track.id };
}
