// The top bar's "Export" button and its menu: SRT or WebVTT, and with
// translations the source, the translation or both. Other exports (the dub
// mix) add their entries through `extraItems`.
import { ChevronRight, Download } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import { useMemo, type ReactNode } from "react";
import { toast } from "sonner";
import { useStore } from "zustand";
import { useActiveProject, useEditorPage, useTracks } from "../page/editor_context";
import { presentationMergeOptions, speakerFromClauseGroups, subtitleDisplayStore } from "../presentation";
import { exportAvailability, exportSubtitles, type ExportDeps, type ExportRequest } from "./export_subtitles";
import type { ExportMode, SubtitleFormat } from "./subtitle_file";

export const ITEM =
  "hover:bg-accent focus:bg-accent flex cursor-default items-center justify-between gap-4 rounded-sm px-2 py-1.5 text-sm outline-none select-none";
const CONTENT = "bg-popover text-popover-foreground z-50 min-w-44 rounded-md border p-1 shadow-md";
const FORMATS: [SubtitleFormat, string][] = [
  ["srt", "Export as .srt"],
  ["vtt", "Export as .vtt"],
];
const MODES: [ExportMode, string][] = [
  ["source", "Source"],
  ["translation", "Translation"],
  ["bilingual", "Bilingual"],
];

/** The export of the open project, with what the menu needs to know. */
export function useSubtitleExport() {
  const { core, services, projectId } = useEditorPage();
  const tracks = useTracks(core);
  const project = useActiveProject(core);
  const trackMap = useStore(services.subtitleStores.jobs, (s) => s.subtitleTrackMap);
  const mappings = useMemo(
    () => Object.values(trackMap).filter((m) => m.projectId === projectId),
    [trackMap, projectId],
  );
  const availability = useMemo(() => exportAvailability(tracks, mappings), [tracks, mappings]);
  const deps = useMemo<ExportDeps>(
    () => ({
      projectName: project?.metadata.name,
      shell: services.editorShell,
      toast: (kind, title, description) => void toast[kind](title, { description }),
      input: () => {
        const display = subtitleDisplayStore(services.preferences).getState();
        const lines = services.subtitleStores.segmentation.getState();
        return {
          tracks: core.timeline.getTracks(),
          mappings,
          speakerOf: speakerFromClauseGroups(core.subtitle.getAllClauseGroups()),
          mergeOptions: (source, translation) =>
            presentationMergeOptions(source, translation, { lines, mergeEnabled: display.presentationMergeEnabled }),
          textOptions: { stripTrailingClausePunctuation: display.stripTrailingClausePunctuation },
        };
      },
    }),
    [core, services, mappings, project?.metadata.name],
  );
  return {
    hasProject: project !== null,
    ...availability,
    exportSubtitles: (request: ExportRequest) => exportSubtitles(deps, request),
  };
}

export function ExportMenu({ extraItems }: { extraItems?: ReactNode }) {
  const { hasProject, hasSubtitles, hasTranslations, exportSubtitles: run } = useSubtitleExport();
  const disabled = !hasProject || (!hasSubtitles && !extraItems);
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild disabled={disabled}>
        <button
          type="button"
          aria-label="Export"
          className="hover:bg-accent inline-flex h-8 items-center gap-1 rounded-full border px-3 text-sm disabled:opacity-60"
        >
          <Download className="size-4" aria-hidden />
          Export
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align="end" sideOffset={6} className={CONTENT}>
          {hasSubtitles &&
            FORMATS.map(([format, label]) =>
              hasTranslations ? (
                <DropdownMenu.Sub key={format}>
                  <DropdownMenu.SubTrigger className={ITEM}>
                    {label}
                    <ChevronRight className="size-4" aria-hidden />
                  </DropdownMenu.SubTrigger>
                  <DropdownMenu.Portal>
                    <DropdownMenu.SubContent className={CONTENT}>
                      {MODES.map(([mode, modeLabel]) => (
                        <DropdownMenu.Item key={mode} className={ITEM} onSelect={() => void run({ format, mode })}>
                          {modeLabel}
                        </DropdownMenu.Item>
                      ))}
                    </DropdownMenu.SubContent>
                  </DropdownMenu.Portal>
                </DropdownMenu.Sub>
              ) : (
                <DropdownMenu.Item key={format} className={ITEM} onSelect={() => void run({ format, mode: "source" })}>
                  {label}
                </DropdownMenu.Item>
              ),
            )}
          {extraItems && hasSubtitles && <DropdownMenu.Separator className="bg-border my-1 h-px" />}
          {extraItems}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
