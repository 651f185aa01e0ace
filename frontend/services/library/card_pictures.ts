// Library cards' pictures, read from the stored records only for cards on
// screen, at the card's width (the native side decodes them small, off this
// thread). Reads wait until the list has been still for a moment, so typing
// in the search asks for nothing; a card gone by then is skipped. Recent
// pictures are kept, so scrolling back or clearing a search reads none again.
export type PictureLoader = () => Promise<string | null>;

interface Waiting {
  key: string;
  load: PictureLoader;
  settle(picture: string | null): void;
}

export class CardPictures {
  private readonly kept = new Map<string, Promise<string | null>>();
  /** The kept pictures already read, for a card to show in the render that gives it its project. */
  private readonly read = new Map<string, string>();
  /** Who asked for a picture not read yet: it is read when one of them still shows it. */
  private readonly askers = new Map<string, (() => boolean)[]>();
  private waiting: Waiting[] = [];
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly keep = 240,
    private readonly settleMs = 120,
  ) {}

  /** The picture under `key` (the project, its version and the width), read by `load` when its turn comes. */
  picture(key: string, load: PictureLoader, wanted: () => boolean): Promise<string | null> {
    const known = this.kept.get(key);
    if (known) {
      this.askers.get(key)?.push(wanted);
      this.kept.delete(key);
      this.kept.set(key, known);
      return known;
    }
    this.askers.set(key, [wanted]);
    const made = new Promise<string | null>((settle) => this.waiting.push({ key, load, settle }));
    this.kept.set(key, made);
    for (const old of this.kept.keys()) {
      if (this.kept.size <= this.keep) break;
      this.forget(old);
    }
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.readWaiting(), this.settleMs);
    return made;
  }

  /** The picture under `key` when it has been read and is still kept; nothing is read or reordered. */
  known(key: string): string | undefined {
    return this.read.get(key);
  }

  private readWaiting(): void {
    const jobs = this.waiting.reverse();
    this.waiting = [];
    for (const { key, load, settle } of jobs) {
      const still = (this.askers.get(key) ?? []).some((asks) => asks());
      this.askers.delete(key);
      if (!still) {
        this.forget(key);
        settle(null);
        continue;
      }
      load().then(
        (picture) => {
          if (picture === null) this.forget(key);
          else if (this.kept.has(key)) this.read.set(key, picture);
          settle(picture);
        },
        () => {
          this.forget(key);
          settle(null);
        },
      );
    }
  }

  // Nothing kept: a later card asks again.
  private forget(key: string): void {
    this.kept.delete(key);
    this.read.delete(key);
  }
}

/** The one set the library's cards share. */
export const cardPictures = new CardPictures();
