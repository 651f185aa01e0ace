// "Update v…" in the headers while a newer release is offered.
import { useAppServices, useAppStore } from "../services";

export function UpdateButton() {
  const { updates } = useAppServices();
  const status = useAppStore(updates.store, (s) => s.status);
  const version = useAppStore(updates.store, (s) => s.updateInfo?.version);
  if (status !== "available" && status !== "downloading" && status !== "error") return null;
  const downloading = status === "downloading";
  return (
    <button
      type="button"
      disabled={downloading}
      onClick={() => void updates.install()}
      className="bg-primary text-primary-foreground h-8 rounded-md px-3 text-sm font-medium disabled:opacity-60"
    >
      {downloading ? "Updating..." : `Update v${version ?? ""}`}
    </button>
  );
}
