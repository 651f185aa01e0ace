// Relinking one missing source file: pick, relink, ask once about a size change.
import { AUDIO_EXTENSIONS, VIDEO_EXTENSIONS } from "../../services/library/media_kind";
import { sizeMismatchQuestion } from "./relink_text";

export interface RelinkDeps {
  pickFile(options: {
    defaultPath?: string;
    filters: { name: string; extensions: string[] }[];
  }): Promise<string | null>;
  relink(mediaId: string, path: string, allowSizeMismatch: boolean): Promise<unknown>;
  ask(
    message: string,
    options: { title: string; kind: "warning"; okLabel: string; cancelLabel: string },
  ): Promise<boolean>;
  ensureArtifacts(mediaId: string): void;
  toast(kind: "success" | "error", title: string, description?: string): void;
}

interface RelinkFailure {
  code?: string;
  message?: string;
  expectedSize?: number;
  actualSize?: number;
}

/** Relinks the asset; answers whether it was relinked. */
export async function relinkAsset(deps: RelinkDeps, asset: { id: string; name: string; sourcePath?: string }) {
  const path = await deps.pickFile({
    defaultPath: asset.sourcePath || undefined,
    filters: [{ name: "Video / Audio", extensions: [...VIDEO_EXTENSIONS, ...AUDIO_EXTENSIONS] }],
  });
  if (!path) return false;
  try {
    try {
      await deps.relink(asset.id, path, false);
    } catch (error) {
      const failure = error as RelinkFailure;
      if (failure?.code !== "size_mismatch") throw error;
      const anyway = await deps.ask(sizeMismatchQuestion(failure.expectedSize, failure.actualSize), {
        title: "Size mismatch",
        kind: "warning",
        okLabel: "Relink anyway",
        cancelLabel: "Cancel",
      });
      if (!anyway) return false;
      await deps.relink(asset.id, path, true);
    }
  } catch (error) {
    const message = (error as RelinkFailure)?.message;
    deps.toast("error", "Failed to relink media", message || "Please try another file");
    return false;
  }
  deps.ensureArtifacts(asset.id);
  deps.toast("success", `Relinked ${asset.name}`);
  return true;
}
