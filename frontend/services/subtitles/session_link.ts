// The pipeline follows the account session. Jobs left open by an earlier run
// are resumed once a user is signed in and the native side keeps that user's
// files (their results land in the user's stored projects); signing out stops
// every poll, and the jobs still open wait in the persisted store for the next
// sign-in.
import type { SubtitleService } from "./subtitle_service";
import { messageOf } from "../../editor_core/error_text";

export interface SubtitleSessionLink {
  /** The user's storage scope is set: resume, once per signed-in user. */
  userReady(userId: string): void;
  signedOut(): void;
}

export function linkSubtitlesToSession(
  subtitles: () => Pick<SubtitleService, "resumeActiveJobs" | "stopAll">,
): SubtitleSessionLink {
  // A token refresh applies the scope again; one resume per sign-in is enough.
  let resumedFor: string | null = null;
  return {
    userReady(userId) {
      if (resumedFor === userId) return;
      if (resumedFor !== null) subtitles().stopAll();
      resumedFor = userId;
      void subtitles()
        .resumeActiveJobs()
        .catch((error: unknown) => console.error("[subtitle] Failed to resume jobs:", messageOf(error)));
    },
    signedOut() {
      resumedFor = null;
      subtitles().stopAll();
    },
  };
}
