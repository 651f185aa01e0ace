// The shortcuts dialog: every action with a key, by category; a click on a
// key records a new one for that action.
import { Keyboard } from "lucide-react";
import { Fragment, useEffect, useState } from "react";
import { toast } from "sonner";
import { useStore } from "zustand";
import { buttonClass, DialogFrame } from "../../shell/library/dialog_frame";
import { isMacLike, usePlatformName } from "../../shell/platform_info";
import { keyCaps } from "./key_strings";
import { useKeybindingStore } from "./use_editor_actions";
import { recordShortcut, shortcutRows, type ShortcutRow } from "./shortcut_list";

function groupByCategory(rows: ShortcutRow[]): [string, ShortcutRow[]][] {
  const groups = new Map<string, ShortcutRow[]>();
  for (const row of rows) groups.set(row.category, [...(groups.get(row.category) ?? []), row]);
  return [...groups];
}

export function ShortcutsDialog(props: { open: boolean; onOpenChange(open: boolean): void }) {
  const store = useKeybindingStore();
  const keybindings = useStore(store, (s) => s.keybindings);
  const mac = isMacLike(usePlatformName().platform);
  const [recording, setRecording] = useState<string | null>(null);

  useEffect(() => {
    store.getState().setIsRecording(recording !== null);
    if (recording === null) return;
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      const key = store.getState().getKeybindingString(event);
      if (key === null) return;
      const refused = recordShortcut(store.getState(), recording, key);
      if (refused) toast.error(refused.error);
      setRecording(null);
    };
    const onClick = () => setRecording(null);
    // Window capture runs before the dialog's own Escape handling on the document.
    window.addEventListener("keydown", onKey, true);
    // The click that started recording is still being dispatched.
    const timer = setTimeout(() => document.addEventListener("click", onClick, true), 0);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      clearTimeout(timer);
      document.removeEventListener("click", onClick, true);
      store.getState().setIsRecording(false);
    };
  }, [recording, store]);

  useEffect(() => {
    if (!props.open) setRecording(null);
  }, [props.open]);

  return (
    <DialogFrame
      open={props.open}
      onOpenChange={props.onOpenChange}
      title="Keyboard shortcuts"
      description="View and customize keyboard shortcuts."
      hideDescription
      footer={
        <button type="button" className={buttonClass.destructive} onClick={() => store.getState().resetToDefaults()}>
          Reset to default
        </button>
      }
    >
      <div className="flex max-h-[60vh] flex-col gap-4 overflow-y-auto">
        {groupByCategory(shortcutRows(keybindings)).map(([category, rows]) => (
          <section key={category} className="flex flex-col gap-1.5">
            <h3 className="text-muted-foreground text-xs font-semibold tracking-wide">{category.toUpperCase()}</h3>
            {rows.map((row) => (
              <div key={row.action} className="flex items-center justify-between gap-4 text-sm">
                <span>{row.description}</span>
                <span className="flex items-center gap-1.5">
                  {row.keys.map((key, i) => (
                    <Fragment key={key}>
                      {i > 0 && <span className="text-muted-foreground text-xs">or</span>}
                      <button
                        type="button"
                        className="border-input hover:bg-accent inline-flex h-7 items-center gap-1 rounded-md border px-1.5"
                        title={recording === row.action ? "Press any key combination..." : "Click to edit shortcut"}
                        onClick={() => setRecording(row.action)}
                      >
                        {keyCaps(key, mac).map((cap, j) => (
                          <kbd key={j} className="bg-muted rounded px-1.5 font-mono text-xs">
                            {cap}
                          </kbd>
                        ))}
                      </button>
                    </Fragment>
                  ))}
                </span>
              </div>
            ))}
          </section>
        ))}
      </div>
    </DialogFrame>
  );
}

/** The top bar's "Keyboard shortcuts" button with its dialog. */
export function ShortcutsButton() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        title="Keyboard shortcuts"
        aria-label="Keyboard shortcuts"
        onClick={() => setOpen(true)}
        className="hover:bg-accent inline-flex size-9 items-center justify-center rounded-md"
      >
        <Keyboard className="size-4" />
      </button>
      <ShortcutsDialog open={open} onOpenChange={setOpen} />
    </>
  );
}
