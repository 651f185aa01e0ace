// The six cue-editing commands: read the arguments in table order, refuse an
// oversized track, and run the edit as one job on the blocking pool.
#include "lib/command_registry.hpp"
#include "subtitle_engine/cue_editing.hpp"
#include "subtitle_engine/cue_editing_split.hpp"

namespace tessaline {
namespace {

using Elements = std::vector<TextElementInput>;

// Shared by the six handlers, each of which reads the elements first, so a malformed list is
// reported ahead of a bad target or number.
Result<Elements> read_elements(const Args& args) {
  TL_TRY(Elements elements, args.required<Elements>("elements"));
  return elements;
}

// Checked only after every argument has been read.
bool over_limit(const Elements& elements) { return elements.size() > kMaxCueEditElements; }

// An oversized track gets an error reply, unlike a refused edit, which is an ordinary answer with
// a reason code. A track of exactly 5000 elements still passes.
Reply payload_too_large() { return Reply::error("Subtitle cue payload exceeds limit"); }

// Refusals take this path too: the reply is a normal result with ok set to false, so a caller has
// to look at that field and not just at whether the command failed.
Reply edit_reply(CueEditResult result) { return Reply::json_text(write_cue_edit_result_text(result)); }

// Answers with two flags instead of an edited list, so it builds a small JSON value and does not
// go through edit_reply.
Outcome cue_capabilities_command(CommandContext& ctx) {
  const Args& args = ctx.args();
  TL_TRY(Elements elements, read_elements(args));
  TL_TRY(std::string target, args.required<std::string>("targetCueId"));
  TL_TRY(double frame_duration, args.required<double>("frameDuration"));
  TL_TRY(double timeline_end, args.required<double>("timelineEnd"));
  if (over_limit(elements)) return payload_too_large();
  // The job owns its data: list and target are moved into the closure, and nothing in it refers to
  // the context or its arguments. The size check has to come before this move. The closure is
  // mutable because a const capture would make the inner std::move copy the whole list.
  return ctx.run_blocking_job("Cue capability", [elements = std::move(elements), target = std::move(target),
                                                 frame_duration, timeline_end]() mutable {
    return Reply::value(
        write_cue_capabilities(cue_capabilities(std::move(elements), target, frame_duration, timeline_end)));
  });
}

// The caret is read as a signed number, so a negative one reaches split_cue_at_caret and is
// refused there with a reason code. The tokens may be absent, in which case the split is timed
// from the text.
Outcome split_command(CommandContext& ctx) {
  const Args& args = ctx.args();
  TL_TRY(Elements elements, read_elements(args));
  TL_TRY(std::string target, args.required<std::string>("targetCueId"));
  TL_TRY(std::int32_t caret_index, args.required<std::int32_t>("caretIndex"));
  TL_TRY(double frame_duration, args.required<double>("frameDuration"));
  TL_TRY(auto tokens, args.optional<std::vector<engine::TimedTokenInput>>("timedTokens"));
  if (over_limit(elements)) return payload_too_large();
  return ctx.run_blocking_job("Cue split", [elements = std::move(elements), target = std::move(target), caret_index,
                                            frame_duration, tokens = std::move(tokens)]() mutable {
    return edit_reply(split_cue_at_caret(std::move(elements), target, caret_index, frame_duration, std::move(tokens)));
  });
}

// Needs no timing arguments, since the merged duration comes from the two cues themselves. Merging
// the last cue is answered with next_cue_not_found.
Outcome merge_command(CommandContext& ctx) {
  const Args& args = ctx.args();
  TL_TRY(Elements elements, read_elements(args));
  TL_TRY(std::string target, args.required<std::string>("targetCueId"));
  if (over_limit(elements)) return payload_too_large();
  return ctx.run_blocking_job("Cue merge", [elements = std::move(elements), target = std::move(target)]() mutable {
    return edit_reply(merge_cue_down(std::move(elements), target));
  });
}

// The direction is passed on as plain text; move_partial_cue decides which words it accepts and
// answers others with invalid_direction. The selection bounds are likewise checked there, against
// the cue's text.
Outcome move_command(CommandContext& ctx) {
  const Args& args = ctx.args();
  TL_TRY(Elements elements, read_elements(args));
  TL_TRY(std::string target, args.required<std::string>("targetCueId"));
  TL_TRY(std::int32_t selection_start, args.required<std::int32_t>("selectionStart"));
  TL_TRY(std::int32_t selection_end, args.required<std::int32_t>("selectionEnd"));
  TL_TRY(std::string direction, args.required<std::string>("direction"));
  if (over_limit(elements)) return payload_too_large();
  return ctx.run_blocking_job(
      "Cue partial move", [elements = std::move(elements), target = std::move(target), selection_start, selection_end,
                           direction = std::move(direction)]() mutable {
        return edit_reply(move_partial_cue(std::move(elements), target, selection_start, selection_end, direction));
      });
}

// Takes the same frame duration and timeline end as the capabilities query. Sending different
// values to the two can make an offered edit come back refused.
Outcome add_below_command(CommandContext& ctx) {
  const Args& args = ctx.args();
  TL_TRY(Elements elements, read_elements(args));
  TL_TRY(std::string target, args.required<std::string>("targetCueId"));
  TL_TRY(double frame_duration, args.required<double>("frameDuration"));
  TL_TRY(double timeline_end, args.required<double>("timelineEnd"));
  if (over_limit(elements)) return payload_too_large();
  return ctx.run_blocking_job(
      "Cue add", [elements = std::move(elements), target = std::move(target), frame_duration, timeline_end]() mutable {
        return edit_reply(add_cue_below(std::move(elements), target, frame_duration, timeline_end));
      });
}

// An unknown id is not an error reply: it comes back as cue_not_found, with the list and no
// selection.
Outcome delete_command(CommandContext& ctx) {
  const Args& args = ctx.args();
  TL_TRY(Elements elements, read_elements(args));
  TL_TRY(std::string target, args.required<std::string>("targetCueId"));
  if (over_limit(elements)) return payload_too_large();
  return ctx.run_blocking_job("Cue delete", [elements = std::move(elements), target = std::move(target)]() mutable {
    return edit_reply(delete_cue(std::move(elements), target));
  });
}

}  // namespace

// The handlers have internal linkage, so this function is how the rest of the program reaches
// them. The strings are the command names and must stay in step with the callers.
void register_cue_editing_commands(CommandRegistry& registry) {
  registry.add_task("get_subtitle_cue_capabilities", cue_capabilities_command);
  registry.add_task("split_subtitle_cue_at_caret", split_command);
  registry.add_task("merge_subtitle_cue_down", merge_command);
  registry.add_task("move_partial_cue_to_neighbor", move_command);
  registry.add_task("add_subtitle_cue_below", add_below_command);
  registry.add_task("delete_subtitle_cue", delete_command);
}

}  // namespace tessaline
