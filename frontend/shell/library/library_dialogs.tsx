// The library's small dialogs: new folder, rename, delete, move, info.
import { useEffect, useRef, useState } from "react";
import type { FolderRecord, ProjectSummary } from "../../services/storage/project_types";
import { formatDate, formatDuration } from "../../services/library/library_view";
import { DialogButtons, DialogFrame, inputClass } from "./dialog_frame";

export function NameDialog(props: {
  open: boolean;
  kind: "folder" | "rename";
  initial: string;
  onClose(): void;
  onSubmit(name: string): void;
}) {
  const [value, setValue] = useState(props.initial);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!props.open) return;
    setValue(props.initial);
    requestAnimationFrame(() => input.current?.select());
  }, [props.open, props.initial]);
  const folder = props.kind === "folder";
  const submit = () => {
    if (folder) {
      const trimmed = value.trim();
      if (!trimmed) return;
      props.onSubmit(trimmed);
    } else {
      props.onSubmit(value);
    }
  };
  return (
    <DialogFrame
      open={props.open}
      onOpenChange={(open) => !open && props.onClose()}
      title={folder ? "New folder" : "Rename project"}
      description={folder ? "Enter a name for the new folder." : "Enter a new project name."}
      hideDescription={folder}
      footer={<DialogButtons onCancel={props.onClose} label={folder ? "Create" : "Rename"} onConfirm={submit} />}
    >
      <label className="flex flex-col gap-1.5 text-sm font-medium">
        {folder ? "Folder name" : "New name"}
        <input
          ref={input}
          className={inputClass}
          value={value}
          placeholder={folder ? "Enter folder name" : "Enter a new name"}
          onChange={(e) => setValue(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") submit();
          }}
        />
      </label>
    </DialogFrame>
  );
}

/** Deletes projects, or a folder (whose projects move to the root, none deleted). */
export function DeleteDialog(props: {
  open: boolean;
  names: string[];
  folder?: boolean;
  onClose(): void;
  onConfirm(): void;
}) {
  const one = props.names.length === 1;
  const title = one ? `Delete '${props.names[0]}'?` : `Delete ${props.names.length} projects?`;
  const what = one ? `"${props.names[0]}"` : `${props.names.length} projects`;
  const warning = props.folder
    ? `This will permanently delete the ${props.names[0] ?? "folder"}. Its projects are not deleted: they move to the root.`
    : `This will permanently delete ${what} and all associated files.`;
  return (
    <DialogFrame
      open={props.open}
      onOpenChange={(open) => !open && props.onClose()}
      title={title}
      description={
        props.folder ? "Confirm deletion of the folder." : "Confirm permanent deletion of selected project data."
      }
      footer={
        <DialogButtons
          onCancel={props.onClose}
          label={props.folder ? "Delete folder" : "Delete project"}
          onConfirm={props.onConfirm}
          variant="destructive"
        />
      }
    >
      <div className="border-destructive/40 bg-destructive/10 rounded-md border p-3 text-sm">
        <div className="text-destructive font-medium">Warning</div>
        <div>{warning}</div>
      </div>
    </DialogFrame>
  );
}

export function MoveDialog(props: {
  open: boolean;
  folders: FolderRecord[];
  currentFolderId: string | null;
  onClose(): void;
  onMove(folderId: string | null): void;
}) {
  const [chosen, setChosen] = useState<string | null>(props.currentFolderId);
  useEffect(() => {
    if (props.open) setChosen(props.currentFolderId);
  }, [props.open, props.currentFolderId]);
  const entries: { id: string | null; name: string }[] = [
    { id: null, name: "No folder (root)" },
    ...props.folders.map((f) => ({ id: f.id, name: f.name })),
  ];
  return (
    <DialogFrame
      open={props.open}
      onOpenChange={(open) => !open && props.onClose()}
      title="Move to folder"
      description="Select a folder to move the project into."
      footer={
        <DialogButtons
          onCancel={props.onClose}
          label="Move"
          onConfirm={() => props.onMove(chosen)}
          disabled={chosen === props.currentFolderId}
        />
      }
    >
      <div role="listbox" className="flex flex-col gap-1">
        {entries.map((entry) => (
          <button
            key={entry.id ?? "root"}
            type="button"
            role="option"
            aria-selected={chosen === entry.id}
            onClick={() => setChosen(entry.id)}
            className="hover:bg-accent aria-selected:bg-accent flex justify-between rounded-md px-3 py-2 text-left text-sm"
          >
            <span>{entry.name}</span>
            {entry.id === props.currentFolderId && <span className="text-muted-foreground text-xs">current</span>}
          </button>
        ))}
      </div>
    </DialogFrame>
  );
}

export function InfoDialog(props: { project: ProjectSummary | null; onClose(): void }) {
  const p = props.project;
  const rows: [string, string][] = p
    ? [
        ["Duration", p.duration > 0 ? formatDuration(p.duration) : "0:00"],
        ["Created", formatDate(p.createdAt)],
        ["Modified", formatDate(p.updatedAt)],
        ["Project ID", p.id.slice(0, 8)],
      ]
    : [];
  return (
    <DialogFrame
      open={p !== null}
      onOpenChange={(open) => !open && props.onClose()}
      title={p?.name ?? ""}
      description="Project metadata including duration, dates, and identifier."
      footer={<DialogButtons onCancel={props.onClose} cancelLabel="Close" label="Done" onConfirm={props.onClose} />}
    >
      <dl className="grid grid-cols-[auto_1fr] gap-x-6 gap-y-2 text-sm">
        {rows.map(([k, v]) => (
          <div key={k} className="contents">
            <dt className="text-muted-foreground">{k}</dt>
            <dd>{v}</dd>
          </div>
        ))}
      </dl>
    </DialogFrame>
  );
}
