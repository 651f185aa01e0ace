// Library thumbnails at the size their card shows, not the canvas size they
// were rendered at (a 1280 x 720 picture is 3.7 MB decoded; a card's is a
// tenth of that): decoded once, scaled down and kept as a small JPEG the card
// shows by address. Recent ones are kept, so scrolling back or clearing a
// search does not decode them again. The work waits until the list has been
// still for a moment and runs one picture per task, the newest first, so
// typing in the search paints at once and no task holds the page for long.
const KEEP = 240;
const SETTLE_MS = 120;
const recent = new Map<string, Promise<string | null>>();
/** Who asked for a picture not made yet: it is made when one of them still shows it. */
const askers = new Map<string, (() => boolean)[]>();
const waiting: (() => Promise<void>)[] = [];
let timer: ReturnType<typeof setTimeout> | undefined;
let draining = false;

async function drain(): Promise<void> {
  if (draining) return;
  draining = true;
  for (let job = waiting.pop(); job; job = waiting.pop()) {
    await job();
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  draining = false;
}

function later<T>(work: () => Promise<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    waiting.push(() => work().then(resolve, reject));
    clearTimeout(timer);
    timer = setTimeout(() => void drain(), SETTLE_MS);
  });
}

async function scaledDown(dataUrl: string, width: number): Promise<string | null> {
  const blob = await (await fetch(dataUrl)).blob();
  const bitmap = await createImageBitmap(blob);
  const scale = Math.min(1, width / bitmap.width);
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(bitmap.width * scale));
  canvas.height = Math.max(1, Math.round(bitmap.height * scale));
  canvas.getContext("2d")?.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
  bitmap.close();
  const small = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", 0.9));
  return small ? URL.createObjectURL(small) : null;
}

/**
 * The address of the picture of `dataUrl` scaled to `width` pixels (null when
 * it cannot be decoded, or when it is no longer `wanted` once its turn comes).
 */
export function thumbnailUrl(
  key: string,
  dataUrl: string,
  width: number,
  wanted: () => boolean,
): Promise<string | null> {
  const id = `${key}@${width}`;
  askers.get(id)?.push(wanted);
  const known = recent.get(id);
  if (known) {
    recent.delete(id);
    recent.set(id, known);
    return known;
  }
  askers.set(id, [wanted]);
  const made = later(async () => {
    const still = (askers.get(id) ?? []).some((asks) => asks());
    askers.delete(id);
    if (!still) {
      recent.delete(id);
      return null;
    }
    return scaledDown(dataUrl, width).catch(() => null);
  });
  recent.set(id, made);
  for (const [old, url] of recent) {
    if (recent.size <= KEEP) break;
    recent.delete(old);
    // A picture already shown stays shown; only its address goes.
    void url.then((u) => u && URL.revokeObjectURL(u));
  }
  return made;
}

/** Whether this webview can scale pictures down (else cards show the data URL as it is). */
export const canScaleThumbnails = () =>
  typeof createImageBitmap === "function" && typeof fetch === "function" && typeof URL.createObjectURL === "function";
