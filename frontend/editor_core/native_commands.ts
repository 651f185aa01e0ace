import type { NativePort } from "./native_port";
import type { TextElement } from "./model";

// Typed wrappers of the subtitle, artifact and cache commands the core uses.

export interface CueEditResult {
  ok: boolean;
  reason?: string | null;
  elements: TextElement[];
  nextSelectedElementId?: string | null;
  [key: string]: unknown;
}

/** One cue block of the segmentation engine. */
export interface CueBlock {
  lines: string[];
  startTime: number;
  endTime: number;
  sentenceIndex: number;
  clauseGroupIndex: number;
  clauseGroupId: string;
  speakerId?: string;
}

export interface CueCapabilities {
  canMergeDown: boolean;
  canAddLine: boolean;
}

type Config = Record<string, unknown> | null | undefined;

export class NativeCommands {
  constructor(private readonly port: NativePort) {}

  buildSubtitleBlocks<T = unknown>(tokens: unknown[], config?: Config): Promise<T[]> {
    return this.port.invoke("build_subtitle_blocks_from_timed_tokens", { tokens, config: config ?? null });
  }

  getCueCapabilities(args: Record<string, unknown>): Promise<CueCapabilities> {
    return this.port.invoke("get_subtitle_cue_capabilities", args);
  }

  mergeCueDown(args: { elements: TextElement[]; targetCueId: string }): Promise<CueEditResult> {
    return this.port.invoke("merge_subtitle_cue_down", args);
  }

  movePartialCueToNeighbor(args: Record<string, unknown>): Promise<CueEditResult> {
    return this.port.invoke("move_partial_cue_to_neighbor", args);
  }

  addCueBelow(args: Record<string, unknown>): Promise<CueEditResult> {
    return this.port.invoke("add_subtitle_cue_below", args);
  }

  deleteCue(args: { elements: TextElement[]; targetCueId: string }): Promise<CueEditResult> {
    return this.port.invoke("delete_subtitle_cue", args);
  }

  splitCueAtCaret(args: {
    elements: TextElement[];
    targetCueId: string;
    caretIndex: number;
    frameDuration: number;
    timedTokens?: unknown[] | null;
  }): Promise<CueEditResult> {
    return this.port.invoke("split_subtitle_cue_at_caret", {
      ...args,
      timedTokens: args.timedTokens ? [...args.timedTokens] : null,
    });
  }

  joinCueTexts(texts: string[]): Promise<string> {
    return this.port.invoke("join_cue_texts", { texts });
  }

  segmentTranslationText(translatedText: string, config?: Config): Promise<string[]> {
    return this.port.invoke("segment_translation_text", { translatedText, config: config ?? null });
  }

  alignTextToCount(text: string, targetCount: number, config?: Config): Promise<string[]> {
    return this.port.invoke("align_text_to_count", { text, targetCount, config: config ?? null });
  }

  saveWordTimingArtifact(args: { projectId: string; jobId: string; artifact: unknown }): Promise<null> {
    return this.port.invoke("save_word_timing_artifact", args);
  }

  loadWordTimingArtifact<T = unknown>(args: { projectId: string; jobId: string }): Promise<T | null> {
    return this.port.invoke("load_word_timing_artifact", args);
  }

  clearRenderCaches(): Promise<null> {
    return this.port.invoke("clear_render_caches");
  }
}
