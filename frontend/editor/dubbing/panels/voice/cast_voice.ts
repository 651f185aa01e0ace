// Casting a voice for a speaker: the speaker's ready takes turn stale in the same undo step.
import type { DubAction } from "../actions";

export const castVoice: DubAction<[speakerId: string | null, voiceId: string]> = {
  enabled: (s, speakerId) => !!speakerId && s.voices.length > 0,
  perform: (s, speakerId, voiceId) => {
    if (speakerId && voiceId) s.castSpeakerVoice(speakerId, voiceId);
  },
  undoable: true,
};
