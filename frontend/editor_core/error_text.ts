// The text of a failure as the interface shows or logs it: an error's message,
// a thrown text as it is, and "" for anything else, so callers can fall back
// to their own wording with `||`.
export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : "";
}
