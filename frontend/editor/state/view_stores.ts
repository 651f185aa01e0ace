// The application's one instance of each memory view store of the editor.
import { useStore } from "zustand";
import type { StoreApi } from "zustand/vanilla";
import {
  createDubPreviewStore,
  createEditorModeStore,
  createSnappingStore,
  type DubPreviewState,
  type EditorModeState,
  type SnappingState,
} from "../../editor_core/stores/editor_view";

export const editorModeStore: StoreApi<EditorModeState> = createEditorModeStore();
export const dubPreviewStore: StoreApi<DubPreviewState> = createDubPreviewStore();
export const snappingStore: StoreApi<SnappingState> = createSnappingStore();

export const useEditorMode = <T>(select: (state: EditorModeState) => T): T => useStore(editorModeStore, select);
export const useDubPreview = <T>(select: (state: DubPreviewState) => T): T => useStore(dubPreviewStore, select);
export const useSnapping = <T>(select: (state: SnappingState) => T): T => useStore(snappingStore, select);
