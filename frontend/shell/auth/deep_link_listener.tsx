// Follows the sign-in links handed to the program while the application is mounted.
import { useEffect } from "react";
import { useAppServices } from "../../services";

export function DeepLinkListener() {
  const { auth } = useAppServices();
  useEffect(() => {
    let unlisten: (() => void) | null = null;
    let gone = false;
    void auth.listenDeepLinks().then((off) => {
      if (gone) off();
      else unlisten = off;
    });
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [auth]);
  return null;
}
