// Naming a speaker and adding one by hand.
import type { DubAction } from "../actions";

export const renameSpeaker: DubAction<[speakerId: string | null, name: string]> = {
  enabled: (_s, speakerId) => !!speakerId,
  perform: (s, speakerId, name) => {
    if (speakerId) s.renameSpeaker(speakerId, name);
  },
  undoable: true,
};

export const addSpeaker: DubAction = {
  enabled: (s) => !!s.mediaId,
  perform: (s) => s.addSpeaker(),
  undoable: true,
};
