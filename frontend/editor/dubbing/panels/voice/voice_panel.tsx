// The Voice panel (dubbing mode's left panel): the active take's inspector,
// then the speakers and their voices.
import { useEditorPage } from "../../../page/editor_context";
import { PanelFrame } from "../../../page/panel_frame";
import { usePanelReady } from "../../../page/panel_readiness";
import { useDubbingStateContext } from "../../state";
import { SpeakersSection } from "./speakers_section";
import { TakeInspector } from "./take_inspector";

export function VoicePanel({ onCollapse }: { onCollapse?(): void }) {
  const state = useDubbingStateContext();
  usePanelReady(useEditorPage().readiness, "Voice", true);
  return (
    <PanelFrame title="Voice" onCollapse={onCollapse}>
      <div data-voice-panel="">
        {state.activeTake ? (
          <TakeInspector state={state} take={state.activeTake} />
        ) : (
          <p className="text-muted-foreground p-3 text-sm">Select a take to tune its voice and delivery.</p>
        )}
        <SpeakersSection state={state} />
      </div>
    </PanelFrame>
  );
}
