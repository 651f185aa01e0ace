export interface PlayerError {
  code: string;
  message: string;
}

export function normalizePlayerError(error: unknown): PlayerError {
  if (typeof error === "string") return { code: "backend_error", message: error };
  if (error && typeof error === "object" && "code" in error && "message" in error) {
    const e = error as { code: unknown; message: unknown };
    return { code: String(e.code), message: String(e.message) };
  }
  if (error instanceof Error) return { code: "frontend_error", message: error.message };
  return { code: "unknown_error", message: String(error) };
}
