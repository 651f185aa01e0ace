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

const pictureKey = (id: string, version: number, width: number) => `${id}@${version}@${width}`;

export function CardThumbnail({ id, version, load }: CardThumbnailProps) {
  const box = useRef<HTMLDivElement>(null);
  // The width last measured: a card's element keeps its place, so its next project is shown as wide.
  const width = useRef(0);
  const key = width.current > 0 ? pictureKey(id, version, width.current) : null;
  // The picture with the key it shows: a card's element may show another project next.
  const [shown, setShown] = useState<{ key: string; url: string | null } | null>(null);
  // A picture already read shows in this render, not after an effect and another one.
  const known = key === null ? undefined : cardPictures.known(key);
  if (key !== null && known !== undefined && shown?.key !== key) setShown({ key, url: known });
  const url = key !== null && shown?.key === key ? shown.url : null;
  useEffect(() => {
    let live = true;
    const measured = Math.max(1, Math.round((box.current?.clientWidth ?? 0) * (window.devicePixelRatio || 1)));
    width.current = measured;
    const asked = pictureKey(id, version, measured);
    void cardPictures
      .picture(
        asked,
        () => load(id, measured),
        () => live,
      )
      .then((next) => live && setShown((s) => (s?.key === asked && s.url === next ? s : { key: asked, url: next })));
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
