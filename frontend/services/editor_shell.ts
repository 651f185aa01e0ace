// What the editor screens ask of the window and the shell's dialogs: the close
// request, native questions, file pickers, text files, fullscreen and resizes.
import type { Platform } from "../platform";

export interface CloseRequest {
  /** Keeps the window open. */
  preventDefault(): void;
}

export interface AskOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface EditorShellService {
  /** Calls `handler` on every close request of the window; returns the removal. */
  onCloseRequested(handler: (event: CloseRequest) => void | Promise<void>): Promise<() => void>;
  /** Closes the window without asking the close handlers again. */
  closeWindow(): Promise<void>;
  /** A native question; true for the first button. */
  ask(message: string, options?: AskOptions): Promise<boolean>;
  /** One picked file, or null. */
  pickFile(options: { defaultPath?: string; filters?: FileFilter[] }): Promise<string | null>;
  /** The chosen path to save to, or null. */
  pickSavePath(options: { defaultPath?: string; filters?: FileFilter[] }): Promise<string | null>;
  writeTextFile(path: string, contents: string): Promise<void>;
  isFullscreen(): Promise<boolean>;
  setFullscreen(fullscreen: boolean): Promise<void>;
  /** Calls `handler` after every resize of the window; returns the removal. */
  onResized(handler: () => void): () => void;
}

export function createEditorShellService(platform: Platform): EditorShellService {
  const { window: win, dialog } = platform;
  return {
    onCloseRequested: (handler) => win.onCloseRequested(handler),
    closeWindow: () => platform.invokePlugin("window", "close", { confirmed: true }),
    ask: (message, options = {}) => dialog.ask(message, options),
    async pickFile({ defaultPath, filters }) {
      const picked = await dialog.open({ defaultPath, filters, multiple: false, directory: false });
      return Array.isArray(picked) ? (picked[0] ?? null) : picked;
    },
    pickSavePath: ({ defaultPath, filters }) => dialog.save({ defaultPath, filters }),
    writeTextFile: (path, contents) => platform.fs.writeTextFile(path, contents),
    isFullscreen: () => win.isFullscreen(),
    setFullscreen: (fullscreen) => win.setFullscreen(fullscreen),
    onResized(handler) {
      const pending = win.onResized(() => handler());
      return () => void pending.then((unlisten) => unlisten());
    },
  };
}
