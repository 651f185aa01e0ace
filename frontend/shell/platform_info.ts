// Which desktop the page runs on: the native answer once it arrives, the
// user agent until then (and when the query fails).
import { useEffect, useState } from "react";
import { useServices } from "../services";

export type DesktopPlatform = "windows" | "macos" | "linux" | "ios" | null;

export function platformFromUserAgent(userAgent: string): DesktopPlatform {
  if (/Windows/i.test(userAgent)) return "windows";
  if (/Mac OS X|Macintosh/i.test(userAgent)) return "macos";
  if (/Linux/i.test(userAgent)) return "linux";
  return null;
}

export function isMacLike(platform: DesktopPlatform): boolean {
  return platform === "macos" || platform === "ios";
}

export function modifierLabel(platform: DesktopPlatform): string {
  return isMacLike(platform) ? "⌘" : "Ctrl";
}

export function optionLabel(platform: DesktopPlatform): string {
  return isMacLike(platform) ? "⌥" : "Alt";
}

/** The platform, and whether the native query has answered (or failed). */
export function usePlatformName(): { platform: DesktopPlatform; settled: boolean } {
  const { appShell } = useServices();
  const [state, setState] = useState<{ platform: DesktopPlatform; settled: boolean }>(() => ({
    platform: platformFromUserAgent(navigator.userAgent),
    settled: false,
  }));
  useEffect(() => {
    let live = true;
    appShell
      .platformName()
      .then(
        (name) => name as DesktopPlatform,
        () => platformFromUserAgent(navigator.userAgent),
      )
      .then((platform) => {
        if (live) setState({ platform, settled: true });
      });
    return () => {
      live = false;
    };
  }, [appShell]);
  return state;
}
