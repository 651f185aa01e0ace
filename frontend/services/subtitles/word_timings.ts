// A finished job's artifacts (the result description and the word timings),
// from memory, disk or the backend, and the cue blocks built from them.
import type { Json, SubtitleCue } from "../../platform/commands";
import { normalizeLanguageCode } from "../../editor_core/stores/language_codes";
import type { SubtitleResultArtifact, WordTimingArtifact } from "./backend_jobs";
import { detectScriptLanguage, resolveSourceLanguage } from "./source_language";
import type { SubtitleContext } from "./subtitle_context";

export async function getResultArtifact(ctx: SubtitleContext, jobId: string): Promise<SubtitleResultArtifact> {
  const cached = ctx.jobs.cachedArtifacts[jobId] as SubtitleResultArtifact | undefined;
  if (cached) return cached;
  const artifact = await ctx.deps.backend.getSubtitleResultArtifact(jobId);
  ctx.jobs.setEntry("cachedArtifacts", jobId, artifact);
  return artifact;
}

export async function getWordTimings(
  ctx: SubtitleContext,
  jobId: string,
  projectId?: string,
): Promise<WordTimingArtifact> {
  const cached = ctx.jobs.cachedWordArtifacts[jobId] as WordTimingArtifact | undefined;
  if (cached) return cached;
  const mapping = Object.values(ctx.jobs.subtitleTrackMap).find((m) => m.jobId === jobId);
  if (mapping) {
    try {
      const stored = await ctx.deps.commands("load_word_timing_artifact", { projectId: mapping.projectId, jobId });
      if (stored) {
        ctx.jobs.setEntry("cachedWordArtifacts", jobId, stored);
        return stored as unknown as WordTimingArtifact;
      }
    } catch {
      // Fetched again below.
    }
  }
  const artifact = await ctx.deps.backend.getWordTimings(jobId);
  ctx.jobs.setEntry("cachedWordArtifacts", jobId, artifact);
  const owner = projectId ?? mapping?.projectId;
  if (owner) await storeWordTimings(ctx, owner, jobId, artifact);
  return artifact;
}

export async function storeWordTimings(
  ctx: SubtitleContext,
  projectId: string,
  jobId: string,
  artifact: WordTimingArtifact,
): Promise<void> {
  try {
    await ctx.deps.commands("save_word_timing_artifact", {
      projectId,
      jobId,
      artifact: artifact as unknown as Json,
    });
  } catch {
    // The backend still has it.
  }
}

/** The job's language: the words' scripts, then the backend's detection, then the request. */
export async function jobSourceLanguage(
  ctx: SubtitleContext,
  jobId: string,
  words: WordTimingArtifact,
): Promise<string> {
  const fromScripts = detectScriptLanguage(words.tokens);
  if (fromScripts) return fromScripts;
  let detectedLanguage: string | null | undefined;
  try {
    detectedLanguage = (await getResultArtifact(ctx, jobId)).detectedLanguage;
  } catch {
    detectedLanguage = null;
  }
  return resolveSourceLanguage({ tokens: [], detectedLanguage, artifactLanguage: words.sourceLanguage });
}

export const normalizedLanguage = (code: string) => normalizeLanguageCode(code) ?? code;

/** Cue blocks of the words with the line settings of their language. */
export async function buildCueBlocks(
  ctx: SubtitleContext,
  words: WordTimingArtifact,
  language: string,
): Promise<SubtitleCue[]> {
  const { maxLines, maxCharsPerLine } = ctx.segmentationConfig(language);
  return ctx.deps.commands("build_subtitle_blocks_from_timed_tokens", {
    tokens: words.tokens,
    config: { sourceLanguage: language, maxLines, maxCharsPerLine },
  });
}
