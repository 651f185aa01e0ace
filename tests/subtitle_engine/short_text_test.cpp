/*
 * Checks three compact text holders, each 8 bytes in size: a short text, an optional short text,
 * and a record of four text parts with a speaker and a space flag. The tests put texts on both
 * sides of the in-place limit through construction, copy, move, assignment and append, and compare
 * what comes back byte for byte. Because the storage form changes with length, the loops pair
 * short and long values so that assignments and appends also cross between forms. Later cases
 * cover views into the object's own storage and views without data.
 */
#include "subtitle_engine/short_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "subtitle_engine/unit_texts.hpp"

using tessaline::engine::OptionalShortText;
using tessaline::engine::ShortText;
using tessaline::engine::UnitTexts;

namespace {

// Lengths around the in-place limit (7 bytes), multi-byte text and NUL bytes.
const std::vector<std::string> kTexts = {"",
                                         "a",
                                         "seven77",
                                         "eight888",
                                         "Supercalifragilistic",
                                         "我们今天",
                                         "ครับ",
                                         std::string("a\0b", 3),
                                         std::string(9, '\0')};

TEST(ShortText, KeepsEveryTextThroughCopyMoveAndAppend) {
  // The size is part of the contract: a field added to the class would stop the build here.
  static_assert(sizeof(ShortText) == 8);
  for (const auto& text : kTexts) {
    ShortText held(text);
    EXPECT_EQ(held.view(), text);
    EXPECT_EQ(held.size(), text.size());
    EXPECT_EQ(held.empty(), text.empty());
    // The copy is made before the move because the move empties the source, and the later checks
    // need an intact text.
    ShortText copy(held);
    ShortText moved(std::move(held));
    EXPECT_EQ(copy, text);
    EXPECT_EQ(moved, text);
    EXPECT_TRUE(held.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
    // Every text is appended to every other, so some joins stay in place and some cross the limit:
    // "seven77" plus "a" goes from 7 bytes to 8.
    for (const auto& tail : kTexts) {
      ShortText joined(copy);
      joined += tail;
      EXPECT_EQ(joined.view(), text + tail);
      // The target starts with a text over the limit, so each assignment has to replace a long
      // text, often with a short one.
      ShortText assigned("old text longer than seven");
      assigned = joined;
      EXPECT_EQ(assigned, joined);
      assigned = std::move(joined);
      // joined has been moved from by now, so the expected text is built again from its two
      // halves.
      EXPECT_EQ(assigned.view(), text + tail);
    }
    ShortText& self = copy;
    // Self-assignment must keep the text. An operator that let go of its old storage before
    // reading the source would lose it here.
    copy = self;
    EXPECT_EQ(copy, text);
  }
}

TEST(OptionalShortText, TellsAbsentFromEmptyLikeAnOptional) {
  static_assert(sizeof(OptionalShortText) == 8);
  OptionalShortText absent, empty(""), word("speaker-one");
  EXPECT_FALSE(absent);
  EXPECT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  // An empty text is a value and differs from no value, although both have nothing to show.
  EXPECT_FALSE(absent == empty);
  EXPECT_TRUE(absent == std::nullopt);
  EXPECT_EQ(word, "speaker-one");
  EXPECT_EQ(OptionalShortText(std::optional<std::string>()), absent);
  EXPECT_EQ(OptionalShortText(std::optional<std::string>("")), empty);
  // The list holds pointers because a list of values would already copy the objects, and the
  // originals could not be compared.
  for (const OptionalShortText* held : {&absent, &empty, &word}) {
    OptionalShortText copy(*held);
    EXPECT_EQ(copy, *held);
    EXPECT_EQ(copy.view(), held->view());
    // The target starts with a value, so assigning the absent one has to clear it.
    OptionalShortText assigned("old");
    assigned = copy;
    EXPECT_EQ(assigned, *held);
  }
  word.reset();
  EXPECT_EQ(word, absent);
}

// Every combination of the four parts and the speaker, in place and in a
// block, keeps its texts, speaker and space flag through setting a part,
// copying and moving.
TEST(UnitTexts, KeepsFourPartsSpeakerAndFlagInEitherForm) {
  static_assert(sizeof(UnitTexts) == 8);
  const std::vector<std::string> parts = {"", "a", ",", "seven77", "Supercalifragilistic", "。", std::string("\0x", 2)};
  const std::vector<std::optional<std::string>> speakers = {std::nullopt, "", "S1", "speaker_with_a_long_name"};
  // The loops make 2 × 7 × 7 × 2 × 4 = 784 records.
  for (const auto& leading : {std::string(), std::string("(")}) {
    for (const auto& text : parts) {
      for (const auto& trailing : parts) {
        for (const auto& marks : {std::string(), std::string("、")}) {
          for (const auto& speaker : speakers) {
            const std::optional<std::string_view> speaker_view =
                speaker ? std::optional<std::string_view>(*speaker) : std::nullopt;
            // The flag follows the text length, so both values occur without another loop: "a"
            // gives false, the empty text true.
            const bool space = text.size() % 2 == 0;
            UnitTexts held;
            // The flag and the speaker go in before the parts, so set() must carry both over when
            // it stores the texts.
            held.set_space_before(space);
            held.set_speaker(speaker_view);
            held.set({leading, text, trailing, marks});
            auto check = [&](const UnitTexts& got) {
              const auto p = got.parts();
              // The views carry their lengths, so a part with a NUL byte inside is compared in
              // full.
              EXPECT_EQ(std::vector<std::string_view>({p.leading, p.text, p.trailing, p.pause_marks}),
                        std::vector<std::string_view>({leading, text, trailing, marks}));
              EXPECT_EQ(got.speaker(), speaker_view);
              EXPECT_EQ(got.space_before(), space);
            };
            check(held);
            UnitTexts copy(held);
            check(copy);
            UnitTexts moved(std::move(held));
            check(moved);
            EXPECT_EQ(held.parts().text, "");  // NOLINT(bugprone-use-after-move): a moved-from record is empty
            // A part and the speaker set from views into the record's own texts.
            auto own = moved.parts();
            // The views in own point into moved itself, so set() must read them before it
            // overwrites or frees that storage. With "a" as text and "," as trailing, both parts
            // must come out as ",".
            own.text = own.trailing;
            moved.set(own);
            EXPECT_EQ(moved.parts().text, trailing);
            EXPECT_EQ(moved.parts().trailing, trailing);
            EXPECT_EQ(moved.speaker(), speaker_view);
            EXPECT_EQ(moved.space_before(), space);
            // The speaker passed in is likewise a view of the record's own bytes.
            moved.set_speaker(moved.speaker());
            EXPECT_EQ(moved.speaker(), speaker_view);
            // Removing the speaker must leave the parts alone, even if the record changes form.
            moved.set_speaker(std::nullopt);
            EXPECT_EQ(moved.speaker(), std::nullopt);
            EXPECT_EQ(moved.parts().trailing, trailing);
            // The changes to moved must not have reached copy, so assigning it back restores the
            // first state, flag included.
            moved = copy;
            check(moved);
          }
        }
      }
    }
  }
}

// Parts left as default views have no data at all (a null pointer), in the
// in-place form, in a block and beside a speaker, and the same for the short
// texts; the sanitizer build fails on any copy from them.
TEST(UnitTexts, TakesPartsThatAreDefaultViews) {
  const std::string_view none;
  ASSERT_EQ(none.data(), nullptr);
  struct Case {
    UnitTexts::Parts parts;
    std::optional<std::string_view> speaker;
  };
  // The row whose speaker is none holds a speaker that is present but empty, while std::nullopt
  // means no speaker. The check of speaker() below tells the two apart, as an empty view does not
  // equal an absent one.
  const std::vector<Case> cases = {
      {{none, none, none, none}, std::nullopt},   {{none, "word", none, none}, std::nullopt},
      {{none, none, ",", none}, std::nullopt},    {{"(", none, none, none}, std::nullopt},
      {{none, "word", none, "、"}, std::nullopt}, {{none, none, none, none}, none},
      {{none, "word", none, none}, "S1"}};
  for (const Case& c : cases) {
    UnitTexts held;
    held.set_speaker(c.speaker);
    held.set(c.parts);
    const auto p = held.parts();
    EXPECT_EQ(std::vector<std::string_view>({p.leading, p.text, p.trailing, p.pause_marks}),
              std::vector<std::string_view>({c.parts.leading, c.parts.text, c.parts.trailing, c.parts.pause_marks}));
    EXPECT_EQ(held.speaker(), c.speaker);
    const UnitTexts copy(held);
    EXPECT_EQ(copy.parts().text, c.parts.text);
    EXPECT_EQ(copy.speaker(), c.speaker);
  }
  EXPECT_TRUE(ShortText(none).empty());
  // A view without data still counts as a value, so it equals the empty text and not the absent
  // one.
  EXPECT_EQ(OptionalShortText(none), OptionalShortText(""));
}

}  // namespace
