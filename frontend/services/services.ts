// Every service of the interface, made from one platform object.
import type { CommandInvoker, Platform } from "../platform";
import { createAccountClient, type AccountClient, type AccountClientOptions } from "./account/account_client";
import { createAppShellService, type AppShellService } from "./app_shell";
import { createCommandInvoker } from "./native_commands";
import { createPreferences, type Preferences } from "./storage/preferences";
import { createUserScope, DesktopStorageService, type UserScope } from "./storage/storage_service";
import { UNSET_SETTINGS, type AppSettings } from "./settings/app_settings";

export interface Services {
  /** The program's commands, typed by name. */
  commands: CommandInvoker;
  appShell: AppShellService;
  storage: DesktopStorageService;
  userScope: UserScope;
  preferences: Preferences;
  /** The addresses of the account service, the backend and the website. */
  settings: AppSettings;
  /** The one client of the hosted account service, made on first use. */
  readonly account: AccountClient;
}

export interface ServicesOptions {
  /** As read from /settings.json at start; addresses that lead nowhere when absent. */
  settings?: AppSettings;
  account?: AccountClientOptions;
}

export function createServices(platform: Platform, options: ServicesOptions = {}): Services {
  const commands = createCommandInvoker(platform);
  const settings = options.settings ?? UNSET_SETTINGS;
  let account: AccountClient | undefined;
  return {
    settings,
    get account() {
      account ??= createAccountClient(settings, options.account);
      return account;
    },
    commands,
    appShell: createAppShellService(platform),
    storage: new DesktopStorageService(commands, (path) => platform.convertFileSrc(path)),
    userScope: createUserScope(commands),
    preferences: createPreferences(commands),
  };
}
