// The tracks' scroll container, for parts that follow the scroll on their own
// (waveforms) without re-rendering the rows.
import { createContext, type RefObject } from "react";

export const TimelineScrollContext = createContext<RefObject<HTMLElement | null> | null>(null);
