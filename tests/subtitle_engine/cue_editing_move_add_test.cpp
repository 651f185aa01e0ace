// Moving part of a cue's text to a neighbour, and adding an empty cue below.
#include <gtest/gtest.h>

#include "subtitle_engine/cue_editing.hpp"
#include "subtitle_engine/cue_editing_fixture.hpp"

using namespace tessaline;
using namespace tessaline::testing;

namespace {

// The target T sits from 1 to 2 s and touches P (0 to 1 s) and N (2 to 3 s), so either direction
// has a neighbour to receive text. Rows that need one missing build their list by hand instead.
std::vector<TextElementInput> three(std::string previous, std::string target, std::string next) {
  return {cue("P", 0.0, 1.0, std::move(previous)), cue("T", 1.0, 1.0, std::move(target)),
          cue("N", 2.0, 1.0, std::move(next))};
}

}  // namespace

// Rows that break several rules at once pin which reason wins: first the range, then a whole-text
// selection, then the direction, then the boundary, and last the neighbour. Selecting 0 to 11 of
// "Hello world" with direction "sideways" therefore gives whole_cue_selection, not
// invalid_direction.
TEST(MovePartialCue, RefusalsInCheckOrder) {
  struct Case {
    const char* what;
    std::vector<TextElementInput> list;
    // Half-open range in characters. "Hello world" has 11, so 12 is past the text while 0 to 11
    // takes it whole. "😀 hi" has 4 characters but 5 UTF-16 units, so its end of 5 is refused
    // because scalar values are counted.
    std::int32_t start, end;
    std::string direction;
    std::string reason;
  } cases[] = {
      {"negative start", three("p", "Hello world", "n"), -1, 3, "previous", "invalid_caret"},
      {"empty selection", three("p", "Hello world", "n"), 3, 3, "next", "invalid_caret"},
      {"end before start", three("p", "Hello world", "n"), 4, 3, "next", "invalid_caret"},
      {"end past the text", three("p", "Hello world", "n"), 6, 12, "next", "invalid_caret"},
      {"end past the text in characters", three("p", "😀 hi", "n"), 0, 5, "previous", "invalid_caret"},
      {"empty text", three("p", "", "n"), 0, 1, "previous", "invalid_caret"},
      {"whole text, whatever the direction", three("p", "Hello world", "n"), 0, 11, "sideways", "whole_cue_selection"},
      {"whole text towards a missing neighbour", {cue("T", 1, 1, "Hello")}, 0, 5, "previous", "whole_cue_selection"},
      {"unknown direction", three("p", "Hello world", "n"), 2, 4, "sideways", "invalid_direction"},
      {"direction is case-sensitive", three("p", "Hello world", "n"), 0, 5, "Previous", "invalid_direction"},
      {"previous needs the selection at the start", three("p", "Hello world", "n"), 2, 11, "previous",
       "boundary_caret"},
      {"next needs the selection at the end", three("p", "Hello world", "n"), 0, 5, "next", "boundary_caret"},
      {"boundary checked before the neighbour", {cue("T", 1, 1, "Hello world")}, 2, 11, "previous", "boundary_caret"},
      {"no previous cue", {cue("T", 1, 1, "Hello world"), cue("N", 2, 1, "n")}, 0, 5, "previous", "prev_cue_not_found"},
      {"no next cue", {cue("P", 0, 1, "p"), cue("T", 1, 1, "Hello world")}, 6, 11, "next", "next_cue_not_found"},
  };
  for (const auto& c : cases) {
    auto result = move_partial_cue(c.list, "T", c.start, c.end, c.direction);
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_EQ(result.reason, c.reason) << c.what;
    EXPECT_EQ(result.next_selected_element_id, "T") << c.what;
    // A refusal still returns the complete list. The rows are already in start order, so the input
    // contents can be compared position by position.
    std::vector<std::string> unchanged;
    for (const auto& e : c.list) unchanged.push_back(e.content);
    EXPECT_EQ(contents(result.elements), unchanged) << c.what;
  }
}

// The moved text gets one joining space where the scripts use spaces and the neighbour is not
// empty: "Good morning" and "Hello" give "Good morning Hello". What stays in the target is not
// trimmed, hence " world" with its leading space.
TEST(MovePartialCue, MovesTextOnlyAndJoinsAtTheSeam) {
  struct Case {
    const char* what;
    std::vector<TextElementInput> list;
    std::int32_t start, end;
    std::string direction;
    // Contents in list order: previous, target, next. In the row that moves 3 to 9 of "one two  ",
    // the moved piece is " two  "; it loses its trailing spaces, keeps its leading one, and one
    // space is added before "three", giving " two three".
    std::vector<std::string> after;
  } cases[] = {
      {"beginning to the previous cue",
       three("Good morning", "Hello world", "again"),
       0,
       5,
       "previous",
       {"Good morning Hello", " world", "again"}},
      {"end to the next cue",
       three("Good morning", "Hello world", "again"),
       6,
       11,
       "next",
       {"Good morning", "Hello ", "world again"}},
      {"trailing spaces stay at the end of the previous cue",
       three("Good", "Hello  world", "n"),
       0,
       7,
       "previous",
       {"Good Hello  ", "world", "n"}},
      {"trailing spaces are trimmed before the next cue's text",
       three("p", "one two  ", "three"),
       3,
       9,
       "next",
       {"p", "one", " two three"}},
      // Positions count scalar values: the waving hand with its skin tone is two characters.
      {"emoji before the cut",
       three("Hey", "👋🏽 hello there", "n"),
       0,
       3,
       "previous",
       {"Hey 👋🏽 ", "hello there", "n"}},
      {"no space between no-space scripts",
       three("p", "今日は晴れ", "です"),
       3,
       5,
       "next",
       {"p", "今日は", "晴れです"}},
      {"into an empty neighbour", three("", "Hello world", "n"), 0, 6, "previous", {"Hello ", "world", "n"}},
  };
  for (const auto& c : cases) {
    auto result = move_partial_cue(c.list, "T", c.start, c.end, c.direction);
    ASSERT_TRUE(result.ok) << c.what << ": " << result.reason.value_or("");
    EXPECT_EQ(contents(result.elements), c.after) << c.what;
    EXPECT_EQ(result.next_selected_element_id, "T") << c.what;
    // Comparing by index also proves that the order is unchanged. Moving text does not retime
    // anything: the target keeps its full duration even though it now holds less text.
    for (std::size_t i = 0; i < c.list.size(); ++i) {
      EXPECT_EQ(result.elements[i].id, c.list[i].id) << c.what;
      EXPECT_EQ(result.elements[i].start_time, c.list[i].start_time) << c.what;
      EXPECT_EQ(result.elements[i].duration, c.list[i].duration) << c.what;
      EXPECT_TRUE(carries_style_of(result.elements[i], c.list[i])) << c.what;
    }
  }
}

