// Target lookup on the sorted copy, text joining, capabilities, merge and delete.
#include <gtest/gtest.h>

#include <functional>

#include "subtitle_engine/cue_editing.hpp"
#include "subtitle_engine/cue_editing_fixture.hpp"
#include "subtitle_engine/cue_editing_split.hpp"

using namespace tessaline;
using namespace tessaline::testing;

namespace {

using Edit = std::function<CueEditResult(std::vector<TextElementInput>, std::string_view)>;

// Every edit, with arguments under which it would succeed on a found target.
std::vector<std::pair<std::string, Edit>> all_edits() {
  // The lambdas fix the extra arguments so that five functions with different parameters share one
  // signature. The list arrives by value and is moved on, so the caller's list stays unsorted for
  // the next edit.
  return {
      {"merge", [](auto list, auto id) { return merge_cue_down(std::move(list), id); }},
      {"delete", [](auto list, auto id) { return delete_cue(std::move(list), id); }},
      {"split", [](auto list, auto id) { return split_cue_at_caret(std::move(list), id, 1, 0.0, std::nullopt); }},
      {"move", [](auto list, auto id) { return move_partial_cue(std::move(list), id, 0, 1, "previous"); }},
      {"add", [](auto list, auto id) { return add_cue_below(std::move(list), id, 0.0, 100.0); }},
  };
}

}  // namespace

// Covers the lookup shared by the edits: they sort a copy by start time, keep the input order of
// equal starts, and take the first exact id match in that copy.
TEST(CueLookup, EveryAnswerListsTheStablySortedCopy) {
  // B before A in input order; C and D share a start and keep their input order.
  std::vector<TextElementInput> input = {cue("B", 2.0, 0.5, "bb"), cue("C", 1.0, 0.5, "cc"), cue("A", 0.0, 0.5, "aa"),
                                         cue("D", 1.0, 0.5, "dd")};
  for (auto& [name, edit] : all_edits()) {
    auto missing = edit(input, "nope");
    EXPECT_FALSE(missing.ok) << name;
    // Even a refusal returns the sorted list: B, C, A, D with starts 2, 1, 0, 1 comes back as A,
    // C, D, B.
    EXPECT_EQ(ids(missing.elements), (std::vector<std::string>{"A", "C", "D", "B"})) << name;
    EXPECT_EQ(missing.next_selected_element_id, std::nullopt) << name;
    EXPECT_EQ(missing.reason, "cue_not_found") << name;

    auto on_empty = edit({}, "A");
    EXPECT_EQ(on_empty.reason, "cue_not_found") << name;
    EXPECT_TRUE(on_empty.elements.empty()) << name;
  }
  // Ids are compared exactly.
  EXPECT_EQ(delete_cue(input, "a").reason, "cue_not_found");
  // A trailing space is part of the id and is not trimmed away.
  EXPECT_EQ(delete_cue(input, "A ").reason, "cue_not_found");

  // The first of two equal starts merges with the second.
  auto merged = merge_cue_down(input, "C");
  ASSERT_TRUE(merged.ok);
  // In the input C is followed by A, in the sorted copy by D. The joined "cc dd" shows that the
  // neighbour is taken from the sorted copy.
  EXPECT_EQ(contents(merged.elements), (std::vector<std::string>{"aa", "cc dd", "bb"}));

  // With two elements of one id, the earlier one in the sorted copy is the target.
  auto twins = delete_cue({cue("X", 5.0, 1.0, "late"), cue("X", 1.0, 1.0, "early")}, "X");
  // The twin at 5.0 comes first in the input, but the one at 1.0 comes first after sorting and is
  // the one deleted.
  EXPECT_EQ(contents(twins.elements), (std::vector<std::string>{"late"}));
}

// In the second list A has plenty of room before 100, so can_add_line is false only because the id
// is not found.
TEST(CueLookup, CapabilitiesOfAMissingTargetAreBothFalse) {
  for (const auto& list : {std::vector<TextElementInput>{}, std::vector<TextElementInput>{cue("A", 0, 1, "a")}}) {
    auto caps = cue_capabilities(list, "nope", 0.04, 100.0);
    EXPECT_FALSE(caps.can_merge_down);
    EXPECT_FALSE(caps.can_add_line);
  }
}

