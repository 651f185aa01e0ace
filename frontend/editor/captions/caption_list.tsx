// The caption list panel: every cue of the project's subtitle tracks in time
// order with its translation, virtualised, following playback, filtered by
// the search, with the toolbar above.
import { measureElement, useVirtualizer, type Range, type Virtualizer } from "@tanstack/react-virtual";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { useStore } from "zustand";
import { useEditorPage } from "../page/editor_context";
import { usePanelReady } from "../page/panel_readiness";
import { subtitleDisplayStore } from "../presentation";
import { followUpFrame } from "../state";
import { startGroupRetranslation, type GroupTextContext } from "../group_text";
import { CaptionRow } from "./caption_row";
import { CaptionToolbar, WarningsBar } from "./caption_toolbar";
import { filterCueList, loweredTexts, sameIds, type CueListing, type CueListItem } from "./cue_list";
import { cueWarning, stepWarning, type Budgets, type CueWarning } from "./cue_warnings";
import { SearchText } from "./marked_text";
import { rowIndexes, rowSearchText } from "./row_range";
import { liveText, type RowContext } from "./row_context";
import type { TimedTokens } from "./structural_edits";
import { commitReplacements, replaceEvery, replaceFirst, replaceTarget } from "./search_replace";
import { useCueList } from "./use_cue_list";
import { useActiveCue, useFollowPlayback } from "./use_follow_playback";

const ROW_ESTIMATE = 72;
const OVERSCAN = 8;

/** The items' cue ids, the same array while they are the same ids in the same order. */
function useSameIds(items: CueListItem[]): readonly string[] {
  const last = useRef<readonly string[]>([]);
  if (!sameIds(last.current, items)) last.current = items.map((i) => i.element.id);
  return last.current;
}

