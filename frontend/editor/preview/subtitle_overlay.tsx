// The subtitles over the preview: one block per visible cue, kept by id and
// rebuilt only when what is visible changes; cue text goes in as text nodes.
import { useEffect, useMemo, useRef } from "react";
import type { TimelineTrack } from "../../editor_core/model";
import { stripClauseEnding, type CueTextOptions } from "../presentation";
import { shownTrackIds, type DisplayMode } from "./display_mode";
import { cueStyle, overlaySignature, plateGroups, type OverlaySizes } from "./overlay_layout";
import type { ShownCue } from "./presentation_cues";

export interface SubtitleOverlayProps extends OverlaySizes {
  tracks: TimelineTrack[];
  getCurrentTime(): number;
  getVisibleSubtitles(query: { trackIds: string[]; time: number }): ShownCue[];
  active: boolean;
  onTimeUpdate(callback: () => void): () => void;
  onSubtitleChange(callback: () => void): () => void;
  cueTextOptions: CueTextOptions;
  translationTrackIds: ReadonlySet<string>;
  displayMode: DisplayMode;
}

function applyStyle(node: HTMLElement, style: Record<string, string>): void {
  for (const [name, value] of Object.entries(style)) node.style.setProperty(name, value);
}

/** Keeps the overlay's nodes in step with the visible cues. */
class OverlayNodes {
  private nodes = new Map<string, HTMLDivElement>();
  private plates = new Map<string, HTMLDivElement>();
  private signature: string | null = null;

  constructor(private readonly root: HTMLDivElement) {}

  clear(): void {
    for (const n of this.nodes.values()) n.remove();
    for (const p of this.plates.values()) p.remove();
    this.nodes.clear();
    this.plates.clear();
    this.signature = null;
  }

  update(cues: ShownCue[], textOf: (cue: ShownCue) => string, sizes: OverlaySizes, force: boolean): void {
    const signature = overlaySignature(cues, textOf, sizes);
    if (!force && signature === this.signature) return;
    this.signature = signature;
    const visible = new Set(cues.map((c) => c.id));
    for (const [id, node] of this.nodes)
      if (!visible.has(id)) {
        node.remove();
        this.nodes.delete(id);
      }
    const groups = plateGroups(cues);
    for (const group of groups.values()) {
      for (const cue of group.cues) {
        let node = this.nodes.get(cue.id);
        if (!node) {
          node = document.createElement("div");
          node.dataset.cueId = cue.id;
          node.appendChild(document.createTextNode(""));
          this.root.appendChild(node);
          this.nodes.set(cue.id, node);
        }
        applyStyle(node, cueStyle(cue, sizes, group.plate !== null));
        const text = textOf(cue);
        const textNode = node.firstChild as Text;
        if (textNode.data !== text) textNode.data = text;
      }
    }
    this.placePlates(groups);
  }

  private placePlates(groups: ReturnType<typeof plateGroups>): void {
    for (const [key, plate] of this.plates)
      if (!groups.get(key)?.plate) {
        plate.remove();
        this.plates.delete(key);
      }
    const origin = this.root.getBoundingClientRect();
    for (const [key, group] of groups) {
      if (!group.plate) continue;
      const boxes = group.cues.map((c) => this.nodes.get(c.id)?.getBoundingClientRect()).filter((b) => !!b);
      if (boxes.length === 0) continue;
      const left = Math.min(...boxes.map((b) => b.left));
      const top = Math.min(...boxes.map((b) => b.top));
      const right = Math.max(...boxes.map((b) => b.right));
      const bottom = Math.max(...boxes.map((b) => b.bottom));
      let plate = this.plates.get(key);
      if (!plate) {
        plate = document.createElement("div");
        plate.dataset.plate = key;
        this.plates.set(key, plate);
      }
      if (this.root.firstChild !== plate) this.root.insertBefore(plate, this.root.firstChild);
      applyStyle(plate, {
        position: "absolute",
        left: `${left - origin.left}px`,
        top: `${top - origin.top}px`,
        width: `${right - left}px`,
        height: `${bottom - top}px`,
        "background-color": group.plate,
        "pointer-events": "none",
        "z-index": "0",
      });
    }
  }
}

export function SubtitleOverlay(props: SubtitleOverlayProps) {
  const rootRef = useRef<HTMLDivElement>(null);
  const latest = useRef(props);
  useEffect(() => {
    latest.current = props;
  });

  const { active, tracks, onTimeUpdate, onSubtitleChange, displayMode, translationTrackIds, cueTextOptions } = props;
  const { canvasWidth, canvasHeight, videoAreaWidth, videoAreaHeight } = props;
  const sizes = useMemo(
    () => ({ canvasWidth, canvasHeight, videoAreaWidth, videoAreaHeight }),
    [canvasWidth, canvasHeight, videoAreaWidth, videoAreaHeight],
  );
  // Any edit makes a new track list; the same shown ids keep the nodes, so a cue moved elsewhere
  // rewrites nothing here.
  const shownIds = useRef<string[]>([]);
  const trackIds = useMemo(() => {
    const next = shownTrackIds(tracks, translationTrackIds, displayMode);
    const now = shownIds.current;
    if (next.length !== now.length || next.some((id, i) => id !== now[i])) shownIds.current = next;
    return shownIds.current;
  }, [tracks, translationTrackIds, displayMode]);

  useEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    const nodes = new OverlayNodes(root);
    if (!active) return nodes.clear();
    const textOf = (cue: ShownCue) => stripClauseEnding(cue.content ?? "", cueTextOptions);
    const evaluate = (force: boolean) => {
      const p = latest.current;
      const cues = trackIds.length ? p.getVisibleSubtitles({ trackIds, time: p.getCurrentTime() }) : [];
      nodes.update(cues, textOf, sizes, force);
    };
    evaluate(true);
    const offTime = onTimeUpdate(() => evaluate(false));
    const offEdit = onSubtitleChange(() => evaluate(false));
    return () => {
      offTime();
      offEdit();
      nodes.clear();
    };
  }, [active, trackIds, sizes, cueTextOptions, onTimeUpdate, onSubtitleChange]);

  return (
    <div
      ref={rootRef}
      data-subtitle-overlay=""
      className="pointer-events-none absolute overflow-visible"
      style={{
        width: videoAreaWidth,
        height: videoAreaHeight,
        left: "50%",
        top: "50%",
        transform: "translate(-50%, -50%)",
      }}
    />
  );
}
