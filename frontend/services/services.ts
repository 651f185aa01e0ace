// Every service of the interface, made from one platform object.
import type { CommandInvoker, Platform } from "../platform";
import { createAppShellService, type AppShellService } from "./app_shell";
import { createCommandInvoker } from "./native_commands";

export interface Services {
  /** The program's commands, typed by name. */
  commands: CommandInvoker;
  appShell: AppShellService;
}

export function createServices(platform: Platform): Services {
  return {
    commands: createCommandInvoker(platform),
    appShell: createAppShellService(platform),
  };
}
