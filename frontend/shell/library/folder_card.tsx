// One folder at the library's root: name, project count, date and its menu.
import { DropdownMenu } from "radix-ui";
import { Folder, MoreHorizontal } from "lucide-react";
import { formatDate } from "../../services/library/library_view";
import type { FolderRecord } from "../../services/storage/project_types";

const itemClass = "data-[highlighted]:bg-accent cursor-default rounded px-2 py-1.5 text-sm outline-none";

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
      <DropdownMenu.Root>
        <DropdownMenu.Trigger asChild>
          <button type="button" aria-label="Folder menu" className="hover:bg-accent rounded p-1">
            <MoreHorizontal className="size-4" />
          </button>
        </DropdownMenu.Trigger>
        <DropdownMenu.Portal>
          <DropdownMenu.Content
            align="end"
            className="bg-popover border-border z-50 min-w-36 rounded-md border p-1 shadow-md"
          >
            <DropdownMenu.Item className={itemClass} onSelect={props.onRename}>
              Rename
            </DropdownMenu.Item>
            <DropdownMenu.Item className={`${itemClass} text-destructive`} onSelect={props.onDelete}>
              Delete
            </DropdownMenu.Item>
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
    </div>
  );
}