// If one text is empty the other is returned untouched, spaces included. Otherwise white space at
// the seam is trimmed on both sides, wide and no-break spaces too, and one space is put in. No
// space goes in when a trimmed side has nothing left, or when a Chinese, Japanese or Thai
// character touches the seam on either side; Korean does get the space.
TEST(JoinContents, SeamRules) {
  struct Case {
    std::string first, second, joined;
  } cases[] = {
      {"Hello", "world", "Hello world"},
      {"Hello ", "  world", "Hello world"},
      {"", " world", " world"},
      {"Hello \n", "", "Hello \n"},
      {"   ", "world", "world"},
      {"Hello", " \u00a0", "Hello"},
      {"Hello\u3000", "\u2003world", "Hello world"},
      {"こんにちは", "世界", "こんにちは世界"},
      {"Hello", "世界", "Hello世界"},
      {"สวัสดี ", "ครับ", "สวัสดีครับ"},
      {"你好，", "world", "你好， world"},  // the fullwidth comma is not a no-space character
      {"안녕", "하세요", "안녕 하세요"},
      {"fin.", "(next)", "fin. (next)"},
  };
  // The brackets in the message make leading and trailing spaces visible when a case fails.
  for (const auto& c : cases) {
    EXPECT_EQ(join_contents(c.first, c.second), c.joined) << "[" << c.first << "] + [" << c.second << "]";
  }
}

// Merging needs only a following cue. Adding needs room between the cue's end and the next start
// or the timeline end, whichever comes first: more than the tolerance, and at least one frame if
// the frame length is positive. B ends at 9, so a timeline end of 10 leaves 1 s, enough for a
// frame of 1.0 but not for 2.0.
TEST(CueCapabilitiesQuery, MergeAndAddFlags) {
  struct Case {
    const char* what;
    std::vector<TextElementInput> list;
    std::string target;
    double frame, timeline_end;
    bool merge, add;
  } cases[] = {
      {"last cue with room", {cue("A", 0, 4, "a"), cue("B", 5, 4, "b")}, "B", 0.04, 10.0, false, true},
      {"timeline ends within EPS", {cue("B", 5, 4, "b")}, "B", 0.04, 9.0000005, false, false},
      {"gap shorter than a frame", {cue("B", 5, 4, "b")}, "B", 2.0, 10.0, false, false},
      {"gap of exactly a frame", {cue("B", 5, 4, "b")}, "B", 1.0, 10.0, false, true},
      {"next cue starts at the end, no frame grid",
       {cue("A", 0, 5, "a"), cue("B", 5, 4, "b")},
       "A",
       0.0,
       20.0,
       true,
       false},
      {"next cue a frame later", {cue("A", 0, 5, "a"), cue("B", 5.04, 4, "b")}, "A", 0.04, 20.0, true, true},
      {"next cue overlaps", {cue("A", 0, 5, "a"), cue("B", 4, 4, "b")}, "A", 0.0, 20.0, true, false},
      {"negative frame means no grid", {cue("A", 0, 5, "a"), cue("B", 5.5, 4, "b")}, "A", -1.0, 20.0, true, true},
      {"timeline before the cue's end", {cue("A", 0, 5, "a"), cue("B", 9, 1, "b")}, "A", 0.0, 4.0, true, false},
  };
  for (const auto& c : cases) {
    auto caps = cue_capabilities(c.list, c.target, c.frame, c.timeline_end);
    EXPECT_EQ(caps.can_merge_down, c.merge) << c.what;
    EXPECT_EQ(caps.can_add_line, c.add) << c.what;
    // The flags promise exactly what the edits then do.
    EXPECT_EQ(merge_cue_down(c.list, c.target).ok, c.merge) << c.what;
    // The query and the edit get the same arguments, so a change to the room rule in one of them
    // alone fails here.
    EXPECT_EQ(add_cue_below(c.list, c.target, c.frame, c.timeline_end).ok, c.add) << c.what;
  }
}

TEST(MergeCueDown, JoinsWithTheNextCueAndItsClauseGroup) {
  auto a = cue("A", 1.0, 1.0, "Hi", "g1");
  auto b = cue("B", 2.5, 1.5, "there", "g2");
  // B gets its own indices, 9 and 8 against 3 and 4 in A, so a value wrongly taken from B shows in
  // the style check.
  b.sentence_index = 9;
  b.clause_group_index = 8;
  auto before = cue("P", 0.0, 0.5, "p", "g2");
  auto after = cue("C", 5.0, 1.0, "c", "g2");
  // Set apart from the default of 4 to show that regrouping this cue changes its group id and
  // leaves its index alone.
  after.clause_group_index = 11;
  auto other = cue("D", 7.0, 1.0, "d", "g3");

  auto result = merge_cue_down({other, after, b, a, before}, "A");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.reason, std::nullopt);
  EXPECT_EQ(result.next_selected_element_id, "A");
  ASSERT_EQ(ids(result.elements), (std::vector<std::string>{"P", "A", "C", "D"}));
  const auto& merged = result.elements[1];
  EXPECT_EQ(merged.content, "Hi there");
  EXPECT_EQ(merged.start_time, 1.0);
  // The merged cue runs from A's start to B's end: 2.5 + 1.5 - 1.0 = 3.0. The half second between
  // the two cues is included.
  EXPECT_DOUBLE_EQ(merged.duration, 3.0);
  EXPECT_TRUE(carries_style_of(merged, a)) << "the merged cue keeps the first cue's fields";
  // The absorbed group's other members, before and after, join the first cue's group; nothing else of them changes.
  EXPECT_EQ(result.elements[0].clause_group_id, "g1");
  EXPECT_EQ(result.elements[2].clause_group_id, "g1");
  EXPECT_EQ(result.elements[2].clause_group_index, 11u);
  EXPECT_EQ(result.elements[2].start_time, 5.0);
  EXPECT_EQ(result.elements[3].clause_group_id, "g3");
}

