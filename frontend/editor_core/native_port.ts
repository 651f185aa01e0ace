// What the editor core needs of the platform object: command calls, typed by
// the program's command contract, and native events. The services layer hands
// the real one in; tests pass fakes.
import type { CommandCallArgs, CommandInvoker, CommandName, CommandResult } from "../platform/commands";

export interface NativeEvent<T> {
  payload: T;
}

export interface NativePort {
  /** A typed command call; its options hand back a raw reply for the next one to be read into. */
  invoke: CommandInvoker;
  /**
   * The same call given a raw answer the caller is done with: a body of the
   * same length is read into it instead of a fresh buffer. Ports without it
   * (test fakes) are called through `invoke`.
   */
  invokeReusing?<C extends CommandName>(
    spent: ArrayBuffer,
    command: C,
    ...args: CommandCallArgs<C>
  ): Promise<CommandResult<C>>;
  listen<T>(event: string, handler: (event: NativeEvent<T>) => void): Promise<() => void>;
}
