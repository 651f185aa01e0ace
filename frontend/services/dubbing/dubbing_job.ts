// One dubbing job on the maker's backend: created, followed through realtime
// notifications with status polls as the safety net, and its takes fetched
// and stored on disk five at a time.
import type { ChannelStatus } from "../account/account_client";
import type { BackendJobService, DubbingSegmentRequest } from "../subtitles/backend_jobs";

export const JOB_TIMEOUT_MS = 600_000;
export const SUBSCRIBED_POLL_MS = 15_000;
export const UNSUBSCRIBED_POLL_MS = 2_000;
export const SEGMENT_SLICE = 5;

export interface DubbingJobStatus {
  state: string;
  errorCode?: string | null;
}

export interface DubbingJobDeps {
  backend: Pick<BackendJobService, "createDubbingJob" | "getDubbingJobStatus" | "getDubbingSegment">;
  /** Follows the job's row in the account service; returns the channel's removal. */
  followJob(jobId: string, onChange: () => void, onStatus: (status: ChannelStatus) => void): () => void;
  /** Stores a take's audio (`save_dubbing_audio`); answers the stored file's path. */
  saveAudio(args: { projectId: string; mediaId: string; clauseGroupId: string; audioBase64: string }): Promise<string>;
}

export interface StoredSegment {
  takeId: string;
  /** The path `save_dubbing_audio` answered, never one from the backend. */
  audioArtifactPath: string;
  actualDurationMs: number;
}

/** Waits until the job is "completed" or "failed"; fails with "Dubbing job timed out" after `timeoutMs`. */
export function waitForDubbingJob(
  deps: Pick<DubbingJobDeps, "backend" | "followJob">,
  jobId: string,
  { timeoutMs = JOB_TIMEOUT_MS }: { timeoutMs?: number } = {},
): Promise<DubbingJobStatus> {
  return new Promise((resolve, reject) => {
    let over = false;
    let polling = false;
    let subscribed = false;
    let next: ReturnType<typeof setTimeout> | null = null;

    const end = (finish: () => void) => {
      if (over) return;
      over = true;
      clearTimeout(overall);
      if (next) clearTimeout(next);
      removeChannel();
      finish();
    };
    const schedule = () => {
      if (over) return;
      if (next) clearTimeout(next);
      next = setTimeout(
        () => {
          next = null;
          void poll();
        },
        subscribed ? SUBSCRIBED_POLL_MS : UNSUBSCRIBED_POLL_MS,
      );
    };
    const poll = async () => {
      if (over || polling) return;
      polling = true;
      try {
        const status = await deps.backend.getDubbingJobStatus(jobId);
        if (status.state === "completed" || status.state === "failed") {
          end(() => resolve(status));
          return;
        }
      } catch {
        // A failed read waits for the next poll.
      } finally {
        polling = false;
      }
      schedule();
    };

    const removeChannel = deps.followJob(
      jobId,
      () => void poll(),
      (status) => {
        subscribed = status === "SUBSCRIBED";
      },
    );
    const overall = setTimeout(() => end(() => reject(new Error("Dubbing job timed out"))), timeoutMs);
    void poll();
  });
}

/**
 * Creates the job, waits for it, then fetches and stores its takes in slices
 * of five; each stored take is handed over before the next slice starts. The
 * first failing fetch or store fails the run once its slice has settled.
 */
export async function runDubbingJob(
  deps: DubbingJobDeps,
  args: {
    projectId: string;
    mediaId: string;
    segments: DubbingSegmentRequest[];
    onJobCreated?(jobId: string): void;
    onSegmentStored?(segment: StoredSegment): void | Promise<void>;
  },
): Promise<{ jobId: string; stored: StoredSegment[] }> {
  const { projectId, mediaId, segments } = args;
  const { jobId } = await deps.backend.createDubbingJob({ projectId, mediaId, segments });
  args.onJobCreated?.(jobId);
  const status = await waitForDubbingJob(deps, jobId, { timeoutMs: JOB_TIMEOUT_MS });
  if (status.state === "failed") throw new Error(status.errorCode || "Dubbing job failed");
  if (status.state !== "completed") throw new Error(`Unexpected dubbing job state: ${status.state}`);

  const stored: StoredSegment[] = [];
  for (let at = 0; at < segments.length; at += SEGMENT_SLICE) {
    const failures: unknown[] = [];
    await Promise.all(
      segments.slice(at, at + SEGMENT_SLICE).map(async ({ clauseGroupId }) => {
        try {
          const segment = await deps.backend.getDubbingSegment(jobId, clauseGroupId);
          const path = await deps.saveAudio({ projectId, mediaId, clauseGroupId, audioBase64: segment.audioBase64 });
          const record = { takeId: clauseGroupId, audioArtifactPath: path, actualDurationMs: segment.durationMs };
          stored.push(record);
          await args.onSegmentStored?.(record);
        } catch (error) {
          failures.push(error);
        }
      }),
    );
    if (failures.length > 0) throw failures[0];
  }
  return { jobId, stored };
}
