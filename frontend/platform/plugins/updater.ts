// Self-update: a signed, newer release from the compiled-in feed.
import { listen } from "../event";
import { invokePlugin } from "../plugin";

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data: Record<string, never> };

interface DownloadMessage {
  channel: number;
  event: DownloadEvent["event"];
  data: DownloadEvent["data"];
}

interface ReleaseMetadata {
  rid: number;
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
  rawJson: Record<string, unknown>;
}

/** The shell's download events; each download listens for its own channel. */
export const DOWNLOAD_EVENT = "updater://download";
let nextChannel = 1;

export class Update {
  readonly rid: number;
  readonly version: string;
  readonly currentVersion: string;
  readonly date: string | null;
  readonly body: string | null;
  readonly rawJson: Record<string, unknown>;

  constructor(meta: ReleaseMetadata) {
    this.rid = meta.rid;
    this.version = meta.version;
    this.currentVersion = meta.currentVersion;
    this.date = meta.date;
    this.body = meta.body;
    this.rawJson = meta.rawJson;
  }

  /**
   * Downloads the release, checks its signature and installs it; progress
   * arrives through `onEvent`. Rejects when any step fails (nothing is
   * installed then).
   */
  async downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    const channel = nextChannel++;
    const unlisten = await listen<DownloadMessage>(DOWNLOAD_EVENT, ({ payload }) => {
      if (payload.channel !== channel) return;
      onEvent?.({ event: payload.event, data: payload.data } as DownloadEvent);
    });
    try {
      await invokePlugin("updater", "download_and_install", { onEvent: channel, rid: this.rid });
    } finally {
      unlisten();
    }
  }
}

/** A release newer than the running program, or null. */
export async function check(): Promise<Update | null> {
  const meta = await invokePlugin<ReleaseMetadata | null>("updater", "check");
  return meta ? new Update(meta) : null;
}
