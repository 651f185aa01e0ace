// Group texts to the translation endpoint: batches of ten, ten batches in
// flight, then each failed group alone after growing delays.
import type { BackendJobService, TranslationRequestGroup } from "../backend_jobs";
import { Semaphore } from "./locks";
import { messageOf } from "../../../editor_core/error_text";

export const GROUPS_PER_BATCH = 10;
export const BATCHES_IN_FLIGHT = 10;
export const RETRY_DELAYS_MS = [1000, 3000, 9000];
export const RETRY_JITTER_MS = 250;
export const SINGLE_GROUP_REQUESTS_IN_FLIGHT = 3;

export interface BatchDeps {
  backend: Pick<BackendJobService, "translate">;
  sleep(ms: number): Promise<void>;
  random(): number;
}

export interface BatchLanguages {
  targetLanguage: string;
  sourceLanguage: string;
}

export interface BatchResult {
  texts: Map<number, string>;
  failed: number[];
}

export async function translateBatchWithRetry(
  deps: BatchDeps,
  languages: BatchLanguages,
  groups: TranslationRequestGroup[],
  limits: { batches: Semaphore; singles: Semaphore },
): Promise<BatchResult> {
  const texts = new Map<number, string>();
  // Failed groups with their last failure code, if one was given.
  const failed = new Map<number, string | undefined>();
  try {
    // The batch's slot is held for its one request, not through its retries.
    const reply = await limits.batches.run(() => deps.backend.translate({ groups, ...languages }));
    for (const t of reply.translations ?? []) texts.set(t.groupIndex, t.text);
    for (const f of reply.failedGroups ?? []) failed.set(f.groupIndex, f.code);
    // A group the reply forgot is failed too, so that it is retried and reported.
    for (const g of groups)
      if (!texts.has(g.groupIndex) && !failed.has(g.groupIndex)) failed.set(g.groupIndex, undefined);
    for (const index of texts.keys()) failed.delete(index);
  } catch (error) {
    console.warn("[subtitle] translation batch attempt failed:", messageOf(error));
    for (const g of groups) failed.set(g.groupIndex, undefined);
  }
  const byIndex = new Map(groups.map((g) => [g.groupIndex, g]));
  for (const delay of RETRY_DELAYS_MS) {
    if (failed.size === 0) break;
    await deps.sleep(delay + Math.floor(deps.random() * RETRY_JITTER_MS));
    await Promise.all(
      [...failed.entries()].map(([index, code]) =>
        limits.singles.run(async () => {
          try {
            const reply = await deps.backend.translate({
              groups: [byIndex.get(index)!],
              ...languages,
              ...(code ? { retryReason: code } : {}),
            });
            const done = (reply.translations ?? []).find((t) => t.groupIndex === index);
            if (done) {
              texts.set(index, done.text);
              failed.delete(index);
              return;
            }
            const again = (reply.failedGroups ?? []).find((f) => f.groupIndex === index);
            if (again) failed.set(index, again.code);
          } catch {
            // Still failed, with its last code.
          }
        }),
      ),
    );
  }
  return { texts, failed: [...failed.keys()].sort((a, b) => a - b) };
}

/** Every request, batched; progress rises by each batch's successes. */
export async function translateGroups(
  deps: BatchDeps,
  languages: BatchLanguages,
  requests: TranslationRequestGroup[],
  onBatchDone: (succeeded: number) => void = () => {},
): Promise<BatchResult> {
  const batches: TranslationRequestGroup[][] = [];
  for (let i = 0; i < requests.length; i += GROUPS_PER_BATCH) batches.push(requests.slice(i, i + GROUPS_PER_BATCH));
  const limits = {
    batches: new Semaphore(BATCHES_IN_FLIGHT),
    singles: new Semaphore(SINGLE_GROUP_REQUESTS_IN_FLIGHT),
  };
  const results = await Promise.all(
    batches.map(async (batch) => {
      const result = await translateBatchWithRetry(deps, languages, batch, limits);
      onBatchDone(result.texts.size);
      return result;
    }),
  );
  const texts = new Map<number, string>();
  const failed: number[] = [];
  for (const r of results) {
    for (const [k, v] of r.texts) texts.set(k, v);
    failed.push(...r.failed);
  }
  return { texts, failed: failed.sort((a, b) => a - b) };
}
