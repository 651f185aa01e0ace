// The chime when a subtitle job's result has been applied. It plays through
// the program's own audio decoding, never the web view's codecs.
export const FINISH_SOUND = "/finish_sound.mp3";

/** Plays a short sound by its page address; the program's decoder does the work. */
export type ShortSoundPlayer = (address: string) => Promise<void>;

/** A job-applied callback that plays the chime; a failure to play is ignored. */
export function finishSound(play: ShortSoundPlayer): () => void {
  return () => {
    play(FINISH_SOUND).catch(() => undefined);
  };
}
