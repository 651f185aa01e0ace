import type { DubTake } from "../dubbing/types";
import type { ClauseGroupRecord, MediaAsset, Project, TextElement, TimelineTrack, VideoElement } from "../model";
import type { CachedTranslationGroup, SubtitleTrackMapping } from "../stores/subtitle_jobs";

export function cue(id: string, startTime: number, duration: number, extra: Partial<TextElement> = {}): TextElement {
  return { id, name: "Subtitle", type: "text", content: id, startTime, duration, trimStart: 0, trimEnd: 0, ...extra };
}

/** A resolved media item with an empty file object, as loaded from its record. */
export function mediaAsset(fields: Pick<MediaAsset, "id" | "name" | "type"> & Partial<MediaAsset>): MediaAsset {
  return { sourceStatus: "resolved", file: new File([], fields.name), ...fields };
}

export function videoElement(id: string, extra: Partial<VideoElement> = {}): VideoElement {
  return { id, name: id, type: "video", mediaId: "m", startTime: 0, duration: 5, trimStart: 0, trimEnd: 0, ...extra };
}

export function textTrack(id: string, elements: TextElement[]): TimelineTrack {
  return { id, name: "Subtitles", type: "text", hidden: false, elements };
}

export function mainTrack(elements: TimelineTrack["elements"] = []): TimelineTrack {
  return { id: "main", name: "Main Track", type: "video", isMain: true, muted: false, elements };
}

export function project(tracks: TimelineTrack[], extra: Partial<Project> = {}): Project {
  const now = new Date(0);
  return {
    metadata: { id: "p1", name: "P", duration: 0, createdAt: now, updatedAt: now, folderId: null },
    tracks,
    bookmarks: [],
    settings: {
      fps: 25,
      canvasSize: { width: 1920, height: 1080 },
      originalCanvasSize: null,
      background: { type: "color", color: "#000000" },
      sourceLanguage: "en",
      translationLanguage: "es",
    },
    version: 9,
    clauseGroups: {},
    dubbingData: {},
    ...extra,
  };
}

/** Lets pending promise callbacks run. */
export async function settle(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}

/** A cached translation group with one source and one translation cue over the whole envelope. */
export function cached(clauseGroupId: string): CachedTranslationGroup {
  return {
    clauseGroupId,
    sourceCues: [{ text: "s", relativeStart: 0, relativeEnd: 1 }],
    translationCues: [{ text: "t", relativeStart: 0, relativeEnd: 1 }],
  };
}

/** Project "p1"'s mapping of source track "s" (en) to translation track "t" (es) of media "m". */
export function trackMapping(extra: Partial<SubtitleTrackMapping> = {}): SubtitleTrackMapping {
  return {
    trackId: "s",
    translationTrackId: "t",
    jobId: "j",
    mediaId: "m",
    projectId: "p1",
    mediaFingerprint: "f",
    sourceLanguage: "en",
    translationLanguage: "es",
    ...extra,
  };
}

/** A clause group of media "m1" (unless given) one second long from `start`. */
export function clauseGroup(id: string, start: number, mediaId = "m1"): ClauseGroupRecord {
  return { id, mediaId, envelope: { start, end: start + 1 }, sentenceIndex: 0, revision: 0 };
}

/** A ready one-group take with its audio at "/data/<id>.mp3". */
export function voicedTake(id: string, extra: Partial<DubTake> = {}): DubTake {
  return {
    id,
    clauseGroupIds: [id],
    origin: "auto",
    status: "ready",
    targetDurationMs: 1000,
    audioArtifactPath: `/data/${id}.mp3`,
    ...extra,
  };
}
