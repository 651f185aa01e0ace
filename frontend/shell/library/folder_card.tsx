// One folder at the library's root: name, project count, date and its menu.
import { Folder } from "lucide-react";
import { formatDate } from "../../services/library/library_view";
import type { FolderRecord } from "../../services/storage/project_types";
import { LazyMenu, MenuItem } from "./lazy_menu";

export function FolderCard(props: {
  folder: FolderRecord;
  count: number;
  onOpen(): void;
  onRename(): void;
  onDelete(): void;
}) {
  const { folder, count } = props;
  return (
    <div
      data-folder-id={folder.id}
      className="bg-card border-border relative flex items-center gap-3 rounded-lg border p-3"
    >
      <button type="button" onClick={props.onOpen} className="flex min-w-0 flex-1 items-center gap-3 text-left">
        <Folder className="text-primary size-8 shrink-0" />
        <span className="min-w-0">
          <span className="block truncate text-sm font-medium">{folder.name}</span>
          <span className="text-muted-foreground block text-xs">
            {count === 1 ? "1 project" : `${count} projects`} · {formatDate(folder.createdAt)}
          </span>
        </span>
      </button>
      <LazyMenu label="Folder menu" owner={folder.id}>
        <MenuItem onSelect={props.onRename}>Rename</MenuItem>
        <MenuItem onSelect={props.onDelete} danger>
          Delete
        </MenuItem>
      </LazyMenu>
    </div>
  );
}
