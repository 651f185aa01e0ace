import { Notifier } from "../notifier";
import type { Command } from "./command";

/** Runs commands and keeps their undo history and redo stack (both unbounded). */
export class CommandManager extends Notifier {
  private history: Command[] = [];
  private redoStack: Command[] = [];

  execute<C extends Command>({ command }: { command: C }): C {
    command.execute();
    this.history.push(command);
    this.redoStack = [];
    this.notify();
    return command;
  }

  undo(): void {
    const command = this.history.pop();
    if (!command) return;
    command.undo();
    this.redoStack.push(command);
    this.notify();
  }

  redo(): void {
    const command = this.redoStack.pop();
    if (!command) return;
    command.redo();
    this.history.push(command);
    this.notify();
  }

  canUndo(): boolean {
    return this.history.length > 0;
  }

  canRedo(): boolean {
    return this.redoStack.length > 0;
  }

  clear(): void {
    this.history = [];
    this.redoStack = [];
    this.notify();
  }
}
