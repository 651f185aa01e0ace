// A value kept in a preference as JSON text: read once on mount (the default
// when absent or unreadable), written back on every later change.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Preferences } from "../../services/storage/preferences";

export function usePreferenceValue<T>(
  preferences: Preferences,
  key: string,
  fallback: T,
): [T, (next: T | ((current: T) => T)) => void] {
  const [value, setValue] = useState<T>(fallback);
  const read = useRef(false);
  useEffect(() => {
    let live = true;
    preferences
      .get(key)
      .then((text) => {
        if (!live || text === null) return;
        try {
          setValue(JSON.parse(text) as T);
        } catch {
          // An unreadable value leaves the default.
        }
      })
      .catch(() => undefined)
      .finally(() => {
        if (live) read.current = true;
      });
    return () => {
      live = false;
    };
  }, [preferences, key]);
  const update = useCallback(
    (next: T | ((current: T) => T)) => {
      setValue((current) => {
        const resolved = typeof next === "function" ? (next as (c: T) => T)(current) : next;
        if (read.current) void preferences.set(key, JSON.stringify(resolved)).catch(() => undefined);
        return resolved;
      });
    },
    [preferences, key],
  );
  return [value, update];
}
