// One project in the grid or the list: picture, status, duration, name, date,
// selection box and its menu.
import { Film } from "lucide-react";
import { memo, type MouseEvent } from "react";
import type { ProjectBadge, ViewMode } from "../../services/library/library_view";
import { formatDate, formatDuration } from "../../services/library/library_view";
import { displayProjectName } from "../../services/library/media_kind";
import type { ProjectSummary } from "../../services/storage/project_types";
import { CardThumbnail } from "./card_thumbnail";
import { LazyMenu, MenuItem } from "./lazy_menu";

/** One stable set of handlers for all cards, so a card re-renders only when its own data changes. */
export interface ProjectCardHandlers {
  select(id: string, selected: boolean, shift: boolean): void;
  rename(id: string): void;
  move(id: string): void;
  info(id: string): void;
  retryTranslation(id: string): void;
  remove(id: string): void;
  /** Opens the project in the editor. */
  open(id: string): void;
  /** The stored picture of a listed project, no smaller than `width` pixels across. */
  thumbnail(id: string, width: number): Promise<string | null>;
}

const badgeTone = {
  info: "bg-primary/90 text-white",
  error: "bg-destructive text-white",
  warning: "bg-amber-500 text-white",
};

function ProjectMenu({ id, canRetry, handlers }: { id: string; canRetry: boolean; handlers: ProjectCardHandlers }) {
  return (
    <LazyMenu label="Project menu" owner={id}>
      <MenuItem onSelect={() => handlers.rename(id)}>Rename</MenuItem>
      <MenuItem onSelect={() => handlers.move(id)}>Move to folder</MenuItem>
      <MenuItem onSelect={() => handlers.info(id)}>Info</MenuItem>
      {canRetry && <MenuItem onSelect={() => handlers.retryTranslation(id)}>Retry translation</MenuItem>}
      <MenuItem onSelect={() => handlers.remove(id)} danger>
        Delete
      </MenuItem>
    </LazyMenu>
  );
}

/**
 * A plain click opens the project here; a click with a modifier or another
 * button is left to the web view, as the router's own link does. A card
 * takes a plain link rather than the router's, whose hooks were half of a
 * card's render when a search shows other projects in the cards.
 */
function openInPlace(event: MouseEvent<HTMLAnchorElement>): boolean {
  if (event.defaultPrevented || event.button !== 0) return false;
  if (event.metaKey || event.altKey || event.ctrlKey || event.shiftKey) return false;
  event.preventDefault();
  return true;
}

export interface ProjectCardProps {
  project: ProjectSummary;
  badge: ProjectBadge;
  view: ViewMode;
  selected: boolean;
  showMenu: boolean;
  canRetry: boolean;
  handlers: ProjectCardHandlers;
}

export const ProjectCard = memo(function ProjectCard(props: ProjectCardProps) {
  const { project: p, badge, view, handlers } = props;
  const name = displayProjectName(p.name);
  const duration = p.duration > 0 ? formatDuration(p.duration) : view === "list" ? "—" : null;
  const busy = badge?.busy ?? false;
  const badgeLabel = badge ? (view === "list" && badge.listLabel ? badge.listLabel : badge.label) : null;
  const picture = p.hasThumbnail ? (
    <CardThumbnail id={p.id} version={p.updatedAt.getTime()} load={handlers.thumbnail} />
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
        handlers.select(p.id, !props.selected, e.shiftKey);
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
        <div className="h-14 px-3 py-2">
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
        <a href={`/editor/${p.id}`} className="block" onClick={(e) => openInPlace(e) && handlers.open(p.id)}>
          {body}
        </a>
      )}
      <div className="absolute top-2 right-2 flex items-center gap-1">
        {props.showMenu && <ProjectMenu id={p.id} canRetry={props.canRetry} handlers={handlers} />}
        {box}
      </div>
    </div>
  );
}, sameCard);

// Badges are made afresh on each render: compare them by content.
function sameCard(a: ProjectCardProps, b: ProjectCardProps): boolean {
  const badge = (x: ProjectBadge) => (x ? `${x.label}|${x.listLabel}|${x.busy}|${x.tone}` : "");
  return (
    a.project === b.project &&
    badge(a.badge) === badge(b.badge) &&
    a.view === b.view &&
    a.selected === b.selected &&
    a.showMenu === b.showMenu &&
    a.canRetry === b.canRetry &&
    a.handlers === b.handlers
  );
}
