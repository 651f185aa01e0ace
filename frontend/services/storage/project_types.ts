// The stored project, schema version 9. The in-memory project (tracks,
// elements, settings, clause groups) is the editor core's model, declared once.
import type { Project } from "../../editor_core/model";

export type {
  Background as ProjectBackground,
  Project,
  ProjectSettings,
  TimelineElement,
  TimelineTrack,
  TrackType,
} from "../../editor_core/model";

export const PROJECT_SCHEMA_VERSION = 9;

export interface Transform {
  scale: number;
  position: { x: number; y: number };
  rotate: number;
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
