// The subtitle line budget: maximum lines per cue and characters per line for
// each language. Every change is stored at once by the segmentation store; the
// create dialog and the editor's format settings show the same panel.
import { useEffect, useState } from "react";
import { useStore, type StoreApi } from "zustand";
import {
  defaultCharsPerLine,
  MAX_CHARS_PER_LINE_MAX,
  MAX_CHARS_PER_LINE_MIN,
  MAX_LINES_MAX,
  MAX_LINES_MIN,
  parseCharsPerLineField,
  parseMaxLinesField,
  type SubtitleSegmentationState,
} from "../../services/line_budget";
import { SOURCE_LANGUAGES } from "../library/languages";

const fieldClass = "border-input bg-background h-8 w-20 rounded-md border px-2 text-sm";

const BY_NAME = [...SOURCE_LANGUAGES].sort(([, a], [, b]) => a.localeCompare(b));

export function SegmentationSettingsPanel({ store }: { store: StoreApi<SubtitleSegmentationState> }) {
  const maxLines = useStore(store, (s) => s.maxLines);
  return (
    <div className="flex flex-col gap-4" data-testid="segmentation-settings">
      <section className="flex flex-col gap-2">
        <h3 className="text-sm font-semibold">Lines</h3>
        <label className="flex items-center justify-between gap-3 text-sm">
          Max lines per cue
          <input
            type="number"
            className={fieldClass}
            min={MAX_LINES_MIN}
            max={MAX_LINES_MAX}
            value={maxLines}
            onChange={(e) => {
              const value = parseMaxLinesField(e.target.value);
              if (value !== null) store.getState().setMaxLines(value);
            }}
          />
        </label>
      </section>
      <section className="flex flex-col gap-2">
        <h3 className="text-sm font-semibold">Characters</h3>
        <p className="text-muted-foreground text-xs">
          Configure max characters per line for each language. Applies to all new projects.
        </p>
        {BY_NAME.map(([code, name]) => (
          <CharsPerLineField key={code} store={store} code={code} name={name} />
        ))}
      </section>
    </div>
  );
}

function CharsPerLineField({
  store,
  code,
  name,
}: {
  store: StoreApi<SubtitleSegmentationState>;
  code: string;
  name: string;
}) {
  const shown = useStore(store, (s) => s.getMaxCharsPerLine(code));
  const [draft, setDraft] = useState(String(shown));
  useEffect(() => setDraft(String(shown)), [shown]);

  const commit = () => {
    const value = parseCharsPerLineField(draft, shown);
    if (value === null) setDraft(String(shown));
    else store.getState().setCharsPerLineOverride(code, value);
  };

  return (
    <label className="flex items-center justify-between gap-3 text-sm">
      <span>
        {name} <span className="text-muted-foreground text-xs">default: {defaultCharsPerLine(code)}</span>
      </span>
      <input
        type="number"
        className={fieldClass}
        min={MAX_CHARS_PER_LINE_MIN}
        max={MAX_CHARS_PER_LINE_MAX}
        aria-label={`${name} characters per line`}
        value={draft}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            commit();
          }
        }}
      />
    </label>
  );
}