export function CaptionList() {
  const { core, services, projectId, readiness } = useEditorPage();
  const { jobs, segmentation } = services.subtitleStores;
  const trackMap = useStore(jobs, (s) => s.subtitleTrackMap);
  const artifacts = useStore(jobs, (s) => s.cachedWordArtifacts);
  const inflight = useStore(jobs, (s) => s.inflightTranslateGroups);
  const lines = useStore(segmentation);
  const strip = useStore(subtitleDisplayStore(services.preferences), (s) => s.stripTrailingClausePunctuation);
  const mappings = useMemo(
    () => Object.values(trackMap).filter((m) => m.projectId === projectId),
    [trackMap, projectId],
  );
  const items = useCueList(core, mappings);
  const [search, setSearch] = useState("");
  const [warningsOpen, setWarningsOpen] = useState(false);
  // The last search's result, which the next key narrows when it adds to the text.
  const lastListing = useRef<CueListing | null>(null);
  const listed = useMemo(() => {
    const result = filterCueList(items, search, lastListing.current ?? undefined);
    lastListing.current = { items, search, listed: result };
    return result;
  }, [items, search]);
  const textOptions = useMemo(() => ({ stripTrailingClausePunctuation: strip }), [strip]);
  usePanelReady(readiness, "Caption list", true);

  // Word timings of the listed tracks' jobs, so a split at the caret has them; asked once the page has painted.
  useEffect(() => {
    const missing = [...new Set(mappings.map((m) => m.jobId))].filter((id) => id && !artifacts[id]).sort();
    let live = true;
    void readiness.painted.then(() => {
      if (!live) return;
      for (const jobId of missing) void services.subtitles.getWordTimings(jobId).catch(() => undefined);
    });
    return () => {
      live = false;
    };
    // Only a change of the mappings asks again; a failed fetch is not retried on every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [mappings, services, readiness]);

  const budgets = useMemo<Budgets>(() => {
    const first = mappings[0];
    return {
      source: first?.sourceLanguage ? lines.getCharBudget(first.sourceLanguage) : null,
      translation: first?.translationLanguage ? lines.getCharBudget(first.translationLanguage) : null,
    };
  }, [mappings, lines]);
  // Kept per item object: typing renews only the edited item, so only its warning is counted again and
  // the other rows keep theirs (and do not re-render).
  const warningOf = useMemo(() => {
    const known = new WeakMap<CueListItem, CueWarning>();
    return (item: CueListItem) => {
      let warning = known.get(item);
      if (!warning) known.set(item, (warning = cueWarning(item, budgets, textOptions)));
      return warning;
    };
  }, [budgets, textOptions]);
  const flagged = useMemo(() => items.filter((i) => warningOf(i).hasWarning), [items, warningOf]);
  useEffect(() => {
    if (flagged.length === 0) setWarningsOpen(false);
  }, [flagged.length]);

  const scrollRef = useRef<HTMLDivElement | null>(null);
  const focusedIndex = useRef<number | null>(null);
  // Kept while the listed cues stay the same (a typed key renews only its item): a new key function makes
  // the virtualizer lay out every row again.
  const listedIds = useSameIds(listed);
  const getItemKey = useCallback((i: number) => listedIds[i] ?? i, [listedIds]);
  // A search key's frame mounts only the rows it shows: the overscan keeps the rows it had, and the new
  // ones follow in a later frame, never in a key's own (a mounted row is most of a key's work).
  const [overscanFor, setOverscanFor] = useState(search);
  const holdOverscan = overscanFor !== search;
  useEffect(() => (holdOverscan ? followUpFrame(() => setOverscanFor(search)) : undefined), [holdOverscan, search]);
  const rendered = useRef(new Set<string>());
  const rangeState = useRef({ holdOverscan, listedIds });
  rangeState.current = { holdOverscan, listedIds };
  const rangeExtractor = useCallback(
    (range: Range) =>
      rowIndexes(range, {
        overscan: OVERSCAN,
        focused: focusedIndex.current,
        mounted: rangeState.current.holdOverscan
          ? (i) => rendered.current.has(rangeState.current.listedIds[i])
          : undefined,
      }),
    [],
  );
  // Rows not measured yet are estimated at the smallest row measured so far (a one-line row, the common
  // one): a mounted row that matches its estimate asks for no second render of the list.
  const rowEstimate = useRef(ROW_ESTIMATE);
  const measureRow = useCallback(
    (element: Element, entry: ResizeObserverEntry | undefined, instance: Virtualizer<HTMLDivElement, Element>) => {
      const size = measureElement(element, entry, instance);
      if (size > 0 && (rowEstimate.current === ROW_ESTIMATE || size < rowEstimate.current)) rowEstimate.current = size;
      return size;
    },
    [],
  );
  const virtualizer = useVirtualizer({
    count: listed.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => rowEstimate.current,
    measureElement: measureRow,
    // The range extractor adds the overscan itself; a change here makes the virtualizer ask it again.
    overscan: holdOverscan ? 0 : OVERSCAN,
    getItemKey,
    rangeExtractor,
  });

  const virtualRows = virtualizer.getVirtualItems();
  useLayoutEffect(() => {
    rendered.current = new Set(virtualRows.map((row) => String(row.key)));
  }, [virtualRows]);

  const listedKey = useMemo(() => [...new Set(items.map((i) => i.trackId))].join("\n"), [items]);
  const listedTrackIds = useMemo(() => (listedKey ? listedKey.split("\n") : []), [listedKey]);
  const active = useActiveCue(core, listedTrackIds);
  const indexOf = useCallback((cueId: string) => listed.findIndex((i) => i.element.id === cueId), [listed]);
  const noteUserScroll = useFollowPlayback(core, virtualizer, scrollRef, active, indexOf);

  const drafts = useRef(new Map<string, { trackId: string; draft: string }>()).current;
  const groupContext = useMemo<GroupTextContext>(
    () => ({ editor: core, backend: services.backendJobs, jobs, segmentation }),
    [core, services, jobs, segmentation],
  );
  const ctx = useMemo<RowContext>(
    () => ({
      core,
      projectId,
      group: groupContext,
      mappingOf: (trackId) => mappings.find((m) => m.trackId === trackId),
      configFor: (language) => segmentation.getState().buildSegmentationConfig(language || "auto"),
      timedTokensOf: (trackId) => {
        const jobId = mappings.find((m) => m.trackId === trackId)?.jobId;
        const tokens = (
          jobs.getState().cachedWordArtifacts[jobId ?? ""] as { tokens?: NonNullable<TimedTokens> } | undefined
        )?.tokens;
        return tokens && tokens.length > 0 ? tokens : null;
      },
      frameDuration: () => {
        const fps = core.project.getActiveOrNull()?.settings.fps ?? 0;
        return fps > 0 ? 1 / fps : 0;
      },
      timelineEnd: () => core.timeline.getTotalDuration(),
      textOptions,
      active,
      drafts,
      selectNext: (elementId, trackId) => {
        if (elementId) core.selection.setSelectedElements([{ trackId, elementId }]);
        else core.selection.clearSelection();
        // A field still being edited keeps its draft over the replaced track.
        for (const [cueId, { trackId: draftTrack, draft }] of drafts) {
          const cue = core.subtitle.getCue(cueId);
          if (cue && cue.content !== draft) liveText(ctxRef.current!, draftTrack, cueId, draft);
          else if (!cue) drafts.delete(cueId);
        }
      },
      activate: (item) => {
        core.playback.seek({ time: item.element.startTime });
        core.selection.setSelectedElements([{ trackId: item.trackId, elementId: item.element.id }]);
      },
      retranslate: (item) => {
        const clauseGroupId = item.element.clauseGroupId;
        if (!clauseGroupId) return;
        startGroupRetranslation(groupContext, { projectId, trackId: item.trackId, clauseGroupId }).then(
          (result) => result.status === "failed" && toast.error("Re-translation failed"),
          () => toast.error("Re-translation failed"),
        );
      },
    }),
    [core, projectId, groupContext, mappings, segmentation, jobs, textOptions, active, drafts],
  );
  const ctxRef = useRef<RowContext | null>(null);
  ctxRef.current = ctx;

  const batchMappings = mappings;
  const onReplace = (replacement: string) => {
    // Read at the press: the list does not re-render on selection changes, its rows do.
    const selectedIds = new Set(core.selection.selectedElements.map((s) => s.elementId));
    const item = replaceTarget(listed, (i) => selectedIds.has(i.element.id));
    if (!item) return;
    const content = replaceFirst(item.element.content ?? "", search, replacement);
    if (content === null) return;
    void commitReplacements(core, [{ item, content }], batchMappings, ctx.configFor);
  };
  const onReplaceAll = (replacement: string) => {
    const batch = listed.flatMap((item) => {
      const content = replaceEvery(item.element.content ?? "", search, replacement);
      return content === null ? [] : [{ item, content }];
    });
    void commitReplacements(core, batch, batchMappings, ctx.configFor);
  };
  const onStep = (direction: "previous" | "next") => {
    const item = stepWarning(flagged, core.playback.currentTime, direction);
    if (!item) return;
    core.playback.seek({ time: item.element.startTime });
    core.selection.setSelectedElements([{ trackId: item.trackId, elementId: item.element.id }]);
    const at = listed.indexOf(item);
    if (at >= 0) virtualizer.scrollToIndex(at, { align: "center", behavior: "smooth" });
  };

  // The toolbar's handlers stay the same functions, reading the latest list: a typed key renders no toolbar.
  // The search field's focus lowers the cues' texts, so the first key compares strings only.
  const onSearchFocus = () => void loweredTexts(items);
  const latest = useRef({ onReplace, onReplaceAll, onStep, onSearchFocus });
  latest.current = { onReplace, onReplaceAll, onStep, onSearchFocus };
  const actions = useMemo(
    () => ({
      onReplace: (replacement: string) => latest.current.onReplace(replacement),
      onReplaceAll: (replacement: string) => latest.current.onReplaceAll(replacement),
      onStep: (direction: "previous" | "next") => latest.current.onStep(direction),
      onSearchFocus: () => latest.current.onSearchFocus(),
      onToggleWarnings: () => setWarningsOpen((open) => !open),
    }),
    [],
  );

  if (items.length === 0)
    return (
      <p className="text-muted-foreground p-6 text-center text-sm">No subtitles yet. Generate a transcript first.</p>
    );

  const needle = search.trim();
  const searchText = { current: needle, last: holdOverscan ? overscanFor.trim() : null };
  return (
    <div className="flex h-full min-h-0 flex-col" data-caption-list="">
      <CaptionToolbar
        core={core}
        search={search}
        onSearch={setSearch}
        onSearchFocus={actions.onSearchFocus}
        listedCount={listed.length}
        onReplace={actions.onReplace}
        onReplaceAll={actions.onReplaceAll}
        warningCount={flagged.length}
        warningsOpen={warningsOpen}
        onToggleWarnings={actions.onToggleWarnings}
      />
      {warningsOpen && flagged.length > 0 && <WarningsBar count={flagged.length} onStep={actions.onStep} />}
      <div
        ref={scrollRef}
        className="group/list min-h-0 flex-1 overflow-y-auto"
        role="list"
        data-searching={needle !== "" || undefined}
        aria-label="Captions"
        onWheel={noteUserScroll}
        onTouchMove={noteUserScroll}
        onPointerDown={(e) => e.target === e.currentTarget && noteUserScroll()}
        onFocus={(e) => {
          const id = (e.target as HTMLElement).closest<HTMLElement>("[data-row-index]")?.dataset.rowIndex;
          focusedIndex.current = id === undefined ? null : Number(id);
        }}
        onBlur={(e) => {
          // Focus gone from the rows: the row that held it need not stay rendered.
          const next = e.relatedTarget as HTMLElement | null;
          if (!next?.closest("[data-row-index]")) focusedIndex.current = null;
        }}
      >
        <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
          {virtualRows.map((row) => {
            const item = listed[row.index];
            if (!item) return null;
            const group = item.element.clauseGroupId;
            return (
              <div
                key={row.key}
                role="listitem"
                className="hover:z-10 focus-within:z-10"
                data-index={row.index}
                data-row-index={row.index}
                ref={virtualizer.measureElement}
                style={{
                  position: "absolute",
                  top: 0,
                  left: 0,
                  width: "100%",
                  transform: `translateY(${row.start}px)`,
                }}
              >
                <SearchText.Provider value={rowSearchText(row.index, virtualizer.range, searchText)}>
                  <CaptionRow
                    item={item}
                    ctx={ctx}
                    warning={warningOf(item)}
                    translating={!!group && inflight.includes(`${item.trackId}:${group}`)}
                  />
                </SearchText.Provider>
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
