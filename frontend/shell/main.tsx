// Entry point: builds the services over the native platform and mounts the application.
import "./styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { createServices, nativePlatform, ServicesProvider } from "../services";
import { App } from "./app";
import { suppressContextMenu } from "./context_menu";

suppressContextMenu();
const services = createServices(nativePlatform());
services.appShell.installDragRegions();

const root = document.getElementById("root");
if (!root) throw new Error("#root not found in index.html");

createRoot(root).render(
  <StrictMode>
    <ServicesProvider services={services}>
      <App />
    </ServicesProvider>
  </StrictMode>,
);
