// The application's frame: shows the platform and marks the page ready.
import { useEffect, useState } from "react";
import { useServices } from "../services";

export function App() {
  const { appShell } = useServices();
  const [status, setStatus] = useState<{ platform: string; ping: string } | null>(null);

  useEffect(() => {
    appShell.installDragRegions();
    const failed = (e: unknown) => `error: ${String(e)}`;
    void Promise.all([appShell.platformName().catch(failed), appShell.ping().catch(failed)]).then(
      ([platform, ping]) => {
        // Window buttons are drawn by the interface only where the native frame has none.
        document.body.dataset.windowButtons = platform === "windows" ? "on" : "off";
        setStatus({ platform, ping });
        document.body.dataset.ready = "true";
      },
    );
  }, [appShell]);

  return (
    <div className="flex h-full flex-col">
      <header data-drag-region="" className="flex items-center gap-3 px-5 py-3 select-none">
        <img id="logo" src="/logos/tessaline/Tessaline_desktop_icon.PNG" alt="" className="h-8 w-8" />
        <h1 className="text-lg font-semibold">Tessaline</h1>
      </header>
      {status && (
        <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1 px-5">
          <dt>Platform</dt>
          <dd id="platform">{status.platform}</dd>
          <dt>Ping</dt>
          <dd id="ping">{status.ping}</dd>
        </dl>
      )}
    </div>
  );
}
