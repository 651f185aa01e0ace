// "Create new project": pick or drop up to ten video and audio files, choose
// the languages, create one project per file.
import { ChevronDown, X } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";
import { addDialogFiles, mediaPaths, ONLY_MEDIA } from "../../services/library/dialog_files";
import { AUDIO_EXTENSIONS, MAX_FILES_PER_DIALOG, VIDEO_EXTENSIONS } from "../../services/library/media_kind";
import { useAppServices } from "../../services";
import { SegmentationSettingsPanel } from "../format/segmentation_settings_panel";
import { buttonClass, DialogFrame } from "./dialog_frame";
import { SOURCE_LANGUAGES, TRANSLATION_LANGUAGES } from "./languages";

const selectClass = "border-input bg-background h-9 w-full rounded-md border px-2 text-sm";

export function CreateProjectDialog({
  open,
  onClose,
  onCreated,
}: {
  open: boolean;
  onClose(): void;
  onCreated(id: string): void;
}) {
  const app = useAppServices();
  const [files, setFiles] = useState<File[]>([]);
  const [source, setSource] = useState("auto");
  const [translation, setTranslation] = useState<string>("");
  const [highlight, setHighlight] = useState(false);
  const [busy, setBusy] = useState(false);
  const [formatOpen, setFormatOpen] = useState(false);

  const add = (incoming: File[]) =>
    setFiles((listed) => {
      const { files: next, toasts } = addDialogFiles(listed, incoming);
      for (const text of toasts) toast.error(text);
      return next;
    });

  const readPaths = async (paths: string[]) => {
    const read = await Promise.allSettled(paths.map((p) => app.fileFromPath(p)));
    return {
      files: read.flatMap((r) => (r.status === "fulfilled" ? [r.value] : [])),
      failed: read.filter((r) => r.status === "rejected").length,
    };
  };

  const pick = async () => {
    try {
      const chosen = await app.pickMediaPaths([...VIDEO_EXTENSIONS, ...AUDIO_EXTENSIONS]);
      if (!chosen) return;
      const { accepted, refused } = mediaPaths(Array.isArray(chosen) ? chosen : [chosen]);
      if (refused) toast.error(ONLY_MEDIA);
      if (accepted.length === 0) return;
      const { files: read } = await readPaths(accepted);
      if (read.length === 0) toast.error("Failed to read selected files");
      else add(read);
    } catch (error) {
      console.error("Failed to open native file picker", error);
      toast.error("Failed to open file picker");
    }
  };

  useEffect(() => {
    if (!open) return;
    let off: (() => void) | null = null;
    let gone = false;
    app
      .listenDragDrop(async (event) => {
        if (event.type === "enter") setHighlight(event.paths.some((p) => mediaPaths([p]).accepted.length > 0));
        else if (event.type === "leave") setHighlight(false);
        else if (event.type === "drop") {
          setHighlight(false);
          const { accepted, refused } = mediaPaths(event.paths);
          if (refused) toast.error(ONLY_MEDIA);
          const { files: read, failed } = await readPaths(accepted);
          if (failed > 0) {
            console.error("Failed to read dropped files from disk", failed);
            toast.error("Some dropped files could not be read from disk");
          }
          if (read.length > 0) add(read);
        }
      })
      .then((unlisten) => {
        if (gone) unlisten();
        else off = unlisten;
      })
      .catch((error) => {
        console.error("Failed to register native drag-and-drop listener", error);
        toast.error("Drag and drop is unavailable");
      });
    return () => {
      gone = true;
      off?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, app]);

  const close = () => {
    setFiles([]);
    setSource("auto");
    setTranslation("");
    setHighlight(false);
    setFormatOpen(false);
    onClose();
  };

  const create = async () => {
    setBusy(true);
    try {
      const id = await app.createProjects(files, source, translation || null);
      if (id) {
        close();
        onCreated(id);
      }
    } finally {
      setBusy(false);
    }
  };

  const many = files.length > 1;
  const submitLabel = busy
    ? many
      ? "Creating projects..."
      : "Creating..."
    : many
      ? "Create projects"
      : "Create project";

  return (
    <DialogFrame
      open={open}
      onOpenChange={(o) => !o && close()}
      title="Create new project"
      description="Upload media and choose source language."
      footer={
        <>
          <button type="button" className={buttonClass.outline} onClick={close}>
            Cancel
          </button>
          <button type="button" className={buttonClass.primary} disabled={busy} onClick={() => void create()}>
            {submitLabel}
          </button>
        </>
      }
    >
      <div className="flex flex-col gap-1.5">
        <span className="text-sm font-medium">Media files (max {MAX_FILES_PER_DIALOG})</span>
        <div
          role="button"
          tabIndex={0}
          data-highlight={highlight ? "on" : "off"}
          onClick={() => void pick()}
          onKeyDown={(e) => {
            if (e.key === "Enter" || e.key === " ") {
              e.preventDefault();
              void pick();
            }
          }}
          className="border-input data-[highlight=on]:border-primary data-[highlight=on]:bg-primary/5 flex cursor-pointer flex-col items-center gap-1 rounded-lg border-2 border-dashed p-6 text-center text-sm"
        >
          <span>Drag and drop files here, or click to choose</span>
          <span className="text-muted-foreground text-xs">
            Video/audio only. {files.length}/{MAX_FILES_PER_DIALOG} selected.
          </span>
        </div>
        {files.length > 0 && (
          <ul className="flex max-h-40 flex-col gap-1 overflow-auto">
            {files.map((file, index) => (
              <li
                key={`${file.name}-${index}`}
                className="bg-muted flex items-center justify-between rounded px-2 py-1 text-sm"
              >
                <span className="truncate">{file.name}</span>
                <button
                  type="button"
                  aria-label={`Remove ${file.name}`}
                  onClick={() => setFiles((list) => list.filter((f) => f !== file))}
                  className="hover:bg-accent rounded p-1"
                >
                  <X className="size-3.5" />
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
      <label className="flex flex-col gap-1.5 text-sm font-medium">
        Source language
        <select className={selectClass} value={source} onChange={(e) => setSource(e.target.value)}>
          <option value="auto">Auto Detect</option>
          {SOURCE_LANGUAGES.map(([code, name]) => (
            <option key={code} value={code}>
              {name}
            </option>
          ))}
        </select>
      </label>
      <label className="flex flex-col gap-1.5 text-sm font-medium">
        Translation language
        <select className={selectClass} value={translation} onChange={(e) => setTranslation(e.target.value)}>
          <option value="">None</option>
          {TRANSLATION_LANGUAGES.map(([code, name]) => (
            <option key={code} value={code}>
              {name}
            </option>
          ))}
        </select>
      </label>
      <div className="flex flex-col gap-1.5">
        <span className="text-sm font-medium">Format settings</span>
        <button
          type="button"
          aria-expanded={formatOpen}
          onClick={() => setFormatOpen((o) => !o)}
          className="border-input hover:bg-accent flex h-9 items-center justify-between rounded-md border px-3 text-sm"
        >
          Configure subtitle line and character limits
          <ChevronDown className={`size-4 transition-transform ${formatOpen ? "rotate-180" : ""}`} />
        </button>
        {formatOpen && (
          <div className="max-h-60 overflow-auto rounded-md border p-3">
            <SegmentationSettingsPanel store={app.subtitleStores.segmentation} />
          </div>
        )}
      </div>
    </DialogFrame>
  );
}
