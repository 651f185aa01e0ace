// The frame of a side panel: an optional header with its actions and collapse
// button, a body that scrolls, an optional footer.
import { PanelLeftClose } from "lucide-react";
import type { ReactNode } from "react";

export interface PanelFrameProps {
  title?: string;
  actions?: ReactNode;
  onCollapse?(): void;
  collapseTitle?: string;
  footer?: ReactNode;
  /** The body scrolls unless told not to. */
  scroll?: boolean;
  children?: ReactNode;
  className?: string;
}

export function PanelFrame(props: PanelFrameProps) {
  const { title, actions, onCollapse, collapseTitle = "Collapse", footer, scroll = true, children } = props;
  const header = title !== undefined || actions !== undefined || onCollapse !== undefined;
  return (
    <section
      aria-label={title}
      className={`bg-card flex h-full min-h-0 flex-col overflow-hidden rounded-lg border ${props.className ?? ""}`}
    >
      {header && (
        <header className="flex h-10 shrink-0 items-center gap-2 border-b px-3">
          {title !== undefined && <h2 className="truncate text-sm font-medium">{title}</h2>}
          <div className="ml-auto flex items-center gap-1">
            {actions}
            {onCollapse && (
              <button
                type="button"
                title={collapseTitle}
                aria-label={collapseTitle}
                onClick={onCollapse}
                className="hover:bg-accent inline-flex size-7 items-center justify-center rounded-md"
              >
                <PanelLeftClose className="size-4" />
              </button>
            )}
          </div>
        </header>
      )}
      <div className={`min-h-0 flex-1 ${scroll ? "overflow-y-auto" : "overflow-hidden"}`}>{children}</div>
      {footer && <footer className="shrink-0 border-t">{footer}</footer>}
    </section>
  );
}
