// Library thumbnails decoded at the size their card shows, not the canvas
// size they were rendered at (a 1280 x 720 picture is 3.7 MB decoded; a card's
// is a tenth of that). A few recent ones are kept, so scrolling back or
// clearing a search does not decode them again.
const KEEP = 48;
const recent = new Map<string, Promise<ImageBitmap | null>>();

async function decodeSmall(dataUrl: string, width: number): Promise<ImageBitmap | null> {
  const blob = await (await fetch(dataUrl)).blob();
  const bitmap = await createImageBitmap(blob, { resizeWidth: width, resizeQuality: "medium" });
  if (bitmap.width <= width) return bitmap;
  // A webview that ignores the resize options: scale through a canvas, drop the large one.
  const height = Math.max(1, Math.round((bitmap.height * width) / bitmap.width));
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  canvas.getContext("2d")?.drawImage(bitmap, 0, 0, width, height);
  bitmap.close();
  return createImageBitmap(canvas);
}

/** The picture of `dataUrl` decoded `width` pixels wide (null when it cannot be decoded). */
export function thumbnailBitmap(key: string, dataUrl: string, width: number): Promise<ImageBitmap | null> {
  const id = `${key}@${width}`;
  const known = recent.get(id);
  if (known) {
    recent.delete(id);
    recent.set(id, known);
    return known;
  }
  const made = decodeSmall(dataUrl, width).catch(() => null);
  recent.set(id, made);
  for (const [old, bitmap] of recent) {
    if (recent.size <= KEEP) break;
    recent.delete(old);
    void bitmap.then((b) => b?.close());
  }
  return made;
}

/** Whether this webview can decode pictures off the document (else cards show the data URL as it is). */
export const canDecodeThumbnails = () => typeof createImageBitmap === "function" && typeof fetch === "function";
