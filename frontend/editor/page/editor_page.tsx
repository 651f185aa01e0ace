// "/editor/:project_id": loads the project and shows the editor, or why it cannot.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useNavigate, useParams } from "react-router";
import { useStore } from "zustand";
import type { EditorCore } from "../../editor_core/editor_core";
import { useAppServices, useServices } from "../../services";
import {
  editorActionBus,
  ShortcutsButton,
  useEditorActionHandlers,
  useKeybindingStore,
  useShortcutDispatcher,
  type EditorActionContext,
} from "../actions";
import { displayModeStore } from "../preview/display_mode";
import { PreviewFullscreen } from "../preview/fullscreen";
import { useHasTranslation } from "../preview/use_presentation";
import { useClipCollector } from "../dubbing/clips";
import { editorModeStore, snappingStore } from "../state";
import { CloseGuard, commitFocusedField } from "./close_guard";
import { EditorPageProvider, useActiveProject, type EditorPageContext } from "./editor_context";
import { EditorLayout } from "./editor_layout";
import { PanelReadiness, READY_MARK } from "./panel_readiness";
import { panelSizesStore } from "./panel_sizes";
import { projectTitle, renameFromMedia } from "./project_title";
import { RelinkBanner } from "./relink_banner";
import { TopBar } from "./top_bar";
import { useEditorSession } from "./use_editor_session";

function Spinner({ text }: { text: string }) {
  return (
    <div className="flex h-full w-full flex-col items-center justify-center gap-3" role="status">
      <div className="border-primary size-8 animate-spin rounded-full border-2 border-t-transparent" />
      <span className="text-muted-foreground text-sm">{text}</span>
    </div>
  );
}

function useCloseGuard(ctx: EditorPageContext) {
  const { core, app, services } = ctx;
  useEffect(() => {
    let removed = false;
    let unlisten: (() => void) | null = null;
    const guard = new CloseGuard({
      ask: (message, options) => services.editorShell.ask(message, options),
      isDirty: () => core.save.getIsDirty(),
      prepareExit: () => app.library.prepareExit(),
      commitFocused: () => commitFocusedField(),
      remove: () => {
        removed = true;
        unlisten?.();
      },
      closeWindow: () => services.editorShell.closeWindow(),
    });
    const pending = services.editorShell.onCloseRequested((event) => guard.onCloseRequested(event));
    void pending.then((u) => {
      if (removed) u();
      else unlisten = u;
    });
    return () => {
      removed = true;
      unlisten?.();
    };
  }, [core, app, services]);
}

function EditorScreen({ ctx }: { ctx: EditorPageContext }) {
  const { core, app, projectId } = ctx;
  const navigate = useNavigate();
  const project = useActiveProject(core);
  const assets = useSyncExternalStore(
    (l) => app.media.subscribe(l),
    () => app.media.getAssets(),
  );
  const mode = useStore(editorModeStore, (s) => s.mode);
  const [exiting, setExiting] = useState(false);
  const exitRunning = useRef(false);
  useCloseGuard(ctx);

  const projectName = project?.metadata.name ?? "";
  const titleInput = useMemo(() => ({ projectName, assets }), [projectName, assets]);
  useEffect(() => {
    const name = renameFromMedia(titleInput);
    if (name) void app.library.renameProject(projectId, name);
  }, [titleInput, app, projectId]);

  const exitProject = async () => {
    if (exitRunning.current) return;
    exitRunning.current = true;
    setExiting(true);
    try {
      await commitFocusedField();
      // A failed save keeps the editor open; the save manager has said why.
      if (!(await app.library.prepareExit())) return;
    } catch (error) {
      console.error("Failed to prepare project exit:", error);
    } finally {
      exitRunning.current = false;
      setExiting(false);
    }
    navigate("/projects");
  };

  if (!project) return <Spinner text="Exiting project..." />;
  return (
    <EditorPageProvider value={ctx}>
      <main data-page="editor" data-project-id={projectId} className="flex h-full flex-col">
        <TopBar
          title={projectTitle(titleInput)}
          exiting={exiting}
          onExit={() => void exitProject()}
          shortcuts={<ShortcutsButton />}
        />
        <RelinkBanner />
        <EditorLayout mode={mode} />
      </main>
    </EditorPageProvider>
  );
}

function LoadedEditor({
  core,
  projectId,
  artifacts,
}: {
  core: EditorCore;
  projectId: string;
  artifacts: EditorPageContext["artifacts"];
}) {
  const app = useAppServices();
  const services = useServices();
  const fullscreen = useMemo(() => new PreviewFullscreen(services.editorShell), [services]);
  const readiness = useMemo(() => new PanelReadiness(() => performance.mark?.(READY_MARK)), []);
  useEffect(() => services.editorShell.onResized(() => void fullscreen.windowResized()), [services, fullscreen]);
  const hasTranslation = useHasTranslation(services, projectId);
  const actionContext = useMemo<EditorActionContext>(
    () => ({
      core,
      snapping: snappingStore,
      cycleSubtitleDisplayMode: () => displayModeStore.getState().cycle(hasTranslation),
    }),
    [core, hasTranslation],
  );
  useEditorActionHandlers(actionContext);
  // The audio engine plays the dub takes or the timeline's clips: a change of mode or A/B choice reloads it.
  useClipCollector(core);
  useShortcutDispatcher();
  const ctx = useMemo<EditorPageContext>(
    () => ({
      core,
      projectId,
      app,
      services,
      artifacts,
      emit: (action, args) => editorActionBus.emitAction(action, args),
      fullscreen,
      readiness,
    }),
    [core, projectId, app, services, artifacts, fullscreen, readiness],
  );
  return <EditorScreen ctx={ctx} />;
}

export default function EditorPage() {
  const { project_id: projectId } = useParams();
  const app = useAppServices();
  const services = useServices();
  const keymap = useKeybindingStore();
  // Shortcuts rest while a project loads.
  const keybindings = useMemo(
    () => ({
      enableKeybindings: () => keymap.getState().enableKeybindings(),
      disableKeybindings: () => keymap.getState().disableKeybindings(),
    }),
    [keymap],
  );
  const { state, artifacts } = useEditorSession(projectId, app, services, keybindings);
  const sizes = panelSizesStore(services.preferences);
  const [sizesRead, setSizesRead] = useState(() => sizes.persist.hasHydrated());
  useEffect(() => {
    void sizes.hydrated.then(() => setSizesRead(true));
  }, [sizes]);

  if (state.status === "error")
    return (
      <div role="alert" className="flex h-full w-full items-center justify-center p-8 text-center">
        {state.message}
      </div>
    );
  if (state.status === "loading" || !sizesRead || !projectId) return <Spinner text="Loading project..." />;
  return <LoadedEditor core={state.core} projectId={projectId} artifacts={artifacts} />;
}
