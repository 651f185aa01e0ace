// The stored project, schema version 9. The in-memory project (tracks,
// elements, settings, clause groups) is the editor core's model, declared once.
import type { Project, ProjectMetadata } from "../../editor_core/model";

export type {
  Background as ProjectBackground,
  Project,
  ProjectMetadata,
  ProjectSettings,
  TimelineElement,
  TimelineTrack,
  TimelineViewState,
  TrackType,
  Transform,
} from "../../editor_core/model";

export const PROJECT_SCHEMA_VERSION = 9;

/** The project as stored: dates as ISO text. */
export interface ProjectRecord extends Omit<Project, "metadata"> {
  metadata: Omit<ProjectMetadata, "createdAt" | "updatedAt"> & { createdAt: string; updatedAt: string };
}

/** The library's view of a project. */
export interface ProjectSummary {
  id: string;
  name: string;
  /** Whether the project has a picture; a card reads it from the stored record when it shows. */
  hasThumbnail: boolean;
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
