// The in-memory project and media shapes, declared once: the editor core's
// managers work on them and the record layer (services/storage) stores them
// (keys, migrations, serialisation).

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

export type TrackType = "video" | "text" | "audio";
export type ElementType = "video" | "image" | "audio" | "text";

interface ElementBase {
  id: string;
  name: string;
  type: ElementType;
  startTime: number;
  duration: number;
  trimStart: number;
  trimEnd: number;
  [key: string]: unknown;
}

export interface VideoElement extends ElementBase {
  type: "video";
  mediaId?: string;
  muted?: boolean;
  transform?: Transform;
  opacity?: number;
}

export interface ImageElement extends ElementBase {
  type: "image";
  mediaId?: string;
  transform?: Transform;
  opacity?: number;
}

export interface AudioElement extends ElementBase {
  type: "audio";
  sourceType?: "upload" | "library";
  mediaId?: string;
  sourceUrl?: string;
  volume?: number;
  muted?: boolean;
}

export interface TextElement extends ElementBase {
  type: "text";
  content: string;
  fontSize?: number;
  fontFamily?: string;
  color?: string;
  backgroundColor?: string;
  strokeColor?: string;
  strokeWidth?: number;
  maxWidth?: number;
  textAlign?: string;
  fontWeight?: string;
  fontStyle?: string;
  textDecoration?: string;
  transform?: Transform;
  opacity?: number;
  sentenceIndex?: number;
  clauseGroupIndex?: number;
  clauseGroupId?: string;
  speakerId?: string;
}

export type TimelineElement = VideoElement | ImageElement | AudioElement | TextElement;

export interface TimelineTrack {
  id: string;
  name: string;
  type: TrackType;
  elements: TimelineElement[];
  muted?: boolean;
  isMain?: boolean;
  hidden?: boolean;
  [key: string]: unknown;
}

export interface CanvasSize {
  width: number;
  height: number;
}

export type Background = { type: "color"; color: string } | { type: "blur"; blurIntensity?: number };

export interface ProjectSettings {
  fps: number;
  canvasSize: CanvasSize;
  originalCanvasSize: CanvasSize | null;
  background: Background;
  sourceLanguage: string;
  translationLanguage: string;
  waveformBucketMs?: number;
  [key: string]: unknown;
}

export interface ClauseGroupRecord {
  id: string;
  mediaId: string;
  envelope: { start: number; end: number };
  sentenceIndex: number;
  revision: number;
  speakerId?: string;
  sourceText?: string;
  translatedTextByLang?: Record<string, string>;
}

export type ClauseGroupMap = Record<string, ClauseGroupRecord[]>;

export interface Project {
  metadata: ProjectMetadata;
  tracks: TimelineTrack[];
  bookmarks: number[];
  settings: ProjectSettings;
  version: number;
  timelineViewState?: TimelineViewState;
  clauseGroups: ClauseGroupMap;
  dubbingData: Record<string, unknown>;
}

export type MediaType = "video" | "audio" | "image";
export type SourceStatus = "resolved" | "unresolved";
export type SourceErrorCode = "missing" | "invalid_path" | "permission_denied" | "unknown";
export type WaveformStatus = "pending" | "generating" | "ready" | "failed" | "not_available";

/** A media item's stored fields (the media record). */
export interface MediaRecord {
  id: string;
  name: string;
  type: MediaType;
  sourcePath: string;
  sourceStatus: SourceStatus;
  sourceErrorCode?: SourceErrorCode;
  size: number;
  lastModified: number;
  width?: number;
  height?: number;
  duration?: number;
  thumbnailUrl?: string;
  ephemeral?: boolean;
  fps?: number;
  fpsNumerator?: number;
  fpsDenominator?: number;
  timebaseNumerator?: number;
  timebaseDenominator?: number;
  codec?: string;
  pixFmt?: string;
  audioCodec?: string;
  audioStreamCount?: number;
  needsCliDecode?: boolean;
  waveformStatus?: WaveformStatus;
  waveformVersion?: number;
  waveformUpdatedAt?: number | string;
  waveformPath?: string;
  waveformReadyUntilSec?: number;
  waveformErrorCode?: string;
  subtitleStatus?: string;
  subtitleJobId?: string;
  subtitleTrackId?: string;
  subtitleMediaFingerprint?: string;
}

/** A media item of the open project: its record with the file object and served address. */
export type MediaAsset = Omit<MediaRecord, "size" | "lastModified" | "sourcePath"> & {
  sourcePath?: string;
  file: File;
  url?: string;
};

export function isResolved(asset: MediaAsset): boolean {
  return asset.sourceStatus === "resolved" && !!asset.sourcePath;
}

/** The media file's modification time in ms, when known. */
export function fileLastModified(asset: MediaAsset): number | undefined {
  const t = asset.file?.lastModified;
  return t && t > 0 ? t : undefined;
}

/** An audio item, or a video whose audio stream count is unknown or above 0. */
export function hasSound(asset: MediaAsset): boolean {
  return (
    asset.type === "audio" || (asset.type === "video" && (asset.audioStreamCount == null || asset.audioStreamCount > 0))
  );
}
