// The application's frame: theme, tooltips, toasts, window buttons, routes.
import { ThemeProvider } from "next-themes";
import { Tooltip } from "radix-ui";
import { useEffect } from "react";
import { BrowserRouter } from "react-router";

import { usePlatformName } from "./platform_info";
import { DeepLinkListener } from "./auth/deep_link_listener";
import { AppRoutes } from "./routes";
import { ThemedToaster } from "./toaster";
import { WindowButtons } from "./window_buttons";

function Frame() {
  const { platform, settled } = usePlatformName();
  const windowButtons = platform === "windows";

  useEffect(() => {
    if (!settled) return;
    document.body.dataset.windowButtons = windowButtons ? "on" : "off";
    document.body.dataset.ready = "true";
    // Start-up benchmarks time the first screen from this mark (absent in jsdom).
    performance.mark?.("tessaline-ready");
  }, [settled, windowButtons]);

  return (
    <>
      <ThemedToaster />
      <DeepLinkListener />
      <WindowButtons visible={windowButtons} />
      <AppRoutes />
    </>
  );
}

export function App() {
  return (
    <BrowserRouter>
      <ThemeProvider attribute="class" storageKey="theme" defaultTheme="system" enableSystem disableTransitionOnChange>
        <Tooltip.Provider>
          <Frame />
        </Tooltip.Provider>
      </ThemeProvider>
    </BrowserRouter>
  );
}
