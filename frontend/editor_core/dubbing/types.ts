// What a project stores for dubbing, per media item, under `dubbingData`.
// Clause-group times are seconds; every field ending in Ms is milliseconds.

export type TakeStatus = "idle" | "generating" | "ready" | "stale" | "failed";

export interface SpeakerVoiceAssignment {
  speakerId: string;
  voiceId: string;
  displayName?: string;
  tone?: string;
}

export type TakeOverride = { kind: "merge"; clauseGroupIds: string[] } | { kind: "split"; clauseGroupId: string };

export interface DubTake {
  /** The id of the take's first clause group in time order. */
  id: string;
  clauseGroupIds: string[];
  origin: "auto" | "manual";
  status: TakeStatus;
  targetDurationMs: number;
  voiceId?: string;
  emotion?: string;
  speed?: number;
  pitch?: number;
  padStartMs?: number;
  autoFit?: boolean;
  textOverride?: string;
  originalOverride?: string;
  /** Only ever a path that `save_dubbing_audio` returned. */
  audioArtifactPath?: string;
  actualDurationMs?: number;
  contentHash?: string;
  lastGeneratedRevision?: number;
  lastGeneratedVoiceId?: string;
  lastGeneratedAt?: string;
  /** Why the last request failed, for the take's "Failed" badge. */
  lastError?: string;
  /** Keys of older records stay as they are. */
  [key: string]: unknown;
}

export interface DubbingMediaData {
  speakerVoices: Record<string, SpeakerVoiceAssignment>;
  speakerNames?: Record<string, string>;
  manualSpeakers?: string[];
  takes: DubTake[];
  takeOverrides?: TakeOverride[];
  [key: string]: unknown;
}

/** A derived take before it is matched to a stored one. */
export interface DesiredTake {
  clauseGroupIds: string[];
  origin: "auto" | "manual";
}

/** What take derivation reads of a clause group. */
export interface TakeGroup {
  id: string;
  envelope: { start: number; end: number };
  speakerId?: string;
  revision?: number;
}

/** A take as the dubbing state computes it, for staleness and generation. */
export interface TakeInput {
  takeId: string;
  /** The voiced text. */
  text: string;
  /** The effective voice, or null when the take has none. */
  voiceId: string | null;
  status: TakeStatus;
  slotSec: number;
  /** The highest revision of the take's clause groups. */
  revision: number;
}
