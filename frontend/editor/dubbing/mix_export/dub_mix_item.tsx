// The Export menu's "Dub mix" entry, enabled while some take has audio.
import { DropdownMenu } from "radix-ui";
import { useEffect, useMemo, useState } from "react";
import { toast } from "sonner";
import type { EditorCore } from "../../../editor_core/editor_core";
import { ITEM } from "../../export/export_menu";
import { useEditorPage } from "../../page/editor_context";
import { canExportDubMix, DUB_MIX_LABEL, exportDubMix, type DubMixDeps, type DubMixInput } from "./export_dub_mix";

function mixInput(core: EditorCore): DubMixInput | null {
  const project = core.project.getActiveOrNull();
  if (!project) return null;
  return {
    projectName: project.metadata.name,
    dubbingData: project.dubbingData,
    clauseGroups: core.subtitle.getAllClauseGroups(),
    durationSec: core.timeline.getTotalDuration(),
  };
}

/** Recomputed on every project and subtitle change. */
function useCanExportDubMix(core: EditorCore): boolean {
  const [enabled, setEnabled] = useState(() => canExportDubMix(mixInput(core)));
  useEffect(() => {
    const update = () => setEnabled(canExportDubMix(mixInput(core)));
    update();
    const offProject = core.project.subscribe(update);
    const offSubtitles = core.subtitle.subscribe({}, update);
    return () => {
      offProject();
      offSubtitles();
    };
  }, [core]);
  return enabled;
}

export function DubMixItem() {
  const { core, services } = useEditorPage();
  const enabled = useCanExportDubMix(core);
  const deps = useMemo<DubMixDeps>(
    () => ({
      input: () => mixInput(core),
      pickSavePath: (options) => services.editorShell.pickSavePath(options),
      exportAudio: (args) => services.commands("export_dubbing_audio", args),
      toast: (kind, title, description) => void toast[kind](title, { description }),
    }),
    [core, services],
  );
  return (
    <DropdownMenu.Item
      className={`${ITEM} data-[disabled]:opacity-50`}
      disabled={!enabled}
      data-export-item="dub-mix"
      onSelect={() => void exportDubMix(deps)}
    >
      {DUB_MIX_LABEL}
      <span className="text-muted-foreground text-xs">WAV or MP3</span>
    </DropdownMenu.Item>
  );
}
