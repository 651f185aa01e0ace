// The platform as one object: services take it as a value, so tests can pass
// a fake one and nothing reaches the shell through module globals.
import { convertFileSrc } from "./asset";
import { listen, once } from "./event";
import { invoke } from "./ipc";
import { invokePlugin } from "./plugin";
import * as plugins from "./plugins";
import { appWindow, installDragRegions } from "./window";

export interface Platform {
  invoke: typeof invoke;
  listen: typeof listen;
  once: typeof once;
  invokePlugin: typeof invokePlugin;
  convertFileSrc: typeof convertFileSrc;
  window: typeof appWindow;
  installDragRegions: typeof installDragRegions;
  dialog: typeof plugins.dialog;
  fs: typeof plugins.fs;
  opener: typeof plugins.opener;
  deepLink: typeof plugins.deepLink;
  processControl: typeof plugins.processControl;
  updater: typeof plugins.updater;
}

/** The platform of the running program. */
export function nativePlatform(): Platform {
  return {
    invoke,
    listen,
    once,
    invokePlugin,
    convertFileSrc,
    window: appWindow,
    installDragRegions,
    ...plugins,
  };
}
