// Window operations of the current window, and the drag strips.
import { listen, ShellEvent, type UnlistenFn } from "./event";
import { invokePlugin } from "./plugin";

export interface PhysicalSize {
  width: number;
  height: number;
}
export interface CloseRequestedEvent {
  preventDefault(): void;
  isPreventDefault(): boolean;
}
export interface DragDropPayload {
  type: "enter" | "over" | "drop" | "leave";
  paths: string[];
  position: { x: number; y: number };
}

const closeHandlers = new Set<(event: CloseRequestedEvent) => void | Promise<void>>();
let closeHookInstalled = false;

function win<T = void>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invokePlugin<T>("window", command, args);
}

async function installCloseHook(): Promise<void> {
  if (closeHookInstalled) return;
  closeHookInstalled = true;
  // The shell holds every close until the interface agrees.
  await listen(ShellEvent.CloseRequested, async () => {
    let prevented = false;
    const event: CloseRequestedEvent = {
      preventDefault: () => {
        prevented = true;
      },
      isPreventDefault: () => prevented,
    };
    for (const handler of [...closeHandlers]) await handler(event);
    if (!prevented) await win("close", { confirmed: true });
  });
}
void installCloseHook();

export const appWindow = {
  label: "main",
  minimize: () => win("minimize"),
  toggleMaximize: () => win("toggle_maximize"),
  isMaximized: () => win<boolean>("is_maximized"),
  isMinimized: () => win<boolean>("is_minimized"),
  isFullscreen: () => win<boolean>("is_fullscreen"),
  setFullscreen: (fullscreen: boolean) => win("set_fullscreen", { value: fullscreen }),
  startDragging: () => win("start_dragging"),
  innerSize: () => win<PhysicalSize>("inner_size"),
  title: () => win<string>("title"),
  /** Asks to close: close-requested handlers run first and may prevent it. */
  close: () => win("close"),
  onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn> {
    closeHandlers.add(handler);
    return Promise.resolve(() => {
      closeHandlers.delete(handler);
    });
  },
  onResized(handler: (size: PhysicalSize) => void): Promise<UnlistenFn> {
    return listen<PhysicalSize>(ShellEvent.Resized, (e) => handler(e.payload));
  },
  async onDragDropEvent(handler: (payload: DragDropPayload) => void): Promise<UnlistenFn> {
    const kinds: [string, DragDropPayload["type"]][] = [
      [ShellEvent.DragEnter, "enter"],
      [ShellEvent.DragOver, "over"],
      [ShellEvent.DragDrop, "drop"],
      [ShellEvent.DragLeave, "leave"],
    ];
    const unlistens = await Promise.all(
      kinds.map(([name, type]) =>
        listen<Omit<DragDropPayload, "type">>(name, (e) =>
          handler({ type, paths: e.payload.paths ?? [], position: e.payload.position ?? { x: 0, y: 0 } }),
        ),
      ),
    );
    return () => unlistens.forEach((u) => u());
  },
};

export function getCurrentWindow(): typeof appWindow {
  return appWindow;
}

/** Elements marked data-drag-region move the window; a double click toggles maximise. */
export function installDragRegions(doc: Document = document): void {
  doc.addEventListener("mousedown", (e) => {
    if (e.button !== 0) return;
    const target = e.target as Element | null;
    if (!target?.closest?.("[data-drag-region]")) return;
    e.preventDefault();
    if (e.detail === 2) void win("internal_toggle_maximize");
    else void win("start_dragging");
  });
}
