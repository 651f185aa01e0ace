// The chime when a subtitle job's result has been applied. It plays through
// the program's own audio decoding, never the web view's codecs.
export const FINISH_SOUND = "/finish_sound.mp3";

/** Plays a short sound by its page address; the program's decoder does the work. */
export type ShortSoundPlayer = (address: string) => Promise<void>;

/**
 * Seam: no service plays a short sound through the program's decoder yet, so
 * until one is handed in the chime stays silent. A failure to play is ignored.
 */
export function finishSound(play: ShortSoundPlayer | null): () => void {
  return () => {
    if (!play) return;
    play(FINISH_SOUND).catch(() => undefined);
  };
}
