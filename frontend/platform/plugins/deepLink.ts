// Links of the program's own scheme (tessaline:).
import { listen, ShellEvent, type UnlistenFn } from "../event";
import { invokePlugin } from "../plugin";

/** The links the program was started or last handed with, or null. */
export function getCurrent(): Promise<string[] | null> {
  return invokePlugin<string[] | null>("deep-link", "get_current");
}

/** Calls `handler` with the links of every later hand-over. */
export function onOpenUrl(handler: (urls: string[]) => void): Promise<UnlistenFn> {
  return listen<string[]>(ShellEvent.DeepLink, (event) => handler(event.payload));
}
