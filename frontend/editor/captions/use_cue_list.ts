// The caption list's items kept in step with the subtitle manager: a content
// edit re-reads only the edited items (a typed key's in a later frame), a timing
// change re-reads and re-pairs the changed tracks' items in place, structural
// changes assemble the list again once after the signals of one call.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { EditorCore } from "../../editor_core/editor_core";
import type { SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import { followUpFrame } from "../state";
import { assembleCueList, refreshItems, retimeCueList, type CueListItem } from "./cue_list";

function textTrackIds(core: EditorCore): string {
  return core.timeline
    .getTracks()
    .filter((t) => t.type === "text")
    .map((t) => t.id)
    .join("\n");
}

export function useCueList(core: EditorCore, mappings: SubtitleTrackMapping[]): CueListItem[] {
  const idsKey = useSyncExternalStore(
    (onChange) => core.timeline.subscribe(onChange),
    () => textTrackIds(core),
  );
  const trackIds = useMemo(() => (idsKey ? idsKey.split("\n") : []), [idsKey]);
  const assemble = useMemo(
    () => () => assembleCueList(trackIds, mappings, (id) => core.subtitle.getCuesForTrack(id)),
    [core, trackIds, mappings],
  );
  // What the first render assembled from: the list stands while neither has changed by its effect.
  const first = useRef<{ assemble: () => CueListItem[]; version: number } | null>(null);
  const [items, setItems] = useState<CueListItem[]>(() => {
    first.current = { assemble, version: core.subtitle.getVersion() };
    return assemble();
  });
  useEffect(() => {
    const made = first.current;
    first.current = null;
    if (made?.assemble !== assemble || made.version !== core.subtitle.getVersion()) setItems(assemble());
    // Timing changes are applied in a task of their own: a timeline drag's release already fills its
    // task with the move, and the list's step then reads the manager as it is by then.
    let retimed: Set<string> | null = null;
    // The changed cues, or null once a signal named none (its tracks are re-paired whole).
    let retimedCues: Set<string> | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let restructured = false;
    const retime = () => {
      const changed = [...(retimed ?? [])];
      const cueIds = retimedCues ? [...retimedCues] : undefined;
      retimed = null;
      setItems(
        (current) =>
          retimeCueList(
            current,
            changed,
            trackIds,
            mappings,
            (id) => core.subtitle.getCuesForTrack(id),
            (id) => core.subtitle.getCue(id),
            cueIds,
          ) ?? assemble(),
      );
    };
    const refresh = (ids: readonly string[]) =>
      setItems((current) => refreshItems(current, ids, (id) => core.subtitle.getCue(id)));
    // Typed keys (content edits outside the history) reach the items in a later frame: the key's own
    // frame then changes only its field, and the row's readout and the warnings follow. Any other signal
    // applies them first, so the list never takes a later change before an earlier one.
    let typed: Set<string> | null = null;
    let cancelTyped: (() => void) | null = null;
    const applyTyped = () => {
      cancelTyped?.();
      cancelTyped = null;
      const ids = typed;
      typed = null;
      if (ids) refresh([...ids]);
    };
    const off = core.subtitle.subscribe({}, (signal) => {
      if (signal.kind === "style-edit") return;
      if (signal.kind === "content-edit" && signal.cueIds && !signal.committed) {
        typed ??= new Set();
        for (const id of signal.cueIds) typed.add(id);
        cancelTyped ??= followUpFrame(applyTyped);
        return;
      }
      applyTyped();
      if (signal.kind === "content-edit" && signal.cueIds) {
        refresh(signal.cueIds);
        return;
      }
      if (signal.kind === "timing-edit" && signal.trackIds) {
        if (!retimed) {
          retimed = new Set();
          retimedCues = new Set();
          timer = setTimeout(retime);
        }
        for (const id of signal.trackIds) retimed.add(id);
        if (!signal.cueIds) retimedCues = null;
        else for (const id of signal.cueIds) retimedCues?.add(id);
        return;
      }
      // One edit replaces a track and its translation in one go: the list is assembled once after both.
      if (restructured) return;
      restructured = true;
      queueMicrotask(() => {
        if (!restructured) return;
        restructured = false;
        setItems(assemble());
      });
    });
    return () => {
      off();
      cancelTyped?.();
      clearTimeout(timer);
      restructured = false;
    };
  }, [core, assemble, trackIds, mappings]);
  return items;
}
