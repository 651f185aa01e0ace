// The library's folders, in creation order; every change writes the whole list.
import { Notifier } from "../../editor_core/notifier";
import { newId } from "../../editor_core/ids";
import type { FolderRecord } from "../storage/project_types";
import { FirstRead } from "./first_read";

export interface FolderStorage {
  loadFolders(): Promise<FolderRecord[]>;
  saveFolders(folders: FolderRecord[]): Promise<void>;
}

export class FolderManager extends Notifier {
  private folders: FolderRecord[] = [];
  private loaded = false;
  /** Raised on a user change, so a listing read for the previous user is dropped. */
  private generation = 0;
  private readonly firstRead = new FirstRead();

  constructor(private readonly storage: FolderStorage) {
    super();
  }

  getFolders(): FolderRecord[] {
    return this.folders;
  }

  getFolder(id: string): FolderRecord | null {
    return this.folders.find((f) => f.id === id) ?? null;
  }

  isLoaded(): boolean {
    return this.loaded;
  }

  /** Reads the list; until it is in, callers share one read (the start's and the screen's). */
  loadFolders(): Promise<void> {
    return this.firstRead.run(this.loaded, () => this.readFolders());
  }

  private async readFolders(): Promise<void> {
    const generation = this.generation;
    try {
      const folders = await this.storage.loadFolders();
      if (generation !== this.generation) return;
      this.folders = folders;
      this.loaded = true;
      this.notify();
    } catch (error) {
      console.error("Failed to load folders:", error);
    }
  }

  async createFolder(name: string): Promise<FolderRecord> {
    const now = new Date();
    const folder: FolderRecord = { id: newId(), name, createdAt: now, updatedAt: now };
    await this.write([...this.folders, folder]);
    return folder;
  }

  async renameFolder(id: string, name: string): Promise<void> {
    await this.write(this.folders.map((f) => (f.id === id ? { ...f, name, updatedAt: new Date() } : f)));
  }

  async deleteFolder(id: string): Promise<void> {
    await this.write(this.folders.filter((f) => f.id !== id));
  }

  resetForUserChange(): void {
    this.generation += 1;
    this.firstRead.forget();
    this.folders = [];
    this.loaded = false;
    this.notify();
  }

  // The list in memory changes only once it is stored.
  private async write(folders: FolderRecord[]): Promise<void> {
    await this.storage.saveFolders(folders);
    this.folders = folders;
    this.notify();
  }
}
