// The one wrapper of the subtitle, text and artifact commands, for the editor
// core and the subtitle pipeline alike; argument and reply types are the
// command contract's.
import type {
  CommandArgs,
  CueCapabilities,
  CueEditResult as WireCueEditResult,
  SegmentationConfigInput,
  SubtitleCue,
  TextElementInput,
  TimedTokenInput,
} from "../platform/commands";
import type { TextElement } from "./model";
import type { NativePort } from "./native_port";

export type { CueCapabilities };
/** One cue block of the segmentation engine. */
export type CueBlock = SubtitleCue;

/**
 * A cue edit's answer: the track's elements, edited when ok. A caller may add
 * other tracks' new cues (a translation following the edit) to land in the
 * same undoable step.
 */
export type CueEditResult = Omit<WireCueEditResult, "elements"> & {
  elements: TextElement[];
  alsoReplace?: { trackId: string; elements: TextElement[] }[];
};

type Config = SegmentationConfigInput | null | undefined;
type CueEditCommand =
  | "get_subtitle_cue_capabilities"
  | "split_subtitle_cue_at_caret"
  | "merge_subtitle_cue_down"
  | "move_partial_cue_to_neighbor"
  | "add_subtitle_cue_below"
  | "delete_subtitle_cue";
type CueArgs<C extends CueEditCommand> = Omit<CommandArgs<C>, "elements"> & { elements: TextElement[] };

// The model's text elements are what the commands take and give back whole.
const wire = (elements: TextElement[]) => elements as unknown as TextElementInput[];
const edited = (result: WireCueEditResult): CueEditResult => result as unknown as CueEditResult;

export class NativeCommands {
  constructor(private readonly port: Pick<NativePort, "invoke">) {}

  buildSubtitleBlocks(tokens: TimedTokenInput[], config?: Config): Promise<CueBlock[]> {
    return this.port.invoke("build_subtitle_blocks_from_timed_tokens", { tokens, config: config ?? null });
  }

  getCueCapabilities(args: CueArgs<"get_subtitle_cue_capabilities">): Promise<CueCapabilities> {
    return this.port.invoke("get_subtitle_cue_capabilities", { ...args, elements: wire(args.elements) });
  }

  async mergeCueDown(args: CueArgs<"merge_subtitle_cue_down">): Promise<CueEditResult> {
    return edited(await this.port.invoke("merge_subtitle_cue_down", { ...args, elements: wire(args.elements) }));
  }

  async movePartialCueToNeighbor(args: CueArgs<"move_partial_cue_to_neighbor">): Promise<CueEditResult> {
    return edited(await this.port.invoke("move_partial_cue_to_neighbor", { ...args, elements: wire(args.elements) }));
  }

  async addCueBelow(args: CueArgs<"add_subtitle_cue_below">): Promise<CueEditResult> {
    return edited(await this.port.invoke("add_subtitle_cue_below", { ...args, elements: wire(args.elements) }));
  }

  async deleteCue(args: CueArgs<"delete_subtitle_cue">): Promise<CueEditResult> {
    return edited(await this.port.invoke("delete_subtitle_cue", { ...args, elements: wire(args.elements) }));
  }

  async splitCueAtCaret(args: CueArgs<"split_subtitle_cue_at_caret">): Promise<CueEditResult> {
    const timedTokens = args.timedTokens ? [...args.timedTokens] : null;
    return edited(
      await this.port.invoke("split_subtitle_cue_at_caret", { ...args, elements: wire(args.elements), timedTokens }),
    );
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

  saveWordTimingArtifact(args: CommandArgs<"save_word_timing_artifact">): Promise<null> {
    return this.port.invoke("save_word_timing_artifact", args);
  }

  loadWordTimingArtifact(args: CommandArgs<"load_word_timing_artifact">) {
    return this.port.invoke("load_word_timing_artifact", args);
  }

  clearRenderCaches(): Promise<null> {
    return this.port.invoke("clear_render_caches");
  }
}

/** The three text commands alignment is built from. */
export type TextCommands = Pick<NativeCommands, "segmentTranslationText" | "alignTextToCount" | "joinCueTexts">;
