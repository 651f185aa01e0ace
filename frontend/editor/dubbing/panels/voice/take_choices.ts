// The take inspector's pickers: the take's voice, its emotion and its speaker.
import type { DubAction } from "../actions";
import type { DubTakeView } from "../../state";

export const takeVoice: DubAction<[take: DubTakeView, voiceId: string]> = {
  enabled: (s) => s.voices.length > 0,
  perform: (s, take, voiceId) => {
    if (voiceId) s.setTakeVoice(take.takeId, voiceId);
  },
  undoable: true,
};

export const takeEmotion: DubAction<[take: DubTakeView, emotion: string]> = {
  enabled: () => true,
  perform: (s, take, emotion) => s.patchTake(take.takeId, { emotion }),
  undoable: true,
};

/** Only speakers with an id can be given to a take. */
export const takeSpeaker: DubAction<[take: DubTakeView, speakerId: string]> = {
  enabled: (s) => s.speakers.some((sp) => sp.speakerId),
  perform: (s, take, speakerId) => {
    if (speakerId) s.setTakeSpeaker(take.takeId, speakerId);
  },
  undoable: true,
};
