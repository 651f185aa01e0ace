// A cue's text with every case-insensitive occurrence of the search marked,
// built as text nodes and <mark> elements: cue text never goes in as HTML.
import { createContext, memo, useContext } from "react";

/** The list's search text: read only by the marked texts, so a keystroke re-renders them and not the rows. */
export const SearchText = createContext("");

export function markRanges(text: string, search: string): { text: string; marked: boolean }[] {
  const needle = search.toLowerCase();
  if (!needle) return [{ text, marked: false }];
  const haystack = text.toLowerCase();
  // Lower-casing can change lengths ("İ"); mark only where the offsets still line up.
  if (haystack.length !== text.length) return [{ text, marked: false }];
  const parts: { text: string; marked: boolean }[] = [];
  let at = 0;
  for (let hit = haystack.indexOf(needle); hit >= 0; hit = haystack.indexOf(needle, hit + needle.length)) {
    if (hit > at) parts.push({ text: text.slice(at, hit), marked: false });
    parts.push({ text: text.slice(hit, hit + needle.length), marked: true });
    at = hit + needle.length;
  }
  if (at < text.length) parts.push({ text: text.slice(at), marked: false });
  return parts;
}

export const MarkedText = memo(function MarkedText({ text, search }: { text: string; search: string }) {
  return (
    <>
      {markRanges(text, search).map((part, i) =>
        part.marked ? (
          <mark key={i} className="rounded-sm bg-yellow-300/70 text-inherit">
            {part.text}
          </mark>
        ) : (
          part.text
        ),
      )}
    </>
  );
});

/** A text marked with the list's search text. */
export const SearchMarkedText = memo(function SearchMarkedText({ text }: { text: string }) {
  return <MarkedText text={text} search={useContext(SearchText)} />;
});
