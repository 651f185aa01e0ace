// "The editor has painted": marked once every mounted panel has reported that
// its first content is on screen (benchmarks time the opening by it).
import { useEffect, useState } from "react";

export const OPEN_MARK = "tessaline-editor-open";
export const LOADED_MARK = "tessaline-editor-loaded";
/** The page's first render begins. */
export const RENDER_MARK = "tessaline-editor-render";
export const READY_MARK = "tessaline-editor-ready";
/** Followed by ":" and the panel's name: that panel reported its first content. */
export const PANEL_READY_MARK = "tessaline-editor-panel";

/** The longest that work showing nothing at first waits for the panels to paint. */
export const PAINT_WAIT_MS = 3000;

export class PanelReadiness {
  private pending = new Set<string>();
  private done = false;
  private settle = () => {};
  /**
   * Settles once every panel has painted, or after PAINT_WAIT_MS: what a panel
   * fetches for later (word timings for a split) waits, so its reply does not
   * land among the first paint's work.
   */
  readonly painted = new Promise<void>((resolve) => {
    this.settle = resolve;
    setTimeout(resolve, PAINT_WAIT_MS);
  });

  constructor(private readonly onAllReady: () => void) {}

  /** A panel that will report; call while rendering, before any panel's effects run. */
  expect(name: string): void {
    if (!this.done) this.pending.add(name);
  }

  ready(name: string): void {
    if (this.done || !this.pending.delete(name)) return;
    performance.mark?.(`${PANEL_READY_MARK}:${name}`);
    if (this.pending.size > 0) return;
    this.done = true;
    this.onAllReady();
    this.settle();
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
