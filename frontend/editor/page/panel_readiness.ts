// "The editor has painted": marked once every mounted panel has reported that
// its first content is on screen (benchmarks time the opening by it).
import { useEffect, useState } from "react";

export const OPEN_MARK = "tessaline-editor-open";
export const LOADED_MARK = "tessaline-editor-loaded";
export const READY_MARK = "tessaline-editor-ready";

export class PanelReadiness {
  private pending = new Set<string>();
  private done = false;

  constructor(private readonly onAllReady: () => void) {}

  /** A panel that will report; call while rendering, before any panel's effects run. */
  expect(name: string): void {
    if (!this.done) this.pending.add(name);
  }

  ready(name: string): void {
    if (this.done || !this.pending.delete(name) || this.pending.size > 0) return;
    this.done = true;
    this.onAllReady();
  }
}

/** Registers the panel and answers its report; `whenMounted` reports at once. */
export function usePanelReady(readiness: PanelReadiness, name: string, whenMounted = false): () => void {
  useState(() => readiness.expect(name));
  useEffect(() => {
    if (whenMounted) readiness.ready(name);
  }, [readiness, name, whenMounted]);
  return () => readiness.ready(name);
}
