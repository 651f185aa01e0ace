// The per-take and per-speaker views the panels read: labels, colours, voices,
// slot and audio lengths, fit figures and the placeholder wave.
import type { ClauseGroupRecord } from "../../../editor_core/model";
import type { DubbingMediaData, DubTake, TakeStatus } from "../../../editor_core/dubbing";
import type { DubVoice } from "../../../services/dubbing";
import { DEFAULT_EMOTION, speakerColor } from "./catalog";

export interface DubSpeakerView {
  speakerId: string | null;
  label: string;
  initials: string;
  color: string;
  index: number;
  clauseGroupIds: string[];
  voiceId: string | null;
  origin: "manual" | "diarized";
}

export interface DubTakeView {
  takeId: string;
  clauseGroupIds: string[];
  clauseGroupId: string;
  index: number;
  speakerId: string | null;
  speakerLabel: string;
  color: string;
  start: number;
  end: number;
  slotSec: number;
  text: string;
  original: string;
  revision: number;
  voiceId: string | null;
  status: TakeStatus;
  /** Why the last request failed. */
  error: string | null;
  baseAudioSec: number;
  speed: number;
  effAudioSec: number;
  pitch: number;
  emotion: string;
  padStartMs: number;
  autoFit: boolean;
  fitRatio: number;
  overflow: boolean;
  bigOverflow: boolean;
  slack: boolean;
  speedToFit: number;
  wave: number[];
}

export interface Readiness {
  total: number;
  ready: number;
  stale: number;
  attention: number;
  untranslated: number;
}

export const OVERFLOW_RATIO = 1.02;
export const BIG_OVERFLOW_RATIO = 1.35;
export const SLACK_RATIO = 0.94;

const round2 = (v: number) => Math.round(v * 100) / 100;

/** The speed that makes the audio fill its slot, two decimals, within 0.5..2; 1 without audio or slot. */
export function speedToFit(baseAudioSec: number, slotSec: number): number {
  if (baseAudioSec <= 0 || slotSec <= 0) return 1;
  return Math.min(2, Math.max(0.5, round2(baseAudioSec / slotSec)));
}

