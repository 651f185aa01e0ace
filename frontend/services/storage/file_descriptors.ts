// What the interface knows of a local file behind a File object it made (the
// objects are empty; their size and time live here). Weak, so entries go with
// their File objects.
export interface FileDescriptor {
  path: string;
  size: number;
  lastModified: number;
}

const descriptors = new WeakMap<object, FileDescriptor>();

export function registerFileDescriptor(file: object, descriptor: FileDescriptor): void {
  descriptors.set(file, descriptor);
}

export function fileDescriptorOf(file: object | undefined): FileDescriptor | undefined {
  return file ? descriptors.get(file) : undefined;
}
