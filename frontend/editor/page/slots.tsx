// Where the other areas of the editor mount: the tools and properties panels,
// the area below them and the project's entries in the top bar. An area not
// built yet shows a placeholder.
import type { ReactNode } from "react";
import type { EditorMode } from "../../editor_core/stores/editor_view";
import { TimelinePanel } from "../timeline";
import { CaptionList } from "../captions";
import { DubMixItem } from "../dubbing/mix_export";
import { ExportMenu } from "../export/export_menu";
import { CaptionStylePanel } from "../settings/caption_style/caption_style_panel";
import { FormatSettingsButton } from "../settings/format_settings_dialog";
import { TranslateMenu } from "../settings/translate_menu";
import { DubMixTimeline, DubTakesPanel, ModeSwitch, VoicePanel } from "../dubbing/panels";
import { useDubbingStateOrNull } from "../dubbing/state";
import { PanelFrame } from "./panel_frame";

/** Dubbing mode's panel once its state is there; a frame until then. */
function Dubbing({ children, frame }: { children: ReactNode; frame: ReactNode }) {
  return useDubbingStateOrNull() ? children : frame;
}

export function ToolsSlot({ mode, onCollapse }: { mode: EditorMode; onCollapse(): void }) {
  if (mode === "dubbing")
    return (
      <Dubbing frame={<PanelFrame title="Voice" onCollapse={onCollapse} />}>
        <VoicePanel onCollapse={onCollapse} />
      </Dubbing>
    );
  return (
    <PanelFrame title="Captions" onCollapse={onCollapse} collapseTitle="Hide captions panel">
      <CaptionStylePanel />
    </PanelFrame>
  );
}

export function PropertiesSlot({ mode }: { mode: EditorMode }) {
  if (mode === "dubbing")
    return (
      <Dubbing frame={<PanelFrame title="Dub takes" />}>
        <DubTakesPanel />
      </Dubbing>
    );
  return (
    <PanelFrame scroll={false}>
      <CaptionList />
    </PanelFrame>
  );
}

export function BottomSlot({ mode }: { mode: EditorMode }) {
  return (
    <section
      aria-label={mode === "dubbing" ? "Dubbing timeline" : "Timeline"}
      className="bg-card mx-2 mb-2 h-56 shrink-0 overflow-hidden rounded-lg border"
    >
      {mode === "dubbing" ? (
        <Dubbing frame={null}>
          <DubMixTimeline />
        </Dubbing>
      ) : (
        <TimelinePanel />
      )}
    </section>
  );
}

/** The mode switch, Format settings, Translate and Export, then the shortcuts dialog's button. */
export function TopBarEntries() {
  return (
    <>
      <ModeSwitch />
      <FormatSettingsButton />
      <TranslateMenu />
      <ExportMenu extraItems={<DubMixItem />} />
    </>
  );
}
