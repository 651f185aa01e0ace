import { useCallback, useSyncExternalStore } from "react";
import type { ElementRef } from "../../editor_core/timeline/timeline_manager";
import type { SelectionManager } from "../../editor_core/selection_manager";

// One subscribe function per manager: a new one on each render makes React drop
// and re-add the listener after every render of every block and row.
function useSubscribe(selection: SelectionManager): (onChange: () => void) => () => void {
  return useCallback((onChange: () => void) => selection.subscribe(onChange), [selection]);
}

/** The selected elements; re-renders on every selection change. */
export function useSelectedElements(selection: SelectionManager): ElementRef[] {
  return useSyncExternalStore(useSubscribe(selection), () => selection.selectedElements);
}

/** Whether one element is selected; re-renders only when that answer changes. */
export function useIsSelected(selection: SelectionManager, element: ElementRef): boolean {
  return useSyncExternalStore(useSubscribe(selection), () => selection.isSelected(element));
}
