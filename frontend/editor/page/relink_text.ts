// The texts of the relink banner and of its size question.
const KIB = 1024;

/** 1536 -> "1.5 KB"; a missing or negative size is "unknown". */
export function formatFileSize(bytes: number | null | undefined): string {
  if (bytes == null || !Number.isFinite(bytes) || bytes < 0) return "unknown";
  if (bytes < KIB) return `${bytes} B`;
  if (bytes < KIB * KIB) return `${(bytes / KIB).toFixed(1)} KB`;
  if (bytes < KIB * KIB * KIB) return `${(bytes / (KIB * KIB)).toFixed(1)} MB`;
  return `${(bytes / (KIB * KIB * KIB)).toFixed(1)} GB`;
}

export function missingSourcesHeader(count: number): string {
  return `${count} source file${count === 1 ? " is" : "s are"} missing or inaccessible`;
}

export function sizeMismatchQuestion(expected: number | null | undefined, actual: number | null | undefined): string {
  return `Selected file size differs from the original (${formatFileSize(expected)} -> ${formatFileSize(actual)}). Relink anyway?`;
}
