// One dialog frame for the library's dialogs: title, description, body, footer.
import { Dialog } from "radix-ui";
import type { ReactNode } from "react";

export function DialogFrame(props: {
  open: boolean;
  onOpenChange(open: boolean): void;
  title: string;
  description: string;
  hideDescription?: boolean;
  children?: ReactNode;
  footer: ReactNode;
}) {
  return (
    <Dialog.Root open={props.open} onOpenChange={props.onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/50" />
        <Dialog.Content className="bg-card text-card-foreground border-border fixed top-1/2 left-1/2 z-50 flex w-[min(32rem,90vw)] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 rounded-xl border p-6 shadow-lg">
          <Dialog.Title className="text-lg font-semibold">{props.title}</Dialog.Title>
          <Dialog.Description className={props.hideDescription ? "sr-only" : "text-muted-foreground text-sm"}>
            {props.description}
          </Dialog.Description>
          {props.children}
          <div className="flex justify-end gap-2">{props.footer}</div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export const buttonClass = {
  primary: "bg-primary text-primary-foreground h-9 rounded-md px-4 text-sm font-medium disabled:opacity-50",
  outline: "border-input hover:bg-accent h-9 rounded-md border px-4 text-sm font-medium",
  destructive: "bg-destructive h-9 rounded-md px-4 text-sm font-medium text-white disabled:opacity-50",
  ghost: "hover:bg-accent inline-flex h-9 items-center gap-1.5 rounded-md px-3 text-sm",
};

export const inputClass =
  "border-input bg-background h-9 w-full rounded-md border px-3 text-sm outline-none focus-visible:ring-2 focus-visible:ring-primary";

/** "Cancel" and the dialog's own action. */
export function DialogButtons(props: {
  onCancel(): void;
  cancelLabel?: string;
  label: string;
  onConfirm(): void;
  variant?: "primary" | "destructive";
  disabled?: boolean;
}) {
  return (
    <>
      <button type="button" className={buttonClass.outline} onClick={props.onCancel}>
        {props.cancelLabel ?? "Cancel"}
      </button>
      <button
        type="button"
        className={buttonClass[props.variant ?? "primary"]}
        disabled={props.disabled}
        onClick={props.onConfirm}
      >
        {props.label}
      </button>
    </>
  );
}
