// Whether the open project has dub audio to mix: at least one placed take.
import type { ClauseGroupMap } from "../model";
import { placedTakes } from "./placed_takes";

export function hasReadyDub(dubbingData: Record<string, unknown> | undefined, clauseGroups: ClauseGroupMap): boolean {
  return placedTakes(dubbingData, clauseGroups).length > 0;
}
