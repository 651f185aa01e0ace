// Events from the native side. The shell calls the hidden hook below for
// every event; listeners are kept here, per event name.

export interface Event<T> {
  event: string;
  id: number;
  payload: T;
}
export type EventCallback<T> = (event: Event<T>) => void;
export type UnlistenFn = () => void;

const HOOK = "__TESSALINE_IPC__";
const listeners = new Map<string, Map<number, EventCallback<unknown>>>();
let nextId = 1;

/** Delivers one native event to its listeners; the shell's entry point. */
export function deliverEvent(event: string, payload: unknown): void {
  const forEvent = listeners.get(event);
  if (!forEvent) return;
  for (const [id, callback] of [...forEvent]) {
    try {
      callback({ event, id, payload });
    } catch (error) {
      console.error(`[event] listener of ${event} failed`, error);
    }
  }
}

function installHook(): void {
  const scope = globalThis as Record<string, unknown>;
  if (scope[HOOK] !== undefined) return;
  Object.defineProperty(globalThis, HOOK, {
    value: Object.freeze({ event: deliverEvent }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
}
installHook();

/** Calls `handler` for every event named `event` until the returned function is called. */
export async function listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const id = nextId++;
  let forEvent = listeners.get(event);
  if (!forEvent) {
    forEvent = new Map();
    listeners.set(event, forEvent);
  }
  forEvent.set(id, handler as EventCallback<unknown>);
  return () => {
    const current = listeners.get(event);
    current?.delete(id);
    if (current && current.size === 0) listeners.delete(event);
  };
}

/** Like listen, for the next event only. */
export async function once<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  let fired = false;
  // Events arrive from the event loop, never while `listen` runs.
  const unlisten: UnlistenFn = await listen<T>(event, (e) => {
    if (fired) return;
    fired = true;
    unlisten();
    handler(e);
  });
  return unlisten;
}

/** Names of the shell's own events. */
export const ShellEvent = {
  DeepLink: "deep-link://new-url",
  CloseRequested: "window://close-requested",
  Resized: "window://resized",
  DragEnter: "window://drag-enter",
  DragOver: "window://drag-over",
  DragDrop: "window://drag-drop",
  DragLeave: "window://drag-leave",
} as const;
