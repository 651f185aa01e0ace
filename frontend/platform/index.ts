export { CommandError, invoke, type InvokeArgs, type InvokeOptions } from "./ipc";
export * from "./commands";
export { listen, once, ShellEvent, type Event, type EventCallback, type UnlistenFn } from "./event";
export { appWindow, getCurrentWindow, installDragRegions, type DragDropPayload, type PhysicalSize } from "./window";
export { convertFileSrc } from "./asset";
export { invokePlugin, pluginCommand } from "./plugin";
export { nativePlatform, type Platform } from "./platform";
