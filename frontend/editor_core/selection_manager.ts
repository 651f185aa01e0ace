import { Notifier } from "./notifier";
import type { ElementRef } from "./timeline/timeline_manager";

const same = (a: ElementRef, b: ElementRef) => a.trackId === b.trackId && a.elementId === b.elementId;

/** The selected timeline elements, shared by the caption list and the timeline. */
export class SelectionManager extends Notifier {
  selectedElements: ElementRef[] = [];

  setSelectedElements(elements: ElementRef[]): void {
    this.selectedElements = elements;
    this.notify();
  }

  clearSelection(): void {
    this.selectedElements = [];
    this.notify();
  }

  isSelected(element: ElementRef): boolean {
    return this.selectedElements.some((s) => same(s, element));
  }

  /** Makes the element the only selected one. */
  select(element: ElementRef): void {
    this.setSelectedElements([{ trackId: element.trackId, elementId: element.elementId }]);
  }

  add(element: ElementRef): void {
    if (this.isSelected(element)) return;
    this.setSelectedElements([...this.selectedElements, { trackId: element.trackId, elementId: element.elementId }]);
  }

  remove(element: ElementRef): void {
    if (!this.isSelected(element)) return;
    this.setSelectedElements(this.selectedElements.filter((s) => !same(s, element)));
  }

  toggle(element: ElementRef): void {
    if (this.isSelected(element)) this.remove(element);
    else this.add(element);
  }

  /** A click on an element: a held multi-select modifier toggles it, else it is selected alone. */
  click(element: ElementRef, multiSelect: boolean): void {
    if (multiSelect) this.toggle(element);
    else this.select(element);
  }
}
