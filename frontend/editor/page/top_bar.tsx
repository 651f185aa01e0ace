// The editor's header: "Exit project" and the title on the left, drag strips
// in the middle, the update button, theme, project entries and account on the right.
import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";
import { ProfileMenu } from "../../shell/account/profile_menu";
import { usePlatformName } from "../../shell/platform_info";
import { ThemeToggle } from "../../shell/theme_toggle";
import { UpdateButton } from "../../shell/update_button";
import { TopBarEntries } from "./slots";

export function TopBar(props: { title: string; exiting: boolean; onExit(): void; shortcuts?: ReactNode }) {
  const { platform } = usePlatformName();
  return (
    <header
      className="bg-background/70 supports-[backdrop-filter]:bg-background/50 flex h-14 shrink-0 items-center gap-2 border-b px-2"
      style={{
        paddingLeft: platform === "macos" ? 80 : undefined,
        paddingRight: platform === "windows" ? 144 : undefined,
      }}
      data-editor-top-bar=""
    >
      <button
        type="button"
        onClick={props.onExit}
        disabled={props.exiting}
        className="hover:bg-accent inline-flex h-8 items-center gap-1 rounded-md px-2 text-sm"
      >
        <ArrowLeft className="size-4" aria-hidden />
        Exit project
      </button>
      <h1 className="max-w-[30vw] truncate text-sm font-semibold" data-project-title="">
        {props.title}
      </h1>
      <div className="h-full flex-1" data-drag-region="" />
      <div className="h-full w-8" data-drag-region="" />
      <div className="flex items-center gap-2">
        <UpdateButton />
        <ThemeToggle />
        <TopBarEntries />
        {props.shortcuts}
        <ProfileMenu size="small" />
      </div>
    </header>
  );
}
