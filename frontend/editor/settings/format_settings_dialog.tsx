// The top bar's "Format settings": the line budget, and re-segmenting the
// open project's subtitles to it.
import { Loader2, SlidersHorizontal } from "lucide-react";
import { Dialog } from "radix-ui";
import { useMemo, useState } from "react";
import { useStore } from "zustand";
import { messageOf } from "../../editor_core/error_text";
import { SegmentationSettingsPanel } from "../../shell/format/segmentation_settings_panel";
import { useEditorPage } from "../page/editor_context";

export function FormatSettingsButton() {
  const { services, projectId } = useEditorPage();
  const trackMap = useStore(services.subtitleStores.jobs, (s) => s.subtitleTrackMap);
  const hasSubtitles = useMemo(
    () => Object.values(trackMap).some((m) => m.projectId === projectId),
    [trackMap, projectId],
  );
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const apply = async () => {
    setError(null);
    setBusy(true);
    try {
      await services.subtitles.reSegmentProject(projectId);
    } catch (failure) {
      console.error("Re-segmentation failed:", failure);
      setError(messageOf(failure) || "Re-segmentation failed");
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog.Root>
      <Dialog.Trigger asChild>
        <button
          type="button"
          title="Format settings"
          aria-label="Format settings"
          className="hover:bg-accent rounded-md p-1.5"
        >
          <SlidersHorizontal className="size-4" aria-hidden />
        </button>
      </Dialog.Trigger>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/50" />
        <Dialog.Content
          onOpenAutoFocus={(event) => event.preventDefault()}
          className="bg-card text-card-foreground fixed top-1/2 left-1/2 z-50 flex w-[min(44rem,92vw)] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 rounded-xl border p-6 shadow-lg"
        >
          <Dialog.Title className="text-lg font-semibold">Format settings</Dialog.Title>
          <Dialog.Description className="text-muted-foreground text-sm">
            Adjust settings below, then apply re-segmentation.
          </Dialog.Description>
          <div className="max-h-[60vh] overflow-y-auto">
            <SegmentationSettingsPanel store={services.subtitleStores.segmentation} />
          </div>
          {hasSubtitles && (
            <div className="flex flex-col gap-2">
              {error && (
                <div
                  role="alert"
                  className="rounded-md border border-red-300 bg-red-50 p-2 text-sm text-red-700 dark:bg-red-950"
                >
                  {error}
                </div>
              )}
              <p className="text-muted-foreground text-xs">
                Your text edits are preserved — re-segmentation only re-wraps lines and timing to these settings.
              </p>
              <button
                type="button"
                disabled={busy}
                onClick={() => void apply()}
                className="bg-primary text-primary-foreground inline-flex h-9 w-full items-center justify-center gap-2 rounded-md text-sm disabled:opacity-70"
              >
                {busy && <Loader2 className="size-4 animate-spin" aria-label="Loading" />}
                {busy ? "Re-segmenting..." : "Apply re-segmentation"}
              </button>
            </div>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
