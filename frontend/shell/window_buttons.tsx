// Minimise, maximise/restore and close, drawn by the interface only where the
// native frame has none (Windows, where the caption area is removed).
import { useCallback, useEffect, useState } from "react";
import { useServices } from "../services";

const BUTTON = "flex h-[3.4rem] w-[46px] items-center justify-center text-foreground";

function Icon({ children }: { children: React.ReactNode }) {
  return (
    <svg width="10" height="10" viewBox="0 0 10 10" fill="none" stroke="currentColor" strokeWidth="1" aria-hidden>
      {children}
    </svg>
  );
}

export function WindowButtons({ visible }: { visible: boolean }) {
  const { appShell } = useServices();
  const [maximised, setMaximised] = useState(false);
  const refresh = useCallback(() => {
    appShell.isMaximized().then(setMaximised, () => undefined);
  }, [appShell]);

  useEffect(() => {
    if (!visible) return;
    refresh();
    return appShell.onResized(refresh);
  }, [appShell, refresh, visible]);

  if (!visible) return null;
  return (
    <div className="fixed top-0 right-0 z-[1000] flex" data-window-buttons="">
      <button
        type="button"
        aria-label="Minimize"
        className={`${BUTTON} hover:bg-foreground/10`}
        onClick={() => void appShell.minimize()}
      >
        <Icon>
          <path d="M0 5.5h10" />
        </Icon>
      </button>
      <button
        type="button"
        aria-label={maximised ? "Restore" : "Maximize"}
        className={`${BUTTON} hover:bg-foreground/10`}
        onClick={() => void appShell.toggleMaximize()}
      >
        <Icon>
          {maximised ? (
            <>
              <rect x="0.5" y="2.5" width="7" height="7" />
              <path d="M2.5 2.5v-2h7v7h-2" />
            </>
          ) : (
            <rect x="0.5" y="0.5" width="9" height="9" />
          )}
        </Icon>
      </button>
      <button
        type="button"
        aria-label="Close"
        className={`${BUTTON} hover:bg-[#c42b1c] hover:text-white`}
        onClick={() => void appShell.close()}
      >
        <Icon>
          <path d="M0 0l10 10M10 0L0 10" />
        </Icon>
      </button>
    </div>
  );
}
