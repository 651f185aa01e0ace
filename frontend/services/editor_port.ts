// What the editor core and the media services get of the platform: command
// calls and native events.
import type { MediaGateway } from "../editor_core/commands/command";
import type { NativePort } from "../editor_core/native_port";
import type { MediaManager } from "./media/media_manager";
import type { Platform } from "../platform";
import { createCommandInvoker } from "./native_commands";

export function createEditorPort(platform: Platform): NativePort {
  return {
    invoke: createCommandInvoker(platform),
    listen: (event, handler) => platform.listen(event, (e) => handler({ payload: e.payload as never })),
  };
}

/** The editor core's view of the shell's media manager. */
export function createMediaGateway(manager: MediaManager): MediaGateway {
  return {
    getAssets: () => manager.getAssets(),
    getAsset: (id) => manager.getAssets().find((a) => a.id === id),
    updateAsset: (id, patch) => manager.updateAssetWaveform(id, patch),
    clear: () => manager.clearAllAssets(),
  };
}
