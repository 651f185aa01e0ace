// The editor screen's place; the editor issue fills it.
import { useParams } from "react-router";

export default function EditorPage() {
  const { project_id: projectId } = useParams();
  return <main data-page="editor" data-project-id={projectId} className="h-full" />;
}
