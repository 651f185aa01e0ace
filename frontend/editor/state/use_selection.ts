import { useSyncExternalStore } from "react";
import type { ElementRef } from "../../editor_core/timeline/timeline_manager";
import type { SelectionManager } from "../../editor_core/selection_manager";

/** The selected elements; re-renders on every selection change. */
export function useSelectedElements(selection: SelectionManager): ElementRef[] {
  return useSyncExternalStore(
    (onChange) => selection.subscribe(onChange),
    () => selection.selectedElements,
  );
}

/** Whether one element is selected; re-renders only when that answer changes. */
export function useIsSelected(selection: SelectionManager, element: ElementRef): boolean {
  return useSyncExternalStore(
    (onChange) => selection.subscribe(onChange),
    () => selection.isSelected(element),
  );
}
