// A project card's picture, read at the card's size once the card is on
// screen (the library renders only those).
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { cardPictures } from "../../services/library/card_pictures";

export interface CardThumbnailProps {
  id: string;
  /** Changes whenever the stored picture may have (the project's last change). */
  version: number;
  load(id: string, width: number): Promise<string | null>;
}

/** The box's width in device pixels (a picture is read at that size). */
const widthOf = (element: HTMLElement | null) =>
  Math.max(1, Math.round((element?.clientWidth ?? 0) * (window.devicePixelRatio || 1)));

const pictureKey = (id: string, version: number, width: number) => `${id}@${version}@${width}`;

/** A picture's element and whether it is decoded (safe to insert without the paint waiting on it). */
interface PictureElement {
  image: HTMLImageElement;
  decoded: boolean;
  ready: Promise<void>;
}

/**
 * One image element per picture, made once and moved into whichever card
 * shows it: a card element that shows another project (a search, a scroll)
 * takes that picture's loaded element instead of setting a new source, which
 * loads and decodes it again. A new element is decoded before any card takes
 * it, so a frame never waits on a JPEG decode. Recent ones are kept; one still
 * on screen stays there when it is dropped, and a later card makes it anew.
 */
class PictureElements {
  private readonly kept = new Map<string, PictureElement>();

  constructor(private readonly keep = 120) {}

  element(key: string, url: string): PictureElement {
    let picture = this.kept.get(key);
    if (picture) this.kept.delete(key);
    else {
      const image = document.createElement("img");
      image.alt = "Project thumbnail";
      image.decoding = "async";
      image.className = "size-full object-cover";
      image.src = url;
      // A picture that fails to decode is shown as it is (its alternative text), not held back.
      const made: PictureElement = { image, decoded: typeof image.decode !== "function", ready: Promise.resolve() };
      if (!made.decoded)
        made.ready = image.decode().then(
          () => void (made.decoded = true),
          () => void (made.decoded = true),
        );
      picture = made;
    }
    this.kept.set(key, picture);
    for (const old of this.kept.keys()) {
      if (this.kept.size <= this.keep) break;
      this.kept.delete(old);
    }
    return picture;
  }
}

const pictureElements = new PictureElements();

export function CardThumbnail({ id, version, load }: CardThumbnailProps) {
  const box = useRef<HTMLDivElement>(null);
  // The width last measured: a card's element keeps its place, so its next project is shown as wide.
  const width = useRef(0);
  const key = width.current > 0 ? pictureKey(id, version, width.current) : null;
  // The picture with the key it shows: a card's element may show another project next.
  const [shown, setShown] = useState<{ key: string; url: string | null } | null>(null);
  // A picture already read shows in this render, not after an effect and another one.
  // Taken as it is, not through state: a search would otherwise render each card's picture twice.
  const url = key === null ? null : shown?.key === key ? shown.url : (cardPictures.known(key) ?? null);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const picture = key !== null && url ? pictureElements.element(key, url) : null;
    if (!picture) {
      if (element.firstChild) element.replaceChildren();
      return;
    }
    const show = () => {
      if (element.firstChild !== picture.image || element.childNodes.length > 1) element.replaceChildren(picture.image);
    };
    if (picture.decoded) return show();
    // Until it is decoded the card keeps what it shows (the picture it had, or nothing).
    let live = true;
    void picture.ready.then(() => live && show());
    return () => {
      live = false;
    };
  }, [key, url]);
  // Bumped when the card's width changes, so its picture is read again at the new size.
  const [resized, setResized] = useState(0);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    // Measured when layout is done anyway: a search's render reads no layout of its own.
    const observer = new ResizeObserver(() => {
      const measured = widthOf(element);
      if (measured === width.current) return;
      width.current = measured;
      setResized((n) => n + 1);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  useEffect(() => {
    let live = true;
    // A card's element keeps its width when it shows another project: measured by the observer once laid
    // out (a new card forces no layout of its own), then kept up to date.
    if (width.current === 0) {
      if (typeof ResizeObserver !== "undefined") return;
      width.current = widthOf(box.current);
    }
    const measured = width.current;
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
  }, [id, version, load, resized]);
  // Its image is placed by the layout effect above, never rendered here.
  return <div ref={box} className="size-full" />;
}
