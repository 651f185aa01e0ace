// A project card's picture, read at the card's size once the card is on
// screen (the library renders only those).
import { useEffect, useRef, useState } from "react";
import { cardPictures } from "../../services/library/card_pictures";

export interface CardThumbnailProps {
  id: string;
  /** Changes whenever the stored picture may have (the project's last change). */
  version: number;
  load(id: string, width: number): Promise<string | null>;
}

export function CardThumbnail({ id, version, load }: CardThumbnailProps) {
  const box = useRef<HTMLDivElement>(null);
  // The picture with the project it shows: a card's element may show another project next.
  const [shown, setShown] = useState<{ id: string; url: string | null } | null>(null);
  const url = shown?.id === id ? shown.url : null;
  useEffect(() => {
    let live = true;
    const width = Math.max(1, Math.round((box.current?.clientWidth ?? 0) * (window.devicePixelRatio || 1)));
    void cardPictures
      .picture(
        `${id}@${version}@${width}`,
        () => load(id, width),
        () => live,
      )
      .then((next) => live && setShown({ id, url: next }));
    return () => {
      live = false;
    };
  }, [id, version, load]);
  return (
    <div ref={box} className="size-full">
      {url && <img src={url} alt="Project thumbnail" decoding="async" className="size-full object-cover" />}
    </div>
  );
}
