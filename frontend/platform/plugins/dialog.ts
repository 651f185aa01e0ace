// Native dialogs: file pickers and message boxes. Paths the user picks become
// readable and writable for the interface (file-system and asset scopes).
import { invokePlugin } from "../plugin";

export interface DialogFilter {
  name: string;
  /** Extensions without the dot, e.g. ["srt"]. */
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  /** A file name, or an absolute path to start in. */
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type MessageKind = "info" | "warning" | "error";

export interface MessageDialogOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
}

export interface ConfirmDialogOptions extends MessageDialogOptions {
  cancelLabel?: string;
}

function frozen<T extends object>(options: T): Readonly<T> {
  return Object.freeze({ ...options });
}

/** The picked path, the picked paths (multiple), or null when cancelled. */
export function open(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function open(options?: OpenDialogOptions): Promise<string | string[] | null>;
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invokePlugin("dialog", "open", { options: frozen(options) });
}

/** The chosen path (with the chosen filter's extension), or null when cancelled. */
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invokePlugin("dialog", "save", { options: frozen(options) });
}

function messageArgs(message: string, options?: string | ConfirmDialogOptions) {
  const o: ConfirmDialogOptions = typeof options === "string" ? { title: options } : (options ?? {});
  return {
    message,
    title: o.title,
    kind: o.kind,
    okButtonLabel: o.okLabel,
    cancelButtonLabel: o.cancelLabel,
  };
}

/** Shows a message with one button. A plain text as second argument is the title. */
export async function message(text: string, options?: string | MessageDialogOptions): Promise<void> {
  await invokePlugin("dialog", "message", messageArgs(text, options));
}

/** Yes/No question; true for yes. */
export function ask(text: string, options?: string | ConfirmDialogOptions): Promise<boolean> {
  return invokePlugin<boolean>("dialog", "ask", messageArgs(text, options));
}

/** Ok/Cancel question; true for ok. */
export function confirm(text: string, options?: string | ConfirmDialogOptions): Promise<boolean> {
  return invokePlugin<boolean>("dialog", "confirm", messageArgs(text, options));
}
