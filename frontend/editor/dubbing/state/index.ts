// Dubbing mode's state: the controller that derives it, the provider that hands it to the panels.
export { DubbingStateProvider, useDubbingStateContext, useDubbingStateOrNull } from "./dubbing_state_provider";
export {
  DubbingStateController,
  NO_ROOM_TO_INSERT,
  type DubbingState,
  type DubbingStateData,
  type DubbingOperations,
  type TakeTextKind,
} from "./dubbing_state";
export type { DubTakeView, DubSpeakerView, Readiness } from "./take_views";
export { EMOTIONS, FALLBACK_VOICES, speakerColor } from "./catalog";