// The free time starts at the target's end and runs to the next cue's start, or to the timeline's
// end when the target is last. With T from 4 to 5 s and N at 6 s, the new cue starts at 5 s and
// lasts 1 s.
TEST(AddCueBelow, FillsTheFreeTimeAfterTheTarget) {
  struct Case {
    const char* what;
    std::vector<TextElementInput> list;
    // The frame length sets the smallest usable gap: 5.03 - 5 = 0.03 is below 0.04, so it is
    // refused. With frame 0 an empty gap is refused as well. The timeline's end is compared with a
    // tolerance, since 9.0000005 does not count as later than a target ending at 9. It does not
    // cap the gap before a next cue: with N at 8 and the timeline ending at 6, the new cue still
    // lasts 3 s.
    double frame, timeline_end;
    std::optional<double> start, duration;  // of the new cue; none when refused
    std::optional<std::string> reason;
  } cases[] = {
      {"room before the next cue", {cue("T", 4, 1, "t", "g1"), cue("N", 6, 1, "n")}, 0.04, 20, 5.0, 1.0, {}},
      {"less than a frame", {cue("T", 4, 1, "t"), cue("N", 5.03, 1, "n")}, 0.04, 20, {}, {}, "no_gap"},
      {"next cue at the end, no frame grid", {cue("T", 4, 1, "t"), cue("N", 5, 1, "n")}, 0, 20, {}, {}, "no_gap"},
      {"overlapping next cue", {cue("T", 4, 1, "t"), cue("N", 4.5, 1, "n")}, 0.04, 20, {}, {}, "no_gap"},
      {"last cue at the timeline's end", {cue("T", 8, 1, "t")}, 0, 9.0, {}, {}, "invalid_timeline_end"},
      {"timeline checked before the gap",
       {cue("T", 8, 1, "t"), cue("N", 9, 1, "n")},
       0,
       9.0000005,
       {},
       {},
       "invalid_timeline_end"},
      {"last cue, up to the timeline's end", {cue("T", 8, 1, "t")}, 0, 12.0, 9.0, 3.0, {}},
      {"not snapped to frames", {cue("T", 4, 1, "t"), cue("N", 6.013, 1, "n")}, 0.04, 20, 5.0, 1.013, {}},
      {"fills up to a next cue beyond the timeline's end",
       {cue("T", 4, 1, "t"), cue("N", 8, 1, "n")},
       0.04,
       6.0,
       5.0,
       3.0,
       {}},
  };
  for (const auto& c : cases) {
    auto result = add_cue_below(c.list, "T", c.frame, c.timeline_end);
    // Compared before branching, so a successful row also proves that no reason is set.
    EXPECT_EQ(result.reason, c.reason) << c.what;
    if (c.reason) {
      EXPECT_FALSE(result.ok) << c.what;
      EXPECT_EQ(result.next_selected_element_id, "T") << c.what;
      EXPECT_EQ(result.elements.size(), c.list.size()) << c.what;
      // Refused rows hold no start or duration, so the dereferences further down must not be
      // reached.
      continue;
    }
    ASSERT_TRUE(result.ok) << c.what;
    // Fatal on a mismatch, because the next line indexes the second element.
    ASSERT_EQ(result.elements.size(), c.list.size() + 1) << c.what;
    // The target is first in each row's list, so the new cue must land at index 1, ahead of any
    // next cue.
    const auto& added = result.elements[1];
    EXPECT_EQ(result.elements[0].id, "T") << c.what;
    // The id is drawn afresh on each call, so its form can be checked but not its value.
    EXPECT_TRUE(is_v4_uuid(added.id)) << c.what;
    EXPECT_EQ(result.next_selected_element_id, added.id) << c.what;
    EXPECT_EQ(added.content, "") << c.what;
    EXPECT_DOUBLE_EQ(added.start_time, *c.start) << c.what;
    // A difference such as 6.013 - 5 is not exact in binary floating point, so the duration needs
    // a small tolerance.
    EXPECT_NEAR(added.duration, *c.duration, 1e-12) << c.what;
    EXPECT_TRUE(carries_style_of(added, c.list[0])) << c.what << ": clause group, indices and style of the target";
  }
}
