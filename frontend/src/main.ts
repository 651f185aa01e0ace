// Placeholder interface: shows that commands, events and embedded files work.
import "./style.css";
import { appWindow, installDragRegions, invoke, listen, ShellEvent } from "../platform";

function el<K extends keyof HTMLElementTagNameMap>(tag: K, text = "", attrs: Record<string, string> = {}) {
  const node = document.createElement(tag);
  node.textContent = text;
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
  return node;
}

const root = document.getElementById("root");
if (!root) throw new Error("#root not found in index.html");

const header = el("header", "", { "data-drag-region": "" });
header.append(el("img", "", { src: "/logos/tessaline/Tessaline_desktop_icon.PNG", alt: "", id: "logo" }));
header.append(el("h1", "Tessaline"));
const status = el("dl", "", { id: "status" });
const lastEvent = el("p", "No event yet", { id: "last-event" });
root.append(header, status, lastEvent);

function row(label: string, id: string, value: string): void {
  status.append(el("dt", label), el("dd", value, { id }));
}

async function main(): Promise<void> {
  for (const name of [ShellEvent.DeepLink, ShellEvent.DragDrop, ShellEvent.Resized]) {
    await listen(name, (e) => {
      lastEvent.textContent = `${e.event}: ${JSON.stringify(e.payload)}`;
    });
  }
  installDragRegions();
  const platform = await invoke<string>("get_platform").catch((e) => `error: ${String(e)}`);
  row("Platform", "platform", platform);
  row("Ping", "ping", await invoke<string>("ping").catch((e) => `error: ${String(e)}`));
  row("Maximised", "maximised", String(await appWindow.isMaximized().catch(() => false)));
  // Window buttons are drawn by the interface only where the native frame has none.
  document.body.dataset.windowButtons = platform === "windows" ? "on" : "off";
  document.body.dataset.ready = "true";
}

void main();
