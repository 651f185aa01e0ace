// Every route but "/auth" waits for the session: a spinner while it is read,
// the page once signed in, else the sign-in screen.
import type { ReactNode } from "react";
import { Navigate } from "react-router";
import { useAppServices, useAppStore } from "../../services";

export function RouteGuard({ children }: { children: ReactNode }) {
  const { authStore } = useAppServices();
  const isLoading = useAppStore(authStore, (s) => s.isLoading);
  const isAuthenticated = useAppStore(authStore, (s) => s.isAuthenticated);
  if (isLoading) {
    return (
      <div className="flex h-full w-full flex-col items-center justify-center gap-3" role="status">
        <div className="border-primary size-8 animate-spin rounded-full border-2 border-t-transparent" />
        <span className="text-muted-foreground text-sm">Loading...</span>
      </div>
    );
  }
  if (!isAuthenticated) return <Navigate to="/auth" replace />;
  return <>{children}</>;
}
