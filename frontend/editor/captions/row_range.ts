// Which rows of the virtual list are rendered (the visible ones with the
// overscan around them and the row holding the focus), and the search they mark.

export interface RowRange {
  startIndex: number;
  endIndex: number;
  count: number;
}

export interface RowRangeOptions {
  /** Rows rendered beyond each end of the visible ones. */
  overscan: number;
  /** When set, the overscan holds only rows already mounted (this tells which): new ones wait. */
  mounted?: (index: number) => boolean;
  /** The row holding the focus, rendered wherever it is, so Tab goes on from it. */
  focused: number | null;
}

export function rowIndexes(range: RowRange, options: RowRangeOptions): number[] {
  const { startIndex, endIndex, count } = range;
  const indexes: number[] = [];
  if (count === 0 || endIndex < 0) return indexes;
  const first = Math.max(0, startIndex - options.overscan);
  const last = Math.min(count - 1, endIndex + options.overscan);
  const focused = options.focused;
  if (focused !== null && focused < first && focused < count) indexes.push(focused);
  for (let i = first; i <= last; i++)
    if ((i >= startIndex && i <= endIndex) || i === focused || !options.mounted || options.mounted(i)) indexes.push(i);
  if (focused !== null && focused > last && focused < count) indexes.push(focused);
  return indexes;
}

/**
 * The search text a row marks: the current one, but while the overscan still follows the last search
 * (`last` set), a row out of view keeps that one's marks: a search key re-marks only the rows it shows.
 */
export function rowSearchText(
  index: number,
  shown: { startIndex: number; endIndex: number } | null,
  search: { current: string; last: string | null },
): string {
  if (search.last === null || (shown && index >= shown.startIndex && index <= shown.endIndex)) return search.current;
  return search.last;
}
