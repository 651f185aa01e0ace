// The title in the editor's top bar, and when the project takes it as its name.
import { projectNameFromFileName } from "../../services/library/media_kind";

const PLACEHOLDER_NAMES = ["new project", "untitled project", "untitled"];

export interface TitleInput {
  projectName: string;
  assets: { name: string; ephemeral?: boolean }[];
}

/** The first lasting media file's name without its last extension, else the project's name. */
export function derivedTitle({ assets }: TitleInput): string | null {
  const first = assets.find((a) => !a.ephemeral);
  const name = first ? projectNameFromFileName(first.name) : "";
  return name || null;
}

export function projectTitle(input: TitleInput): string {
  return derivedTitle(input) ?? input.projectName;
}

/** The name a placeholder-named project takes from its media, or null to keep its own. */
export function renameFromMedia(input: TitleInput): string | null {
  const derived = derivedTitle(input);
  if (!derived || derived === input.projectName) return null;
  return PLACEHOLDER_NAMES.includes(input.projectName.trim().toLowerCase()) ? derived : null;
}
