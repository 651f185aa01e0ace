// Which takes a generation button asks for, and which takes a run that ended
// with the last session left behind.
import type { DubTake, TakeStatus } from "./types";

type WithStatus = { takeId: string; status: TakeStatus };

/** "Generate all": every take that is neither ready nor generating. */
export const takesToGenerate = (takes: readonly WithStatus[]) =>
  takes.filter((t) => t.status !== "ready" && t.status !== "generating").map((t) => t.takeId);

/** "Regenerate stale". */
export const staleTakes = (takes: readonly WithStatus[]) =>
  takes.filter((t) => t.status === "stale").map((t) => t.takeId);

export const isGenerating = (takes: readonly WithStatus[]) => takes.some((t) => t.status === "generating");

/** Stored takes marked "generating" that no request of this program run is out for. */
export const stuckTakeIds = (takes: readonly DubTake[], inFlight: (takeId: string) => boolean) =>
  takes.filter((t) => t.status === "generating" && !inFlight(t.id)).map((t) => t.id);
