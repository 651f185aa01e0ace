// When generated audio no longer fits its take: the slot moved, or the text
// or voice it was made from did.
import type { DubTake, TakeInput } from "./types";

/** Hex SHA-256 of the UTF-8 text, one NUL and the voice id. */
export async function takeContentHash(text: string, voiceId: string): Promise<string> {
  const bytes = new TextEncoder().encode(`${text}\u0000${voiceId}`);
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

export interface TakePatch {
  takeId: string;
  patch: Partial<DubTake>;
}

async function contentMoved(
  take: TakeInput,
  stored: DubTake,
  hash: (text: string, voiceId: string) => Promise<string>,
): Promise<boolean> {
  if (stored.lastGeneratedRevision != null) return stored.lastGeneratedRevision !== take.revision;
  if (!stored.contentHash || !take.text || !take.voiceId) return false;
  return (await hash(take.text, take.voiceId)) !== stored.contentHash;
}

/** Patches for takes whose slot length moved (new target) or whose ready audio went out of date ("stale"). */
export async function detectStaleTakes(args: {
  takes: readonly TakeInput[];
  getTake(takeId: string): DubTake | undefined;
  hash?: (text: string, voiceId: string) => Promise<string>;
}): Promise<TakePatch[]> {
  const hash = args.hash ?? takeContentHash;
  const patches: TakePatch[] = [];
  for (const take of args.takes) {
    const stored = args.getTake(take.takeId);
    if (!stored) continue;
    const target = take.slotSec * 1000;
    const targetMoved = stored.targetDurationMs !== target;
    let stale = false;
    if (take.status === "ready") {
      const voiceMoved =
        !!stored.lastGeneratedVoiceId && !!take.voiceId && stored.lastGeneratedVoiceId !== take.voiceId;
      stale = voiceMoved || (await contentMoved(take, stored, hash));
    }
    if (!targetMoved && !stale) continue;
    patches.push({
      takeId: take.takeId,
      patch: { ...(targetMoved ? { targetDurationMs: target } : {}), ...(stale ? { status: "stale" } : {}) },
    });
  }
  return patches;
}
