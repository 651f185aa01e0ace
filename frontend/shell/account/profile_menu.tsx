// The avatar button with the credit ring, and its menu: name, plan, credits,
// "Account" and "Sign out".
import { DropdownMenu } from "radix-ui";
import { useAppServices, useAppStore } from "../../services";
import { creditRing, displayNameOf, initialsOf, RING_CIRCUMFERENCE, RING_RADIUS } from "./profile_info";

export function ProfileMenu({ size = "default" }: { size?: "small" | "default" }) {
  const { auth, authStore } = useAppServices();
  const user = useAppStore(authStore, (s) => s.user);
  const profile = useAppStore(authStore, (s) => s.profile);
  const subscription = useAppStore(authStore, (s) => s.subscription);
  const usage = useAppStore(authStore, (s) => s.usage);
  const hasToken = useAppStore(authStore, (s) => Boolean(s.session?.access_token));

  const name = displayNameOf(profile?.display_name, user?.email);
  const ring = creditRing(usage);
  const label = ring.percent === null ? "Open profile menu" : `Open profile menu, ${ring.percent}% credits remaining`;
  const plan = `${subscription?.plan?.display_name ?? "Free"} plan`;
  const px = size === "small" ? 32 : 40;

  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <button
          type="button"
          aria-label={label}
          className="group relative shrink-0 rounded-full"
          style={{ width: px, height: px }}
        >
          <svg viewBox="0 0 100 100" className="absolute inset-0 size-full" aria-hidden="true">
            <circle cx="50" cy="50" r={RING_RADIUS} fill="none" stroke="currentColor" strokeWidth="5" opacity="0.18" />
            {ring.dashOffset !== null && (
              <circle
                data-testid="credit-arc"
                cx="50"
                cy="50"
                r={RING_RADIUS}
                fill="none"
                stroke="var(--color-primary, #2563eb)"
                strokeWidth="5"
                strokeLinecap="round"
                strokeDasharray={RING_CIRCUMFERENCE}
                strokeDashoffset={ring.dashOffset}
                transform="rotate(-90 50 50)"
              />
            )}
          </svg>
          <span className="absolute inset-[4px] flex items-center justify-center overflow-hidden rounded-full bg-gradient-to-br from-blue-500 to-green-500 text-xs font-semibold text-white">
            {profile?.avatar_url ? (
              <img src={profile.avatar_url} alt="" className="size-full object-cover" />
            ) : (
              <span data-testid="initials">{initialsOf(name)}</span>
            )}
            {ring.percent !== null && (
              <span className="absolute inset-0 hidden items-center justify-center bg-black/60 group-hover:flex">
                {ring.percent}%
              </span>
            )}
          </span>
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={6}
          className="bg-popover text-popover-foreground border-border z-50 min-w-56 rounded-md border p-1 shadow-md"
        >
          <div className="px-2 py-1.5 text-sm">
            {name && <div className="font-medium">{name}</div>}
            {user?.email && user.email !== name && <div className="text-muted-foreground text-xs">{user.email}</div>}
            <div className="text-muted-foreground mt-1 text-xs">{plan}</div>
            {usage && (
              <div className="text-muted-foreground text-xs">
                {Math.round(usage.availableCredits)} / {usage.totalCredits} credits
              </div>
            )}
          </div>
          <DropdownMenu.Separator className="bg-border my-1 h-px" />
          <DropdownMenu.Item
            disabled={!hasToken}
            onSelect={() => void auth.openAccount()}
            className="data-[highlighted]:bg-accent cursor-default rounded px-2 py-1.5 text-sm outline-none data-[disabled]:opacity-50"
          >
            Account
          </DropdownMenu.Item>
          <DropdownMenu.Item
            onSelect={() => void auth.signOut()}
            className="data-[highlighted]:bg-accent cursor-default rounded px-2 py-1.5 text-sm outline-none"
          >
            Sign out
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
