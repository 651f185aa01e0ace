// A platform for unit tests: commands answered by a handler, events delivered
// by hand, every call recorded.
import type { EventCallback, Platform, UnlistenFn } from "../platform";
import { CommandError } from "../platform";

export type CommandHandler = (command: string, args: Record<string, unknown>) => unknown;

export interface FakePlatform extends Platform {
  calls: { command: string; args: Record<string, unknown> }[];
  emit(event: string, payload: unknown): void;
}

export function fakePlatform(handler: CommandHandler = () => null): FakePlatform {
  const calls: FakePlatform["calls"] = [];
  const listeners = new Map<string, Set<EventCallback<unknown>>>();
  let nextId = 1;

  const invoke = async <T>(command: string, args: Record<string, unknown> = {}): Promise<T> => {
    calls.push({ command, args });
    try {
      return (await handler(command, args)) as T;
    } catch (error) {
      throw error instanceof CommandError ? error : CommandError.fromReply(command, String(error));
    }
  };
  const listen = async <T>(event: string, callback: EventCallback<T>): Promise<UnlistenFn> => {
    const set = listeners.get(event) ?? new Set();
    listeners.set(event, set);
    set.add(callback as EventCallback<unknown>);
    return () => set.delete(callback as EventCallback<unknown>);
  };
  const emit = (event: string, payload: unknown) => {
    for (const callback of [...(listeners.get(event) ?? [])]) callback({ event, id: nextId++, payload });
  };
  const win = (command: string) => () => invoke(`plugin:window|${command}`);

  return {
    calls,
    emit,
    invoke: invoke as Platform["invoke"],
    listen: listen as Platform["listen"],
    once: listen as Platform["once"],
    invokePlugin: ((module: string, command: string, args?: Record<string, unknown>) =>
      invoke(`plugin:${module}|${command}`, args)) as Platform["invokePlugin"],
    convertFileSrc: (path: string) => `asset://localhost/${encodeURIComponent(path)}`,
    window: {
      minimize: win("minimize"),
      toggleMaximize: win("toggle_maximize"),
      isMaximized: win("is_maximized"),
      close: win("close"),
      onResized: (h: (size: unknown) => void) => listen("window://resized", (e) => h(e.payload)),
    } as unknown as Platform["window"],
    installDragRegions: () => undefined,
    dialog: {} as Platform["dialog"],
    fs: {} as Platform["fs"],
    opener: {} as Platform["opener"],
    deepLink: {} as Platform["deepLink"],
    processControl: {} as Platform["processControl"],
    updater: {} as Platform["updater"],
  };
}

/** The preference commands over a map, as the program keeps them (one file for the machine). */
export function answerPreference(prefs: Map<string, string>, command: string, args: Record<string, unknown>): unknown {
  const key = String(args.key);
  if (command === "get_preference") return prefs.get(key) ?? null;
  if (command === "set_preference") prefs.set(key, String(args.value));
  if (command === "remove_preference") prefs.delete(key);
  return null;
}

/** A stored record as the library's listing answers it: its metadata without the picture, and whether it had one. */
export function listedSummary(record: unknown): Record<string, unknown> {
  const r = (record ?? {}) as { metadata?: Record<string, unknown>; tracks?: unknown };
  if (typeof r !== "object" || Array.isArray(r)) return { hasThumbnail: false };
  const { thumbnail, ...metadata } = r.metadata ?? {};
  const entry: Record<string, unknown> = { hasThumbnail: typeof thumbnail === "string" && thumbnail.length > 0 };
  if (r.metadata) entry.metadata = metadata;
  if (typeof metadata.duration !== "number" && r.tracks !== undefined) entry.tracks = r.tracks;
  return entry;
}
