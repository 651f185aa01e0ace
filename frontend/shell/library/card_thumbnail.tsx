// A project card's picture, scaled down to the card's size once the card is
// on screen (the library renders only those).
import { useEffect, useRef, useState } from "react";
import { canScaleThumbnails, thumbnailUrl } from "../../services/library/thumbnail_bitmaps";

export function CardThumbnail({ id, src }: { id: string; src: string }) {
  const box = useRef<HTMLDivElement>(null);
  const [url, setUrl] = useState<string | null>(null);
  const scaled = canScaleThumbnails();
  useEffect(() => {
    if (!scaled || !box.current) return;
    let live = true;
    const width = Math.max(1, Math.round(box.current.clientWidth * (window.devicePixelRatio || 1)));
    // Keyed by the picture's text too, so a new thumbnail of the same project is scaled afresh.
    void thumbnailUrl(`${id}:${src.length}:${src.slice(-16)}`, src, width, () => live).then((next) => {
      if (live) setUrl(next);
    });
    return () => {
      live = false;
    };
  }, [id, src, scaled]);
  if (!scaled)
    return <img src={src} alt="Project thumbnail" loading="lazy" decoding="async" className="size-full object-cover" />;
  return (
    <div ref={box} className="size-full">
      {url && <img src={url} alt="Project thumbnail" decoding="async" className="size-full object-cover" />}
    </div>
  );
}
