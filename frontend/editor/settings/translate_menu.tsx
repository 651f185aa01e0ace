// The top bar's "Translate" button: the project's subtitles into a chosen
// language, with the progress while it runs.
import { Loader2 } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import { useMemo, useState } from "react";
import { toast } from "sonner";
import { useStore } from "zustand";
import { projectTranslationLanguages } from "../../services/subtitles/translation/translation_cache";
import { useEditorPage } from "../page/editor_context";
import {
  LIMIT_MESSAGE,
  offeredLanguages,
  overLanguageLimit,
  progressLabel,
  RECENT_LANGUAGES_KEY,
  TARGET_LANGUAGE_KEY,
  withRecent,
} from "./translate_languages";
import { usePreferenceValue } from "./use_preference_value";

const ITEM =
  "hover:bg-accent focus:bg-accent flex cursor-default items-center justify-between gap-4 rounded-sm px-2 py-1.5 text-sm outline-none select-none";

export function TranslateMenu() {
  const { services, projectId } = useEditorPage();
  const trackMap = useStore(services.subtitleStores.jobs, (s) => s.subtitleTrackMap);
  const [, setTarget] = usePreferenceValue(services.preferences, TARGET_LANGUAGE_KEY, "none");
  const [recent, setRecent] = usePreferenceValue<string[]>(services.preferences, RECENT_LANGUAGES_KEY, []);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<{ completed: number; total: number } | null>(null);
  const mappings = useMemo(
    () => Object.values(trackMap).filter((m) => m.projectId === projectId),
    [trackMap, projectId],
  );
  const used = useMemo(() => projectTranslationLanguages(trackMap, projectId), [trackMap, projectId]);
  const sources = useMemo(() => new Set(mappings.map((m) => m.sourceLanguage)), [mappings]);
  const languages = useMemo(() => offeredLanguages(recent, sources, used), [recent, sources, used]);
  if (mappings.length === 0) return null;

  const choose = async (code: string) => {
    if (overLanguageLimit(used, code)) {
      toast.error(LIMIT_MESSAGE);
      return;
    }
    setTarget(code);
    setRecent((list) => withRecent(list, code));
    setRunning(true);
    setProgress(null);
    try {
      await services.subtitles.translateSubtitles(projectId, code, {
        onBatchProgress: (completed, total) => setProgress({ completed, total }),
      });
    } catch (error) {
      console.error("Translation failed:", error);
    } finally {
      setProgress(null);
      setRunning(false);
    }
  };

  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild disabled={running}>
        <button
          type="button"
          className="hover:bg-accent inline-flex h-8 items-center gap-1 rounded-full border px-3 text-sm disabled:opacity-70"
        >
          {running && <Loader2 className="size-4 animate-spin" aria-hidden />}
          {running ? progressLabel(progress) : "Translate"}
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={6}
          className="bg-popover text-popover-foreground z-50 max-h-80 min-w-52 overflow-y-auto rounded-md border p-1 shadow-md"
        >
          {languages.map((language) => (
            <DropdownMenu.Item key={language.code} className={ITEM} onSelect={() => void choose(language.code)}>
              {language.name}
              {language.tag && <span className="text-muted-foreground text-xs">{language.tag}</span>}
            </DropdownMenu.Item>
          ))}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
