// The stored project, schema version 9, and its in-memory form.

export const PROJECT_SCHEMA_VERSION = 9;

export type TrackType = "video" | "text" | "audio";

export interface Transform {
  scale: number;
  position: { x: number; y: number };
  rotate: number;
}

export interface ElementBase {
  id: string;
  name: string;
  type: string;
  startTime: number;
  duration: number;
  trimStart: number;
  trimEnd: number;
  [key: string]: unknown;
}

export interface TimelineTrack {
  id: string;
  name: string;
  type: TrackType;
  elements: ElementBase[];
  muted?: boolean;
  isMain?: boolean;
  hidden?: boolean;
  [key: string]: unknown;
}

export type ProjectBackground = { type: "color"; color: string } | { type: "blur"; blurIntensity?: number };

export interface ProjectSettings {
  fps: number;
  canvasSize: { width: number; height: number };
  originalCanvasSize: { width: number; height: number } | null;
  background: ProjectBackground;
  sourceLanguage: string;
  translationLanguage: string;
}

export interface TimelineViewState {
  zoomLevel: number;
  scrollLeft: number;
  playheadTime: number;
}

export interface ProjectMetadata {
  id: string;
  name: string;
  thumbnail?: string;
  duration: number;
  createdAt: Date;
  updatedAt: Date;
  folderId: string | null;
}

/** The project as the interface holds it. */
export interface Project {
  metadata: ProjectMetadata;
  tracks: TimelineTrack[];
  bookmarks: number[];
  settings: ProjectSettings;
  version: number;
  timelineViewState?: TimelineViewState;
  clauseGroups: Record<string, unknown[]>;
  dubbingData: Record<string, unknown>;
}

/** The project as stored: dates as ISO text. */
export interface ProjectRecord extends Omit<Project, "metadata"> {
  metadata: Omit<ProjectMetadata, "createdAt" | "updatedAt"> & { createdAt: string; updatedAt: string };
}

/** The library's view of a project. */
export interface ProjectSummary {
  id: string;
  name: string;
  thumbnail?: string;
  folderId: string | null;
  duration: number;
  createdAt: Date;
  updatedAt: Date;
}

export interface FolderRecord {
  id: string;
  name: string;
  createdAt: Date;
  updatedAt: Date;
}
