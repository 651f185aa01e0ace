// Three resizable panels side by side (tools, preview, properties) and the
// timeline below them; the sizes are kept in the "panel-sizes" store.
import { PanelLeftOpen } from "lucide-react";
import { useState } from "react";
import { Group, Panel, Separator, usePanelRef, type Layout } from "react-resizable-panels";
import type { EditorMode } from "../../editor_core/stores/editor_view";
import { useServices } from "../../services";
import { DubbingStateProvider } from "../dubbing/state";
import { useInAppFullscreen } from "../preview/fullscreen";
import { PreviewPanel } from "../preview/preview_panel";
import { useEditorPage } from "./editor_context";
import { panelSizesStore, PREVIEW_MIN_SIZE } from "./panel_sizes";
import { BottomSlot, PropertiesSlot, ToolsSlot } from "./slots";

const COLLAPSED = 2;

function Handle() {
  return (
    <Separator className="hover:bg-primary/30 data-[separator=active]:bg-primary/50 w-1 rounded-full transition-colors" />
  );
}

export function EditorLayout({ mode }: { mode: EditorMode }) {
  const store = panelSizesStore(useServices().preferences);
  // Read once: the layout owns the sizes from here and writes them back.
  const [initial] = useState(() => store.getState().panels);
  const tools = usePanelRef();
  const [collapsed, setCollapsed] = useState(false);
  // A contained panel would hold the in-app fullscreen preview inside it.
  const inApp = useInAppFullscreen(useEditorPage().fullscreen);

  // While a handle moves only the collapsed look follows; the sizes are written
  // once it is released (a write per pointer move cost frames).
  const onLayoutChange = (layout: Layout) => setCollapsed((layout.tools ?? COLLAPSED + 1) <= COLLAPSED + 0.01);
  const onLayoutChanged = (layout: Layout) => {
    const sizes = { tools: layout.tools, preview: layout.preview, properties: layout.properties };
    if ([sizes.tools, sizes.preview, sizes.properties].every((v) => typeof v === "number"))
      store.getState().setPanels(sizes);
  };

  // The provider stays mounted so the layout is not rebuilt on a mode change; its state exists in dubbing mode only.
  return (
    <DubbingStateProvider active={mode === "dubbing"}>
      <Group
        orientation="horizontal"
        onLayoutChange={onLayoutChange}
        onLayoutChanged={onLayoutChanged}
        // Each panel is sized by the group alone, so it bounds layout and paint: the
        // preview's per-frame changes (time, scrub bar) do not lay out its neighbours.
        className={`min-h-0 flex-1 gap-[0.19rem] px-2 py-2 ${inApp ? "" : "*:data-panel:[contain:strict]"}`}
        data-editor-layout=""
      >
        <Panel
          id="tools"
          panelRef={tools}
          defaultSize={`${initial.tools}%`}
          minSize="15%"
          maxSize="40%"
          collapsible
          collapsedSize={`${COLLAPSED}%`}
        >
          {collapsed ? (
            <button
              type="button"
              title="Show panel"
              aria-label="Show panel"
              onClick={() => tools.current?.expand()}
              className="hover:bg-accent flex h-full w-full items-start justify-center rounded-lg border pt-2"
            >
              <PanelLeftOpen className="size-4" />
            </button>
          ) : (
            <ToolsSlot mode={mode} onCollapse={() => tools.current?.collapse()} />
          )}
        </Panel>
        <Handle />
        <Panel id="preview" defaultSize={`${initial.preview}%`} minSize={`${PREVIEW_MIN_SIZE}%`}>
          <PreviewPanel />
        </Panel>
        <Handle />
        <Panel id="properties" defaultSize={`${initial.properties}%`} minSize="15%" maxSize="40%">
          <PropertiesSlot mode={mode} />
        </Panel>
      </Group>
      <BottomSlot mode={mode} />
    </DubbingStateProvider>
  );
}
