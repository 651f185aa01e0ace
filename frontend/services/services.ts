// Every service of the interface, made from one platform object.
import type { CommandInvoker, Platform } from "../platform";
import { createAppShellService, type AppShellService } from "./app_shell";
import { createCommandInvoker } from "./native_commands";
import { createPreferences, type Preferences } from "./storage/preferences";
import { createUserScope, DesktopStorageService, type UserScope } from "./storage/storage_service";

export interface Services {
  /** The program's commands, typed by name. */
  commands: CommandInvoker;
  appShell: AppShellService;
  storage: DesktopStorageService;
  userScope: UserScope;
  preferences: Preferences;
}

export function createServices(platform: Platform): Services {
  const commands = createCommandInvoker(platform);
  return {
    commands,
    appShell: createAppShellService(platform),
    storage: new DesktopStorageService(commands, (path) => platform.convertFileSrc(path)),
    userScope: createUserScope(commands),
    preferences: createPreferences(commands),
  };
}
