// The warning shown when stale takes are about to be heard or mixed with their old audio.
export function staleWarningText(count: number): string {
  return `${count} take${count === 1 ? "" : "s"} stale — regenerate for up-to-date audio`;
}
