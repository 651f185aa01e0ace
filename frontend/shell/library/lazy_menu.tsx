// A "…" button whose menu is mounted only once opened: a library of a
// thousand cards would otherwise hold a thousand menus.
import { DropdownMenu } from "radix-ui";
import { MoreHorizontal } from "lucide-react";
import { useState, type ReactNode } from "react";

export const menuItemClass = "data-[highlighted]:bg-accent cursor-default rounded px-2 py-1.5 text-sm outline-none";

/**
 * `owner`: what the menu acts on. A card's element may show another project
 * next; its menu then closes, while the button itself stays (not made anew).
 */
export function LazyMenu({ label, owner, children }: { label: string; owner: string; children: ReactNode }) {
  const [menu, setMenu] = useState({ owner, open: false });
  // Another owner: closed, also when the first one comes back (a closed menu needs no new state,
  // so a search does not render each card's button twice).
  if (menu.owner !== owner && menu.open) setMenu({ owner, open: false });
  const open = menu.owner === owner && menu.open;
  const setOpen = (on: boolean) => setMenu({ owner, open: on });
  const trigger = (
    <button
      type="button"
      aria-label={label}
      className="hover:bg-accent rounded p-1"
      onPointerDown={open ? undefined : () => setOpen(true)}
      onKeyDown={open ? undefined : (e) => (e.key === "Enter" || e.key === " ") && setOpen(true)}
    >
      <MoreHorizontal className="size-4" />
    </button>
  );
  if (!open) return trigger;
  return (
    <DropdownMenu.Root open onOpenChange={setOpen}>
      <DropdownMenu.Trigger asChild>{trigger}</DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          className="bg-popover border-border z-50 min-w-40 rounded-md border p-1 shadow-md"
        >
          {children}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

export function MenuItem({ onSelect, danger, children }: { onSelect(): void; danger?: boolean; children: ReactNode }) {
  return (
    <DropdownMenu.Item className={danger ? `${menuItemClass} text-destructive` : menuItemClass} onSelect={onSelect}>
      {children}
    </DropdownMenu.Item>
  );
}
