// "Dub mix" of the Export menu: every take with audio mixed over a silent
// track as long as the timeline into one WAV or MP3 file the user picks.
import { messageOf } from "../../../editor_core/error_text";
import { hasReadyDub } from "../../../editor_core/dubbing/has_ready_dub";
import { mixSegments, placedTakes, staleTakeCount } from "../../../editor_core/dubbing/placed_takes";
import type { ClauseGroupMap } from "../../../editor_core/model";
import type { FileFilter } from "../../../services/editor_shell";

export const DUB_MIX_LABEL = "Dub mix";
export const DUB_MIX_FILTERS: FileFilter[] = [
  { name: "WAV audio", extensions: ["wav"] },
  { name: "MP3 audio", extensions: ["mp3"] },
];
export const NO_DUB_AUDIO = "No generated dub audio to export";

export interface DubMixInput {
  projectName: string;
  dubbingData: Record<string, unknown> | undefined;
  clauseGroups: ClauseGroupMap;
  /** The timeline's total duration, seconds. */
  durationSec: number;
}

export interface DubMixDeps {
  /** The open project as it stands, or null. */
  input(): DubMixInput | null;
  pickSavePath(options: { defaultPath: string; filters: FileFilter[] }): Promise<string | null>;
  exportAudio(args: {
    segments: ReturnType<typeof mixSegments>;
    totalDurationMs: number;
    outputPath: string;
  }): Promise<unknown>;
  toast(kind: "success" | "warning" | "error", title: string, description?: string): void;
}

/** Enabled while some take has audio to mix. */
export const canExportDubMix = (input: DubMixInput | null) =>
  input !== null && hasReadyDub(input.dubbingData, input.clauseGroups);

export function staleWarning(count: number): string {
  return `${count} take${count === 1 ? "" : "s"} stale — regenerate for up-to-date audio`;
}

export async function exportDubMix(deps: DubMixDeps): Promise<void> {
  const input = deps.input();
  if (!input) return;
  const segments = mixSegments(placedTakes(input.dubbingData, input.clauseGroups));
  if (segments.length === 0) return deps.toast("error", NO_DUB_AUDIO);
  // Stale takes still go into the mix with the audio they have.
  const stale = staleTakeCount(input.dubbingData);
  if (stale > 0) deps.toast("warning", staleWarning(stale));
  try {
    const outputPath = await deps.pickSavePath({
      defaultPath: `${input.projectName || "dub"}-dub.wav`,
      filters: DUB_MIX_FILTERS,
    });
    if (!outputPath) return;
    await deps.exportAudio({ segments, totalDurationMs: Math.round(input.durationSec * 1000), outputPath });
    deps.toast("success", "Dub audio exported");
  } catch (error) {
    deps.toast("error", "Failed to export dub audio", messageOf(error) || String(error));
  }
}
