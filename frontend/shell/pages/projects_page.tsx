// The project library's place; the library issue fills it.
export default function ProjectsPage() {
  return (
    <main data-page="projects" className="flex h-full flex-col">
      <header data-drag-region="" className="flex h-14 items-center px-5 select-none">
        <h1 className="text-lg font-semibold">Projects</h1>
      </header>
    </main>
  );
}
