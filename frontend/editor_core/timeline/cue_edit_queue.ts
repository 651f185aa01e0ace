import type { CueEditResult } from "../native_commands";
import type { TextElement } from "../model";

export interface CueEditTarget {
  getCues(trackId: string): TextElement[];
  apply(trackId: string, result: CueEditResult): void;
}

/**
 * Serialises the native cue edits of each track: an edit reads the cues when
 * its turn comes, so a late reply never writes over a newer edit.
 */
export class CueEditQueue {
  private tails = new Map<string, Promise<unknown>>();

  constructor(private readonly target: CueEditTarget) {}

  edit(trackId: string, operation: (elements: TextElement[]) => Promise<CueEditResult>): Promise<CueEditResult> {
    const previous = this.tails.get(trackId) ?? Promise.resolve();
    const next = previous
      .catch(() => undefined)
      .then(async () => {
        const result = await operation(this.target.getCues(trackId));
        if (result.ok) this.target.apply(trackId, result);
        return result;
      });
    this.tails.set(trackId, next);
    void next
      .catch(() => undefined)
      .then(() => {
        if (this.tails.get(trackId) === next) this.tails.delete(trackId);
      });
    return next;
  }
}
