// Where the other areas of the editor mount: the tools and properties panels,
// the area below them and the project's entries in the top bar. Each is a
// placeholder until its area lands.
import type { EditorMode } from "../../editor_core/stores/editor_view";
import { useEditorPage } from "./editor_context";
import { PanelFrame } from "./panel_frame";
import { usePanelReady } from "./panel_readiness";

function Placeholder({ name }: { name: string }) {
  usePanelReady(useEditorPage().readiness, name, true);
  return (
    <p className="text-muted-foreground p-4 text-sm" data-slot-placeholder={name}>
      {name}
    </p>
  );
}

export function ToolsSlot({ mode, onCollapse }: { mode: EditorMode; onCollapse(): void }) {
  if (mode === "dubbing") return <PanelFrame title="Dubbing" onCollapse={onCollapse} />;
  return (
    <PanelFrame title="Captions" onCollapse={onCollapse} collapseTitle="Hide captions panel">
      <Placeholder name="Caption style" />
    </PanelFrame>
  );
}

export function PropertiesSlot({ mode }: { mode: EditorMode }) {
  return (
    <PanelFrame scroll={false}>
      <Placeholder name={mode === "dubbing" ? "Dubbing inspector" : "Caption list"} />
    </PanelFrame>
  );
}

export function BottomSlot({ mode }: { mode: EditorMode }) {
  return (
    <section
      aria-label={mode === "dubbing" ? "Dubbing timeline" : "Timeline"}
      className="bg-card mx-2 mb-2 h-56 shrink-0 rounded-lg border"
    >
      <Placeholder name={mode === "dubbing" ? "Dubbing timeline" : "Timeline"} />
    </section>
  );
}

const ENTRY = "h-8 rounded-md border px-3 text-sm disabled:opacity-60";

/** Format settings, Translate and Export, then the shortcuts dialog's button. */
export function TopBarEntries() {
  return (
    <>
      {["Format settings", "Translate", "Export"].map((name) => (
        <button key={name} type="button" disabled className={ENTRY} data-slot-placeholder={name}>
          {name}
        </button>
      ))}
    </>
  );
}
