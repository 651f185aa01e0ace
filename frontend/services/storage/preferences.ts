// Preferences through the native commands, under keys "tessaline:<name>".
import type { CommandInvoker } from "../../platform/commands";

export const preferenceKey = (key: string) => `tessaline:${key}`;

export interface Preferences {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  remove(key: string): Promise<void>;
}

export function createPreferences(commands: CommandInvoker): Preferences {
  return {
    get: (key) => commands("get_preference", { key: preferenceKey(key) }),
    set: async (key, value) => {
      await commands("set_preference", { key: preferenceKey(key), value });
    },
    remove: async (key) => {
      await commands("remove_preference", { key: preferenceKey(key) });
    },
  };
}
