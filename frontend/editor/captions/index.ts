// The caption list and what dubbing mode reuses of it: the inline edit and the pairing rule.
export { CaptionList } from "./caption_list";
export { useInlineEdit, textOffsetAt, type InlineEdit, type InlineEditOptions } from "./inline_edit";
export { pairTranslations } from "./pairing";
export { toScalarPosition } from "./text_positions";
export { assembleCueList, type CueListItem } from "./cue_list";
