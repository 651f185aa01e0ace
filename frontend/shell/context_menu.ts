// The webview's own context menu only where text is edited.
export function isTextTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest("input, textarea")) return true;
  return target instanceof HTMLElement && target.isContentEditable === true;
}

export function suppressContextMenu(doc: Document = document): void {
  doc.addEventListener("contextmenu", (event) => {
    if (!isTextTarget(event.target)) event.preventDefault();
  });
}
