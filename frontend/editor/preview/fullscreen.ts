// The preview's two fullscreens: the panel over the whole window (in-app) and
// the window's own; leaving one leaves both.
import { useSyncExternalStore } from "react";
import { Notifier } from "../../editor_core/notifier";

export interface FullscreenWindow {
  isFullscreen(): Promise<boolean>;
  setFullscreen(on: boolean): Promise<void>;
}

export class PreviewFullscreen extends Notifier {
  inApp = false;
  system = false;
  private leaving = false;

  constructor(private readonly window: FullscreenWindow) {
    super();
  }

  isOn(): boolean {
    return this.inApp || this.system;
  }

  async toggle(): Promise<void> {
    if (this.isOn()) return this.leave();
    this.inApp = true;
    this.notify();
    try {
      await this.window.setFullscreen(true);
      this.system = true;
    } catch {
      // The in-app view stays without the window's fullscreen.
    }
    this.notify();
  }

  async leave(): Promise<void> {
    this.leaving = true;
    this.inApp = false;
    this.notify();
    try {
      await this.window.setFullscreen(false);
    } catch {
      // Already left, or the window refused: the view is left either way.
    } finally {
      this.system = false;
      this.leaving = false;
      this.notify();
    }
  }

  /** After a window resize: a window no longer fullscreen takes the in-app view with it. */
  async windowResized(): Promise<void> {
    let system: boolean;
    try {
      system = await this.window.isFullscreen();
    } catch {
      return;
    }
    this.system = system;
    if (!system && !this.leaving) this.inApp = false;
    this.notify();
  }
}

/** Whether the preview covers the window (re-renders when that changes). */
export function useInAppFullscreen(fullscreen: PreviewFullscreen): boolean {
  return useSyncExternalStore(
    (l) => fullscreen.subscribe(l),
    () => fullscreen.inApp,
  );
}
