/**
 * The address under which the webview can load a local file (media, pictures)
 * through the shell's asset protocol. Only files the shell allows are served.
 */
export function convertFileSrc(filePath: string, protocol = "asset"): string {
  return `${protocol}://localhost/${encodeURIComponent(filePath)}`;
}
