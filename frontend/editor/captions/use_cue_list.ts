// The caption list's items kept in step with the subtitle manager: a content
// edit re-reads only the edited items, a timing change re-reads and re-pairs
// the changed tracks' items in place, a structural change assembles the list
// again.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { EditorCore } from "../../editor_core/editor_core";
import type { SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import { assembleCueList, refreshItems, retimeCueList, type CueListItem } from "./cue_list";

function textTrackIds(core: EditorCore): string {
  return core.timeline
    .getTracks()
    .filter((t) => t.type === "text")
    .map((t) => t.id)
    .join("\n");
}

export interface CueListState {
  items: CueListItem[];
  /** Bumped per track on structural and timing changes (capabilities depend on them, not on typing). */
  trackVersions: ReadonlyMap<string, number>;
}

export function useCueList(core: EditorCore, mappings: SubtitleTrackMapping[]): CueListState {
  const idsKey = useSyncExternalStore(
    (onChange) => core.timeline.subscribe(onChange),
    () => textTrackIds(core),
  );
  const trackIds = useMemo(() => (idsKey ? idsKey.split("\n") : []), [idsKey]);
  const assemble = useMemo(
    () => () => assembleCueList(trackIds, mappings, (id) => core.subtitle.getCuesForTrack(id)),
    [core, trackIds, mappings],
  );
  const [state, setState] = useState<CueListState>(() => ({ items: assemble(), trackVersions: new Map() }));
  useEffect(() => {
    setState((s) => ({ ...s, items: assemble() }));
    return core.subtitle.subscribe({}, (signal) => {
      if (signal.kind === "style-edit") return;
      if (signal.kind === "content-edit" && signal.cueIds) {
        const ids = signal.cueIds;
        setState((s) => {
          const items = refreshItems(s.items, ids, (id) => core.subtitle.getCue(id));
          return items === s.items ? s : { ...s, items };
        });
        return;
      }
      const changed = signal.trackIds;
      const retime = (items: CueListItem[]) =>
        signal.kind === "timing-edit" && changed
          ? retimeCueList(
              items,
              changed,
              trackIds,
              mappings,
              (id) => core.subtitle.getCuesForTrack(id),
              (id) => core.subtitle.getCue(id),
            )
          : null;
      setState((s) => {
        const trackVersions = new Map(s.trackVersions);
        for (const id of changed ?? trackIds) trackVersions.set(id, (trackVersions.get(id) ?? 0) + 1);
        return { items: retime(s.items) ?? assemble(), trackVersions };
      });
    });
  }, [core, assemble, trackIds, mappings]);
  return state;
}
