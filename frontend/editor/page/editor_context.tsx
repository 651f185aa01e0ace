// What the editor's panels share while a project is open: the core, the
// services, the project's id and the action bus's emit.
import { createContext, useContext, useSyncExternalStore, type ReactNode } from "react";
import type { EditorCore } from "../../editor_core/editor_core";
import type { Project, TimelineTrack } from "../../editor_core/model";
import type { AppServices } from "../../services/app_services";
import type { MediaArtifactService } from "../../services/media_artifact_service";
import type { Services } from "../../services/services";
import type { PreviewFullscreen } from "../preview/fullscreen";
import type { EarlyVideoStart } from "../preview/video_start";
import type { PanelReadiness } from "./panel_readiness";

export type EmitAction = (action: string, args?: Record<string, unknown>) => void;

export interface EditorPageContext {
  core: EditorCore;
  projectId: string;
  app: AppServices;
  services: Services;
  artifacts: MediaArtifactService;
  /** Emits an action on the editor's bus, as a button does (no source). */
  emit: EmitAction;
  /** Toggles the preview's fullscreen (the page's callback for the action handlers). */
  fullscreen: PreviewFullscreen;
  /** Each panel reports here when its first content is shown. */
  readiness: PanelReadiness;
  /** The preview's player, started while the page first renders. */
  videoStart?: EarlyVideoStart;
}

const Context = createContext<EditorPageContext | null>(null);

export function EditorPageProvider({ value, children }: { value: EditorPageContext; children: ReactNode }) {
  return <Context.Provider value={value}>{children}</Context.Provider>;
}

export function useEditorPage(): EditorPageContext {
  const value = useContext(Context);
  if (!value) throw new Error("useEditorPage outside EditorPageProvider");
  return value;
}

/** The open project, re-read on every change of the project manager. */
export function useActiveProject(core: EditorCore): Project | null {
  return useSyncExternalStore(
    (onChange) => core.project.subscribe(onChange),
    () => core.project.getActiveOrNull(),
  );
}

/** The timeline's tracks with the live cues, re-read on every timeline change. */
export function useTracks(core: EditorCore): TimelineTrack[] {
  return useSyncExternalStore(
    (onChange) => {
      const offTimeline = core.timeline.subscribe(onChange);
      const offProject = core.project.subscribe(onChange);
      return () => {
        offTimeline();
        offProject();
      };
    },
    () => core.timeline.getTracks(),
  );
}