// Regrouping happens only when both cues have a group and the groups differ. C sits in g2 and
// watches this: it changes only in the last row, where the first cue's group is the empty id.
TEST(MergeCueDown, ClauseGroupsStayWhenEitherHasNoneOrTheyAgree) {
  struct Case {
    std::optional<std::string> first, second;
    std::optional<std::string> later_after;
  } cases[] = {
      {std::nullopt, "g2", "g2"},
      {"g1", std::nullopt, "g2"},
      {"g2", "g2", "g2"},
      {"", "g2", ""},  // an empty id is an id like any other
  };
  for (const auto& c : cases) {
    auto result =
        merge_cue_down({cue("A", 0, 1, "a", c.first), cue("B", 1, 1, "b", c.second), cue("C", 2, 1, "c", "g2")}, "A");
    ASSERT_TRUE(result.ok);
    // The merged cue keeps the first cue's group in each row, and does not take over the second's
    // when it has none itself.
    EXPECT_EQ(result.elements[0].clause_group_id, c.first);
    EXPECT_EQ(result.elements[1].clause_group_id, c.later_after) << c.first.value_or("none");
  }
}

TEST(MergeCueDown, EdgeCases) {
  // A next cue with a negative duration would give a negative merged duration: 0 instead.
  auto negative = merge_cue_down({cue("A", 1.0, 1.0, "Hi"), cue("B", 2.5, -2.0, "there")}, "A");
  ASSERT_TRUE(negative.ok);
  // B would end at 2.5 - 2.0 = 0.5, before A starts at 1.0; the difference of -0.5 is raised to 0.
  EXPECT_EQ(negative.elements[0].duration, 0.0);

  // Empty texts join without an added space.
  auto empty = merge_cue_down({cue("A", 0, 1, ""), cue("B", 1, 1, " b")}, "A");
  EXPECT_EQ(empty.elements[0].content, " b");

  // In the input A follows B, but after sorting B is last, so there is nothing to merge with.
  auto last = merge_cue_down({cue("B", 2, 1, "b"), cue("A", 0, 1, "a")}, "B");
  EXPECT_FALSE(last.ok);
  EXPECT_EQ(last.reason, "next_cue_not_found");
  // The target was found, so it stays selected after the refusal; when the id is unknown the
  // selection is empty.
  EXPECT_EQ(last.next_selected_element_id, "B");
  EXPECT_EQ(ids(last.elements), (std::vector<std::string>{"A", "B"}));
}

// The selection goes to the cue after the deleted one, to the one before it when the last cue was
// deleted, and to nothing when the list becomes empty.
TEST(DeleteCue, SelectionAfterRemoval) {
  const std::vector<TextElementInput> three = {cue("A", 0, 1, "a"), cue("B", 1, 1, "b"), cue("C", 2, 1, "c")};
  struct Case {
    std::vector<TextElementInput> list;
    std::string target;
    std::vector<std::string> remaining;
    std::optional<std::string> selection;
  } cases[] = {
      {three, "A", {"B", "C"}, "B"},
      {three, "B", {"A", "C"}, "C"},
      {three, "C", {"A", "B"}, "B"},
      {{cue("A", 0, 1, "a")}, "A", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = delete_cue(c.list, c.target);
    ASSERT_TRUE(result.ok) << c.target;
    EXPECT_EQ(ids(result.elements), c.remaining) << c.target;
    EXPECT_EQ(result.next_selected_element_id, c.selection) << c.target;
    EXPECT_EQ(result.reason, std::nullopt);
  }
  // The time the deleted cue held stays empty.
  auto middle = delete_cue(three, "B");
  // C keeps its start of 2 and does not move up to 1, and A is not stretched to fill the gap.
  EXPECT_EQ(starts(middle.elements), (std::vector<double>{0, 2}));
  EXPECT_EQ(durations(middle.elements), (std::vector<double>{1, 1}));
}
