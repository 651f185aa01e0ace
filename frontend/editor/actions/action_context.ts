// What the editor's action handlers act on: the open project's core, the
// view stores they flip, and what only the page knows how to do.
import type { StoreApi } from "zustand/vanilla";
import type { EditorAction } from "../../editor_core/core_actions";
import type { EditorCore } from "../../editor_core/editor_core";
import type { SnappingState } from "../../editor_core/stores/editor_view";

export interface EditorActionContext {
  core: EditorCore;
  snapping: StoreApi<SnappingState>;
  /** The preview's display-mode cycle, which knows whether the project has a translation track. */
  cycleSubtitleDisplayMode(): void;
}

export type EditorPageAction = EditorAction<EditorActionContext>;

/** A core action, acting on the context's core. */
export function fromCore(action: EditorAction): EditorPageAction {
  return {
    ...action,
    perform: (context, args) => action.perform(context.core, args),
    enabled: (context) => action.enabled(context.core),
  };
}

export const always = () => true;
