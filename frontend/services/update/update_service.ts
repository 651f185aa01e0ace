// The self-update: one check at start, and the install behind the update button.
import { createStore } from "zustand/vanilla";
import { messageOf } from "../../editor_core/error_text";

export type UpdateStatus = "idle" | "checking" | "available" | "downloading" | "error";

export interface UpdateInfo {
  version: string;
  body: string | null;
  date: string | null;
}

export interface UpdateState {
  status: UpdateStatus;
  updateInfo: UpdateInfo | null;
  downloadProgress: number;
  error: string | null;
  setStatus(status: UpdateStatus): void;
  setUpdateInfo(info: UpdateInfo | null): void;
  setDownloadProgress(percent: number): void;
  setError(error: string): void;
  reset(): void;
}

const initial = { status: "idle" as UpdateStatus, updateInfo: null, downloadProgress: 0, error: null };

export function createUpdateStore() {
  return createStore<UpdateState>()((set) => ({
    ...initial,
    setStatus: (status) => set({ status }),
    setUpdateInfo: (updateInfo) => set({ updateInfo }),
    setDownloadProgress: (downloadProgress) => set({ downloadProgress }),
    setError: (error) => set({ error, status: "error" }),
    reset: () => set(initial),
  }));
}

export type UpdateStore = ReturnType<typeof createUpdateStore>;

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data: unknown };

export interface Release {
  version: string;
  body: string | null;
  date: string | null;
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

export interface UpdateServiceDeps {
  store: UpdateStore;
  check(): Promise<Release | null>;
  relaunch(): Promise<void>;
  toast(kind: "success" | "error", title: string): void;
}

export class UpdateService {
  private release: Release | null = null;
  private checked: Promise<void> | null = null;
  private installing = false;

  constructor(private readonly deps: UpdateServiceDeps) {}

  get store(): UpdateStore {
    return this.deps.store;
  }

  /** Once per process. */
  checkAtStart(): Promise<void> {
    this.checked ??= this.runCheck();
    return this.checked;
  }

  private async runCheck(): Promise<void> {
    const state = () => this.deps.store.getState();
    try {
      state().setStatus("checking");
      let release: Release | null = null;
      try {
        release = await this.deps.check();
      } catch (error) {
        console.error("Failed to check for update:", messageOf(error));
      }
      if (release) {
        this.release = release;
        state().setUpdateInfo({ version: release.version, body: release.body ?? null, date: release.date ?? null });
        state().setStatus("available");
      } else {
        state().setStatus("idle");
      }
    } catch (error) {
      console.error("Update check failed:", messageOf(error));
      state().setStatus("idle");
    }
  }

  async install(): Promise<void> {
    if (this.installing) return;
    this.installing = true;
    const state = () => this.deps.store.getState();
    state().setStatus("downloading");
    try {
      if (!this.release) throw new Error("No update available to install");
      let total = 0;
      let received = 0;
      await this.release.downloadAndInstall((event) => {
        if (event.event === "Started") {
          total = event.data.contentLength ?? 0;
        } else if (event.event === "Progress") {
          received += event.data.chunkLength;
          if (total > 0) state().setDownloadProgress(Math.round((received / total) * 100));
        }
      });
      this.deps.toast("success", "Update installed. Restarting...");
      await this.deps.relaunch();
    } catch (error) {
      console.error("Update failed:", messageOf(error));
      state().setError(messageOf(error) || "Update failed");
      this.deps.toast("error", "Update failed. Please try again later.");
    } finally {
      this.installing = false;
    }
  }
}
