// The top bar's switch between subtitle editing and dubbing mode.
import { Captions, Mic } from "lucide-react";
import { editorModeStore, useEditorMode } from "../../state";

const MODES = [
  { mode: "subtitle", label: "Subtitles", Icon: Captions },
  { mode: "dubbing", label: "Dubbing", Icon: Mic },
] as const;

export function ModeSwitch() {
  const current = useEditorMode((s) => s.mode);
  return (
    <div className="flex overflow-hidden rounded-md border text-xs" role="group" aria-label="Editor mode">
      {MODES.map(({ mode, label, Icon }) => (
        <button
          key={mode}
          type="button"
          aria-pressed={current === mode}
          onClick={() => editorModeStore.getState().setMode(mode)}
          className={`inline-flex items-center gap-1 px-2 py-1 ${current === mode ? "bg-primary text-primary-foreground" : "hover:bg-accent"}`}
        >
          <Icon className="size-3.5" aria-hidden />
          {label}
        </button>
      ))}
    </div>
  );
}
