// The sources of the open project that cannot be read, each with "Relink".
import { useState, useSyncExternalStore } from "react";
import { toast } from "sonner";
import { useEditorPage } from "./editor_context";
import { relinkAsset } from "./relink_flow";
import { missingSourcesHeader } from "./relink_text";

export function RelinkBanner() {
  const { app, services, core, artifacts, projectId } = useEditorPage();
  const missing = useSyncExternalStore(
    (l) => app.media.subscribe(l),
    () => app.media.getAssets(),
  ).filter((a) => a.sourceStatus === "unresolved");
  const [busy, setBusy] = useState<string | null>(null);
  if (missing.length === 0) return null;

  const relink = async (asset: (typeof missing)[number]) => {
    setBusy(asset.id);
    try {
      await relinkAsset(
        {
          pickFile: (options) => services.editorShell.pickFile(options),
          relink: (mediaId, path, allow) => app.media.relinkMediaAsset(projectId, mediaId, path, allow),
          ask: (message, options) => services.editorShell.ask(message, options),
          ensureArtifacts: (mediaId) => {
            const relinked = app.media.getAssets().find((a) => a.id === mediaId);
            const bucketMs = core.project.getActiveOrNull()?.settings.waveformBucketMs;
            if (relinked) artifacts.ensureSubtitleMediaArtifacts({ projectId, mediaAsset: relinked, bucketMs });
          },
          toast: (kind, title, description) => void toast[kind](title, { description }),
        },
        asset,
      );
    } finally {
      setBusy(null);
    }
  };

  return (
    <div role="alert" className="border-destructive/40 bg-destructive/10 mx-2 mt-2 rounded-lg border p-3 text-sm">
      <p className="font-medium">{missingSourcesHeader(missing.length)}</p>
      <ul className="mt-2 flex flex-col gap-1">
        {missing.map((asset) => (
          <li key={asset.id} className="flex items-center gap-3">
            <span className="font-medium">{asset.name}</span>
            <span className="text-muted-foreground truncate">{asset.sourcePath}</span>
            <button
              type="button"
              disabled={busy === asset.id}
              onClick={() => void relink(asset)}
              className="ml-auto h-7 rounded-md border px-2 disabled:opacity-60"
            >
              {busy === asset.id ? "Relinking..." : "Relink"}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
