// The preview's dub: every take with audio as a clip of the audio engine,
// placed where its first clause group starts.
import type { ClauseGroupMap } from "../model";
import { placedTakes } from "./placed_takes";
import type { ClipSource } from "../playback/clip_sources";

export interface DubClipInput {
  dubbingData: Record<string, unknown> | undefined;
  clauseGroups: ClauseGroupMap;
  /** The take's file once found readable (the clip sources' local audio cache); rejects when it is not. */
  localAudio(path: string): Promise<string>;
}

/** The dub clips in take order, without takes of no length or whose file cannot be read. */
export async function collectDubClips(input: DubClipInput): Promise<ClipSource[]> {
  const clips = await Promise.all(
    placedTakes(input.dubbingData, input.clauseGroups).map(async ({ mediaId, take, startSec, audioPath }) => {
      const ms = (take.actualDurationMs ?? 0) > 0 ? (take.actualDurationMs as number) : take.targetDurationMs;
      if (!(ms > 0)) return null;
      try {
        const path = await input.localAudio(audioPath);
        return {
          id: `dub:${mediaId}:${take.id}`,
          sourceKey: `dub:${audioPath}`,
          path,
          startTime: startSec,
          duration: ms / 1000,
          trimStart: 0,
          trimEnd: 0,
          muted: false,
        } satisfies ClipSource;
      } catch {
        // The clip sources have said why; the other takes still play.
        return null;
      }
    }),
  );
  return clips.filter((clip) => clip !== null);
}
