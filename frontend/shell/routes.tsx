// The routes; each screen is its own chunk, loaded on first use.
import { lazy, Suspense } from "react";
import { Navigate, Route, Routes } from "react-router";
import { RouteGuard } from "./auth/route_guard";

const AuthPage = lazy(() => import("./pages/auth_page"));
let projectsPage: Promise<typeof import("./pages/projects_page")> | null = null;
/** The library screen's code, asked once: the start asks for it beside the session, not after it. */
export const loadProjectsPage = () => (projectsPage ??= import("./pages/projects_page"));
const ProjectsPage = lazy(loadProjectsPage);
const EditorPage = lazy(() => import("../editor/page/editor_page"));

export function AppRoutes() {
  return (
    <Suspense fallback={null}>
      <Routes>
        <Route path="/auth" element={<AuthPage />} />
        <Route path="/" element={<Navigate to="/projects" replace />} />
        <Route
          path="/projects"
          element={
            <RouteGuard>
              <ProjectsPage />
            </RouteGuard>
          }
        />
        <Route
          path="/editor/:project_id"
          element={
            <RouteGuard>
              <EditorPage />
            </RouteGuard>
          }
        />
        <Route path="*" element={<Navigate to="/projects" replace />} />
      </Routes>
    </Suspense>
  );
}