function mulberry32(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function idHash(id: string): number {
  let h = 17;
  for (let i = 0; i < id.length; i++) h = (Math.imul(h, 31) + id.charCodeAt(i)) >>> 0;
  return h;
}

/** Placeholder bar heights (0.06..1) for a take's mix block, the same for the same id and slot. */
export function takeWave(takeId: string, slotSec: number): number[] {
  const n = Math.max(10, Math.round(slotSec * 26));
  const draw = mulberry32(idHash(takeId));
  let r = 0.4;
  const bars: number[] = [];
  for (let i = 0; i < n; i++) {
    const jump = draw();
    if (jump < 0.16) r = 0.55 + draw() * 0.45;
    r = r * (0.86 + draw() * 0.1);
    const a = 0.25 + draw() * 0.75;
    let height = Math.min(1, Math.max(0.06, r * a));
    const d = Math.min(i, n - 1 - i);
    if (d < 2) height *= 0.45 + d * 0.25;
    bars.push(height);
  }
  return bars;
}

/** How the effective audio sits in the slot. */
export function fitFigures(args: { status: TakeStatus; baseAudioSec: number; speed: number; slotSec: number }) {
  const { status, baseAudioSec, speed, slotSec } = args;
  const effAudioSec = status === "ready" && baseAudioSec > 0 ? baseAudioSec / speed : 0;
  const fitRatio = slotSec > 0 ? effAudioSec / slotSec : 0;
  return {
    effAudioSec,
    fitRatio,
    overflow: status === "ready" && fitRatio > OVERFLOW_RATIO,
    bigOverflow: status === "ready" && fitRatio > BIG_OVERFLOW_RATIO,
    slack: fitRatio > 0 && fitRatio < SLACK_RATIO,
  };
}

export function initialsOf(label: string): string {
  const words = label.trim().split(/\s+/).filter(Boolean);
  const initials = words
    .slice(0, 2)
    .map((w) => Array.from(w)[0] ?? "")
    .join("")
    .toUpperCase();
  return initials || "?";
}

export interface TakeTexts {
  text: string;
  original: string;
}

/** Speakers in order of first appearance (groups without one as one speaker), then the manual ones. */
export function buildSpeakers(args: {
  groups: readonly ClauseGroupRecord[];
  data: DubbingMediaData;
  voices: readonly DubVoice[];
}): DubSpeakerView[] {
  const ids: (string | null)[] = [];
  for (const g of args.groups) {
    const id = g.speakerId ?? null;
    if (!ids.includes(id)) ids.push(id);
  }
  const manual = args.data.manualSpeakers ?? [];
  for (const id of manual) if (!ids.includes(id)) ids.push(id);
  return ids.map((speakerId, k) => {
    const label = (speakerId && args.data.speakerNames?.[speakerId]) || `Speaker ${k + 1}`;
    const cast = speakerId ? args.data.speakerVoices[speakerId]?.voiceId : undefined;
    const fallback = args.voices.length > 0 ? args.voices[k % args.voices.length].voiceId : null;
    return {
      speakerId,
      label,
      initials: initialsOf(label),
      color: speakerColor(k),
      index: k,
      clauseGroupIds: [],
      voiceId: cast ?? fallback,
      origin: speakerId && manual.includes(speakerId) ? "manual" : "diarized",
    };
  });
}

/** Whether two views hold the same values (arrays compared item by item). */
function sameView(a: DubTakeView, b: DubTakeView): boolean {
  const keys = Object.keys(b) as (keyof DubTakeView)[];
  if (Object.keys(a).length !== keys.length) return false;
  return keys.every((key) => {
    const x = a[key];
    const y = b[key];
    if (x === y) return true;
    return Array.isArray(x) && Array.isArray(y) && x.length === y.length && x.every((v, i) => v === y[i]);
  });
}

/** What a take's view is made from: the same inputs give the same view. */
interface ViewInputs {
  take: DubTake;
  groups: readonly (ClauseGroupRecord | undefined)[];
  index: number;
  label: string | undefined;
  color: string | undefined;
  speakerVoiceId: string | null | undefined;
  text: string;
  original: string;
}

const inputsOf = new WeakMap<DubTakeView, ViewInputs>();

function sameInputs(a: ViewInputs | undefined, b: ViewInputs): boolean {
  return (
    !!a &&
    a.take === b.take &&
    a.index === b.index &&
    a.label === b.label &&
    a.color === b.color &&
    a.speakerVoiceId === b.speakerVoiceId &&
    a.text === b.text &&
    a.original === b.original &&
    a.groups.length === b.groups.length &&
    a.groups.every((g, i) => g === b.groups[i])
  );
}

/**
 * One view per take, in take order; fills each speaker's clause groups on the way.
 * A take whose view did not change keeps the `previous` object (and its wave), so
 * the memoised rows and blocks of a large project skip it on every derivation;
 * a take whose stored record, groups, speaker and texts are the ones its previous
 * view was made from is not worked out again.
 */
export function buildTakeViews(args: {
  takes: readonly DubTake[];
  groupsById: ReadonlyMap<string, ClauseGroupRecord>;
  speakers: DubSpeakerView[];
  textsOf(take: DubTake): TakeTexts;
  previous?: ReadonlyMap<string, DubTakeView>;
}): DubTakeView[] {
  return args.takes.map((take, i): DubTakeView => {
    const members = take.clauseGroupIds.map((id) => args.groupsById.get(id));
    const groups = members.filter((g) => !!g);
    const speakerId = groups[0]?.speakerId ?? null;
    const speaker = args.speakers.find((s) => s.speakerId === speakerId);
    speaker?.clauseGroupIds.push(...take.clauseGroupIds);
    const { text, original } = args.textsOf(take);
    const inputs: ViewInputs = {
      take,
      groups: members,
      index: i + 1,
      label: speaker?.label,
      color: speaker?.color,
      speakerVoiceId: speaker?.voiceId,
      text,
      original,
    };
    const prev = args.previous?.get(take.id);
    if (prev && sameInputs(inputsOf.get(prev), inputs)) return prev;
    const start = groups.length > 0 ? Math.min(...groups.map((g) => g.envelope.start)) : 0;
    const end = groups.length > 0 ? Math.max(...groups.map((g) => g.envelope.end)) : 0;
    const slotSec = end - start;
    const baseAudioSec = take.actualDurationMs ? take.actualDurationMs / 1000 : 0;
    const speed = take.speed ?? 1;
    const view: DubTakeView = {
      takeId: take.id,
      clauseGroupIds: take.clauseGroupIds,
      clauseGroupId: take.clauseGroupIds[0],
      index: i + 1,
      speakerId,
      speakerLabel: speaker?.label ?? "Speaker 1",
      color: speaker?.color ?? speakerColor(0),
      start,
      end,
      slotSec,
      text,
      original,
      revision: groups.reduce((max, g) => Math.max(max, g.revision ?? 0), 0),
      voiceId: take.voiceId ?? speaker?.voiceId ?? null,
      status: take.status,
      error: take.status === "failed" && typeof take.lastError === "string" ? take.lastError : null,
      baseAudioSec,
      speed,
      pitch: take.pitch ?? 0,
      emotion: take.emotion ?? DEFAULT_EMOTION,
      padStartMs: take.padStartMs ?? 0,
      autoFit: take.autoFit ?? false,
      speedToFit: speedToFit(baseAudioSec, slotSec),
      wave: prev && prev.slotSec === slotSec ? prev.wave : takeWave(take.id, slotSec),
      ...fitFigures({ status: take.status, baseAudioSec, speed, slotSec }),
    };
    const result = prev && sameView(prev, view) ? prev : view;
    inputsOf.set(result, inputs);
    return result;
  });
}

export function readinessOf(takes: readonly DubTakeView[]): Readiness {
  return {
    total: takes.length,
    ready: takes.filter((t) => t.status === "ready").length,
    stale: takes.filter((t) => t.status === "stale").length,
    attention: takes.filter((t) => t.bigOverflow).length,
    untranslated: takes.filter((t) => t.original.trim() !== "" && t.text.trim() === "").length,
  };
}

/** The first take with start <= time < end. */
export function takeAt(takes: readonly DubTakeView[], time: number): string | null {
  if (!Number.isFinite(time)) return null;
  return takes.find((t) => t.start <= time && time < t.end)?.takeId ?? null;
}
