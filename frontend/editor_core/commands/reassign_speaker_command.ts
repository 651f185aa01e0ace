import { Command, type EditorContext } from "./command";

/** Sets one clause group's speaker (null removes it); the group's cues keep theirs. */
export class ReassignSpeakerCommand extends Command {
  private previous: { speakerId: string | undefined } | null = null;

  constructor(
    private readonly editor: EditorContext,
    private readonly mediaId: string,
    private readonly clauseGroupId: string,
    private readonly speakerId: string | null,
  ) {
    super();
  }

  private write(speakerId: string | null | undefined): void {
    const { subtitle } = this.editor;
    const current = subtitle.getClauseGroupsForMedia(this.mediaId);
    if (!current.some((r) => r.id === this.clauseGroupId)) return;
    const records = current.map((r) => {
      if (r.id !== this.clauseGroupId) return r;
      const { speakerId: _old, ...rest } = r;
      return speakerId == null ? rest : { ...rest, speakerId };
    });
    subtitle.setClauseGroupsForMedia({ mediaId: this.mediaId, records });
  }

  execute(): void {
    const group = this.editor.subtitle.getClauseGroupsForMedia(this.mediaId).find((r) => r.id === this.clauseGroupId);
    this.previous = group ? { speakerId: group.speakerId } : null;
    if (group) this.write(this.speakerId);
  }

  undo(): void {
    if (this.previous) this.write(this.previous.speakerId);
  }
}
