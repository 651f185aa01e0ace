// The one error of a refused relink, with its code.
export type RelinkErrorCode =
  "size_mismatch" | "unsupported_media_kind" | "media_kind_mismatch" | "probe_failed" | "unreadable_source";

const CODES_IN_SEARCH_ORDER: RelinkErrorCode[] = [
  "size_mismatch",
  "unsupported_media_kind",
  "media_kind_mismatch",
  "probe_failed",
  "unreadable_source",
];

export class RelinkValidationError extends Error {
  override readonly name = "RelinkValidationError";
  constructor(
    readonly code: RelinkErrorCode,
    message: string,
    readonly expectedSize?: number,
    readonly actualSize?: number,
  ) {
    super(message);
  }

  /** From a native failure text such as "probe_failed: Failed to open …". */
  static fromNative(message: string | undefined): RelinkValidationError {
    const text = message || "Failed to validate relink file";
    const lower = text.toLowerCase();
    const code = CODES_IN_SEARCH_ORDER.find((c) => lower.includes(c));
    if (!code) return new RelinkValidationError("probe_failed", text);
    return new RelinkValidationError(code, text.replace(/^[A-Za-z_]+:\s*/, ""));
  }
}
