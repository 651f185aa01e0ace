// One project in the grid or the list: picture, status, duration, name, date,
// selection box and its menu.
import { DropdownMenu } from "radix-ui";
import { Film, MoreHorizontal } from "lucide-react";
import { Link } from "react-router";
import type { ProjectBadge, ViewMode } from "../../services/library/library_view";
import { formatDate, formatDuration } from "../../services/library/library_view";
import { displayProjectName } from "../../services/library/media_kind";
import type { ProjectSummary } from "../../services/storage/project_types";

export interface ProjectActions {
  onRename(): void;
  onMove(): void;
  onInfo(): void;
  onRetryTranslation?: () => void;
  onDelete(): void;
}

const badgeTone = {
  info: "bg-primary/90 text-white",
  error: "bg-destructive text-white",
  warning: "bg-amber-500 text-white",
};

const itemClass = "data-[highlighted]:bg-accent cursor-default rounded px-2 py-1.5 text-sm outline-none";

function ProjectMenu({ actions }: { actions: ProjectActions }) {
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <button type="button" aria-label="Project menu" className="hover:bg-accent rounded p-1">
          <MoreHorizontal className="size-4" />
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          className="bg-popover border-border z-50 min-w-40 rounded-md border p-1 shadow-md"
        >
          <DropdownMenu.Item className={itemClass} onSelect={actions.onRename}>
            Rename
          </DropdownMenu.Item>
          <DropdownMenu.Item className={itemClass} onSelect={actions.onMove}>
            Move to folder
          </DropdownMenu.Item>
          <DropdownMenu.Item className={itemClass} onSelect={actions.onInfo}>
            Info
          </DropdownMenu.Item>
          {actions.onRetryTranslation && (
            <DropdownMenu.Item className={itemClass} onSelect={actions.onRetryTranslation}>
              Retry translation
            </DropdownMenu.Item>
          )}
          <DropdownMenu.Item className={`${itemClass} text-destructive`} onSelect={actions.onDelete}>
            Delete
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

export function ProjectCard(props: {
  project: ProjectSummary;
  badge: ProjectBadge;
  view: ViewMode;
  selected: boolean;
  showMenu: boolean;
  onSelect(selected: boolean, shift: boolean): void;
  actions: ProjectActions;
}) {
  const { project: p, badge, view } = props;
  const name = displayProjectName(p.name);
  const duration = p.duration > 0 ? formatDuration(p.duration) : view === "list" ? "—" : null;
  const busy = badge?.busy ?? false;
  const badgeLabel = badge ? (view === "list" && badge.listLabel ? badge.listLabel : badge.label) : null;
  const picture = p.thumbnail ? (
    <img src={p.thumbnail} alt="Project thumbnail" className="size-full object-cover" />
  ) : (
    <Film className="text-muted-foreground size-8" />
  );
  const box = (
    <input
      type="checkbox"
      aria-label={`Select ${name}`}
      checked={props.selected}
      onClick={(e) => {
        e.stopPropagation();
        props.onSelect(!props.selected, e.shiftKey);
      }}
      onChange={() => undefined}
    />
  );
  const body =
    view === "grid" ? (
      <>
        <div className="bg-muted relative flex aspect-video items-center justify-center overflow-hidden rounded-t-lg">
          {picture}
          {badgeLabel && (
            <span className={`absolute top-2 left-2 rounded px-2 py-0.5 text-xs font-medium ${badgeTone[badge!.tone]}`}>
              {badgeLabel}
            </span>
          )}
          {duration && (
            <span className="absolute right-2 bottom-2 rounded bg-black/70 px-1.5 text-xs text-white">{duration}</span>
          )}
        </div>
        <div className="px-3 py-2">
          <div className="truncate text-sm font-medium">{name}</div>
          <div className="text-muted-foreground text-xs">Created {formatDate(p.createdAt)}</div>
        </div>
      </>
    ) : (
      <div className="flex items-center gap-3 px-3 py-2">
        <div className="bg-muted flex h-9 w-16 items-center justify-center overflow-hidden rounded">{picture}</div>
        <div className="min-w-0 flex-1 truncate text-sm font-medium">{name}</div>
        {badgeLabel && <span className={`rounded px-2 py-0.5 text-xs ${badgeTone[badge!.tone]}`}>{badgeLabel}</span>}
        <span className="text-muted-foreground w-20 text-right text-xs">{duration}</span>
        <span className="text-muted-foreground w-32 text-xs">Created {formatDate(p.createdAt)}</span>
      </div>
    );
  return (
    <div
      data-project-id={p.id}
      data-busy={busy ? "true" : "false"}
      className="bg-card border-border group relative rounded-lg border"
    >
      {busy ? (
        body
      ) : (
        <Link to={`/editor/${p.id}`} className="block">
          {body}
        </Link>
      )}
      <div className="absolute top-2 right-2 flex items-center gap-1">
        {props.showMenu && <ProjectMenu actions={props.actions} />}
        {box}
      </div>
    </div>
  );
}
