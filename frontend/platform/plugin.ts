import { invoke, type InvokeArgs } from "./ipc";

/** The full name of a shell plugin command: "plugin:<module>|<command>". */
export function pluginCommand(module: string, command: string): string {
  return `plugin:${module}|${command}`;
}

/** Invokes a shell plugin command. */
export function invokePlugin<T = unknown>(module: string, command: string, args: InvokeArgs = {}): Promise<T> {
  return invoke<T>(pluginCommand(module, command), args);
}
