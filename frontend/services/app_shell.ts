// What the application shell asks of the native side: the platform name, a
// liveness check, the window controls.
import type { Platform } from "../platform";

export type PlatformName = "windows" | "macos" | "linux" | string;

export interface AppShellService {
  platformName(): Promise<PlatformName>;
  ping(): Promise<string>;
  installDragRegions(doc?: Document): void;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  close(): Promise<void>;
  /** Calls `handler` after every resize of the window; returns the removal. */
  onResized(handler: () => void): () => void;
}

export function createAppShellService(platform: Platform): AppShellService {
  return {
    platformName: () => platform.invoke<string>("get_platform"),
    ping: () => platform.invoke<string>("ping"),
    installDragRegions: (doc) => platform.installDragRegions(doc),
    minimize: () => platform.window.minimize(),
    toggleMaximize: () => platform.window.toggleMaximize(),
    isMaximized: () => platform.window.isMaximized(),
    close: () => platform.window.close(),
    onResized(handler) {
      const pending = platform.window.onResized(() => handler());
      return () => void pending.then((unlisten) => unlisten());
    },
  };
}
