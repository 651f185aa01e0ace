// What the editor core and the media services get of the platform: command
// calls, native events and the asset-protocol address of a local file.
import type { NativePort } from "../editor_core/native_port";
import type { Platform } from "../platform";

export function createEditorPort(platform: Platform): NativePort {
  return {
    invoke: (command, args) => platform.invoke(command, args ?? {}),
    listen: (event, handler) => platform.listen(event, (e) => handler({ payload: e.payload as never })),
  };
}

/**
 * The address under which the webview range-reads a local file. The shell
 * refuses files outside its scope; the audio engine then reads the bytes.
 */
export function createAssetUrl(platform: Platform): (path: string) => string | null {
  return (path) => (path ? platform.convertFileSrc(path) : null);
}
