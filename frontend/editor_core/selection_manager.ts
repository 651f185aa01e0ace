import { Notifier } from "./notifier";
import type { ElementRef } from "./timeline/timeline_manager";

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
}
