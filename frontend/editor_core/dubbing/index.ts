// Dubbing's data model: takes derived from clause groups, matched to stored
// ones, checked for staleness, and changed through the dubbing manager.
export type * from "./types";
export { buildDesiredTakes } from "./take_derivation";
export { reconcileTakes, takeMatchKey, membershipKey, takeSpan } from "./take_matching";
export { TakeUpkeep, sameTakeList } from "./take_upkeep";
export { detectStaleTakes, takeContentHash, type TakePatch } from "./take_staleness";
export { takesToGenerate, staleTakes, isGenerating, stuckTakeIds } from "./take_selection";
export { DubbingManager, readMediaData } from "./dubbing_manager";
export { placedTakes, mixSegments, staleTakeCount, type PlacedTake } from "./placed_takes";
export { hasReadyDub } from "./has_ready_dub";
export { collectDubClips, type DubClipInput } from "./dub_clips";
export { staleWarningText } from "./stale_warning";
