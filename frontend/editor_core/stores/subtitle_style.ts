import { createStore, type StateCreator } from "zustand/vanilla";
import type { CanvasSize } from "../model";
import { defaultSubtitleStyle, type SubtitleStyle } from "./cue_style";

export interface SubtitleStyleState {
  projectStyles: Record<string, SubtitleStyle>;
  getProjectStyle(projectId: string, canvasSize: CanvasSize): SubtitleStyle;
  setProjectStyle(projectId: string, style: SubtitleStyle): void;
}

export const subtitleStyleCreator: StateCreator<SubtitleStyleState> = (set, get) => ({
  projectStyles: {},
  getProjectStyle(projectId, canvasSize) {
    return get().projectStyles[projectId] ?? defaultSubtitleStyle(canvasSize);
  },
  setProjectStyle(projectId, style) {
    set({ projectStyles: { ...get().projectStyles, [projectId]: style } });
  },
});

export const SUBTITLE_STYLE_PERSISTED = ["projectStyles"] as const;

export function createSubtitleStyleStore() {
  return createStore<SubtitleStyleState>()(subtitleStyleCreator);
}
