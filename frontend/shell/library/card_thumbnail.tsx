// A project card's picture, decoded at the card's size once the card is on
// screen (the library renders only those), drawn into a canvas.
import { useEffect, useRef } from "react";
import { canDecodeThumbnails, thumbnailBitmap } from "../../services/library/thumbnail_bitmaps";

export function CardThumbnail({ id, src }: { id: string; src: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const target = canvas.current;
    if (!target) return;
    let live = true;
    const width = Math.max(1, Math.round(target.clientWidth * (window.devicePixelRatio || 1)));
    // Keyed by the picture's text too, so a new thumbnail of the same project is decoded afresh.
    void thumbnailBitmap(`${id}:${src.length}:${src.slice(-16)}`, src, width).then((bitmap) => {
      if (!live || !bitmap) return;
      target.width = bitmap.width;
      target.height = bitmap.height;
      target.getContext("2d")?.drawImage(bitmap, 0, 0);
    });
    return () => {
      live = false;
    };
  }, [id, src]);
  if (!canDecodeThumbnails())
    return <img src={src} alt="Project thumbnail" loading="lazy" decoding="async" className="size-full object-cover" />;
  return <canvas ref={canvas} role="img" aria-label="Project thumbnail" className="size-full object-cover" />;
}
