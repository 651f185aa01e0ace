// The typed call of the program's commands, for services and the editor core.
import type { CommandInvoker, Platform } from "../platform";

export function createCommandInvoker(platform: Platform): CommandInvoker {
  return (command, ...args) => platform.invoke(command, args[0] ?? {}, args[1] ?? {});
}
