// The dubbing state for the panels of dubbing mode. The page keeps the
// provider mounted; the state exists only while `active` (dubbing mode), so
// the voices are fetched again each time the mode is entered.
import { createContext, startTransition, useContext, useEffect, useState, type ReactNode } from "react";
import { toast } from "sonner";
import { useEditorPage } from "../../page/editor_context";
import { dubPreviewStore, editorModeStore } from "../../state";
import { DubbingStateController, type DubbingState } from "./dubbing_state";

/** undefined: no provider above; null: a provider whose state is not there (subtitle mode, or not yet). */
const Context = createContext<DubbingState | null | undefined>(undefined);

export function DubbingStateProvider({ active, children }: { active: boolean; children: ReactNode }) {
  const { core, projectId, app, services } = useEditorPage();
  const [controller, setController] = useState<DubbingStateController | null>(null);
  useEffect(() => {
    if (!active) return;
    const { jobs, segmentation } = services.subtitleStores;
    const made = new DubbingStateController({
      core,
      projectId,
      jobs,
      mode: editorModeStore,
      preview: dubPreviewStore,
      generation: app.dubbing.generation,
      listVoices: () => app.dubbing.listVoices(),
      translateSubtitles: (id, language, options) => services.subtitles.translateSubtitles(id, language, options),
      groupText: { editor: core, backend: services.backendJobs, jobs, segmentation },
      warn: (title) => void toast.warning(title),
    });
    made.start();
    setController(made);
    return () => {
      made.dispose();
      setController(null);
    };
  }, [active, core, projectId, app, services]);
  // Snapshots reach the panels as transitions, so React renders them in slices
  // between other work rather than as one task; none before the controller's
  // first derivation, so the panels do not show an empty list first.
  const [state, setState] = useState<DubbingState | null>(null);
  useEffect(() => {
    if (!controller) {
      setState(null);
      return;
    }
    const update = () => startTransition(() => setState(controller.hasDerived() ? controller.getSnapshot() : null));
    update();
    return controller.subscribe(update);
  }, [controller]);
  return <Context.Provider value={active ? state : null}>{children}</Context.Provider>;
}

export function useDubbingStateContext(): DubbingState {
  const state = useContext(Context);
  if (state === undefined) throw new Error("useDubbingStateContext must be used within a DubbingStateProvider");
  if (state === null) throw new Error("The dubbing state exists only in dubbing mode");
  return state;
}

/** The dubbing state, or null while it is being made or outside dubbing mode. */
export function useDubbingStateOrNull(): DubbingState | null {
  return useContext(Context) ?? null;
}
