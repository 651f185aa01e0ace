// The editor's context menu parts, styled once: content, sub-content, items
// (with an icon, a right-aligned shortcut and a destructive variant),
// checkbox and radio items, labels and separators.
import { ContextMenu as Menu } from "radix-ui";
import type { ComponentProps, ReactNode } from "react";

const CONTENT =
  "bg-popover text-popover-foreground z-50 min-w-40 overflow-hidden rounded-md border p-1 text-sm shadow-md";
const ITEM =
  "relative flex cursor-default select-none items-center gap-2 rounded-sm px-2 py-1.5 outline-none data-[disabled]:opacity-50 data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground";

export const ContextMenu = Menu.Root;
export const ContextMenuTrigger = Menu.Trigger;
export const ContextMenuSub = Menu.Sub;
export const ContextMenuSubTrigger = (props: ComponentProps<typeof Menu.SubTrigger>) => (
  <Menu.SubTrigger {...props} className={`${ITEM} ${props.className ?? ""}`} />
);
export const ContextMenuRadioGroup = Menu.RadioGroup;

export function ContextMenuContent({ children, ...props }: ComponentProps<typeof Menu.Content>) {
  return (
    <Menu.Portal>
      <Menu.Content {...props} className={`${CONTENT} ${props.className ?? ""}`}>
        {children}
      </Menu.Content>
    </Menu.Portal>
  );
}

export function ContextMenuSubContent({ children, ...props }: ComponentProps<typeof Menu.SubContent>) {
  return (
    <Menu.Portal>
      <Menu.SubContent {...props} className={`${CONTENT} ${props.className ?? ""}`}>
        {children}
      </Menu.SubContent>
    </Menu.Portal>
  );
}

export function ContextMenuItem({
  icon,
  shortcut,
  destructive = false,
  children,
  ...props
}: ComponentProps<typeof Menu.Item> & { icon?: ReactNode; shortcut?: string; destructive?: boolean }) {
  return (
    <Menu.Item {...props} className={`${ITEM} ${destructive ? "text-destructive" : ""} ${props.className ?? ""}`}>
      {icon}
      <span className="flex-1">{children}</span>
      {shortcut ? <span className="text-muted-foreground ml-auto text-xs tracking-widest">{shortcut}</span> : null}
    </Menu.Item>
  );
}

export function ContextMenuCheckboxItem({ children, ...props }: ComponentProps<typeof Menu.CheckboxItem>) {
  return (
    <Menu.CheckboxItem {...props} className={`${ITEM} pl-7 ${props.className ?? ""}`}>
      <Menu.ItemIndicator className="absolute left-2">✓</Menu.ItemIndicator>
      {children}
    </Menu.CheckboxItem>
  );
}

export function ContextMenuRadioItem({ children, ...props }: ComponentProps<typeof Menu.RadioItem>) {
  return (
    <Menu.RadioItem {...props} className={`${ITEM} pl-7 ${props.className ?? ""}`}>
      <Menu.ItemIndicator className="absolute left-2">•</Menu.ItemIndicator>
      {children}
    </Menu.RadioItem>
  );
}

export const ContextMenuLabel = (props: ComponentProps<typeof Menu.Label>) => (
  <Menu.Label {...props} className={`px-2 py-1.5 text-xs font-medium ${props.className ?? ""}`} />
);

export const ContextMenuSeparator = (props: ComponentProps<typeof Menu.Separator>) => (
  <Menu.Separator {...props} className={`bg-border -mx-1 my-1 h-px ${props.className ?? ""}`} />
);
