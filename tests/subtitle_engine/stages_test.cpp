/*
 * Runs the whole chain from JSON tokens to clause groups and checks each layer. Tokens are
 * normalized and built into units; the gaps between units give boundary candidates; sentences,
 * clauses and groups are then laid over the units as index ranges. Each stage reads the results of
 * earlier ones, so the order is fixed, and every range refers to the same unit list. Two fixed
 * transcripts pin exact texts, one test compares results across threads, and a random test checks
 * that text is kept and the ranges have no holes.
 */
#include <gtest/gtest.h>

#include <thread>

#include "subtitle_engine/boundary_candidates.hpp"
#include "subtitle_engine/clause_grouping.hpp"
#include "subtitle_engine/clause_segmentation.hpp"
#include "subtitle_engine/lexical_units.hpp"
#include "subtitle_engine/normalization.hpp"
#include "subtitle_engine/sentence_reconstruction.hpp"
#include "subtitle_engine/unicode_text.hpp"

using namespace tessaline;
using namespace tessaline::engine;

namespace {

// All ranges index into units, so they have meaning only beside the unit list of the same run.
struct Staged {
  std::vector<LexicalUnit> units;
  std::vector<BoundaryCandidate> candidates;
  std::vector<SentenceSpan> sentences;
  std::vector<ClauseSegment> clauses;
  std::vector<ClauseGroup> groups;
};

Staged run_stages(const char* tokens_json, const char* config_json = "null") {
  auto tokens = read_json<std::vector<TimedTokenInput>>(Json::parse(tokens_json));
  // The default "null" parses to an absent configuration, which the resolver below turns into a
  // full one.
  auto input = read_json<std::optional<SegmentationConfigInput>>(Json::parse(config_json));
  EXPECT_TRUE(tokens.ok() && input.ok());
  SegmentationConfig config = resolve_segmentation_config(*input);
  Staged s;
  // Normalization and unit building get the same resolved configuration, so language and limits
  // agree between the stages.
  s.units = build_lexical_units(normalize_tokens(*tokens, config), config);
  s.candidates = find_boundary_candidates(s.units, config);
  s.sentences = reconstruct_sentences(s.units, s.candidates);
  s.clauses = segment_clauses(s.sentences, s.candidates);
  s.groups = group_clauses(s.units, s.clauses, config);
  return s;
}

template <class Range>
std::vector<std::string> texts(const Staged& s, const std::vector<Range>& ranges) {
  std::vector<std::string> out;
  for (const auto& r : ranges) {
    std::string text;
    // Units are joined by append_token_text, so the expected strings also test where spaces go
    // between units.
    for (std::size_t i = r.start_unit; i < r.end_unit; ++i) append_token_text(text, s.units[i]);
    out.push_back(text);
  }
  return out;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(EngineStages, EnglishTranscriptBecomesSentencesClausesAndGroups) {
  auto s = run_stages(R"([
    {"token":"Hello,","type":"word","start":0.0,"end":0.4,"speakerId":"S1"},
    {"token":" ","type":"spacing","start":0.4,"end":0.5},
    {"token":"world","type":"word","start":0.5,"end":0.9,"speakerId":"S1"},
    {"token":".","type":"punctuation","start":0.9,"end":0.9,"speakerId":"S1"},
    {"token":"However","type":"word","start":1.0,"end":1.4,"speakerId":"S1"},
    {"token":"we","type":"word","start":1.4,"end":1.5,"speakerId":"S1"},
    {"token":"walked","type":"word","start":1.5,"end":1.9,"speakerId":"S1"},
    {"token":"all","type":"word","start":1.9,"end":2.1,"speakerId":"S1"},
    {"token":"the","type":"word","start":2.1,"end":2.2,"speakerId":"S1"},
    {"token":"way","type":"word","start":2.2,"end":2.5,"speakerId":"S1"},
    {"token":"home","type":"word","start":2.5,"end":2.9,"speakerId":"S1"},
    {"token":"and","type":"word","start":3.3,"end":3.5,"speakerId":"S1"},
    {"token":"then","type":"word","start":3.5,"end":3.7,"speakerId":"S1"},
    {"token":"slept","type":"word","start":3.7,"end":4.2,"speakerId":"S1"},
    {"token":"soundly","type":"word","start":4.2,"end":4.8,"speakerId":"S1"},
    {"token":"Yes!","type":"word","start":6.0,"end":6.5,"speakerId":"S2"}
  ])");
  // The spacing token is dropped outside Thai, so the space in "Hello, world." comes from joining
  // the units. The full stop ends the first sentence, and the new speaker after a 1.2 s gap ends
  // the second.
  EXPECT_EQ(texts(s, s.sentences),
            (Texts{"Hello, world.", "However we walked all the way home and then slept soundly", "Yes!"}));
  EXPECT_EQ(texts(s, s.clauses),
            (Texts{"Hello,", "world.", "However we walked all the way home", "and then slept soundly", "Yes!"}));
  // "Hello," and "world." are short clauses of one sentence and join. "and then slept soundly" has
  // 22 clusters over 1.5 s, and the clause before it is long too, so both stay alone.
  EXPECT_EQ(texts(s, s.groups),
            (Texts{"Hello, world.", "However we walked all the way home", "and then slept soundly", "Yes!"}));
  ASSERT_EQ(s.groups.size(), 4u);
  EXPECT_EQ(s.groups[2].sentence_index, 1u);
  EXPECT_EQ(s.groups[3].speaker, "S2");
}

TEST(EngineStages, ChineseCharactersBecomeWordsAndThaiSpacesBecomeBreaks) {
  auto zh = run_stages(R"([
    {"token":"我","type":"word","start":0.0,"end":0.1},{"token":"们","type":"word","start":0.1,"end":0.2},
    {"token":"今","type":"word","start":0.2,"end":0.3},{"token":"天","type":"word","start":0.3,"end":0.4},
    {"token":"去","type":"word","start":0.4,"end":0.5},{"token":"北","type":"word","start":0.5,"end":0.6},
    {"token":"京","type":"word","start":0.6,"end":0.7},{"token":"。","type":"punctuation","start":0.7,"end":0.7}
  ])",
                       R"({"sourceLanguage":"zh"})");
  EXPECT_EQ(texts(zh, zh.sentences), (Texts{"我们今天去北京。"}));
  // Seven single-character tokens become four words, and the full stop is attached to the last
  // word instead of forming a unit.
  ASSERT_EQ(zh.units.size(), 4u);
  EXPECT_EQ(zh.units[3].text(), "北京");
  EXPECT_EQ(zh.units[3].trailing_punctuation(), "。");

  auto th = run_stages(R"([
    {"token":"สวัสดีครับ","type":"word","start":0.0,"end":0.8},
    {"token":" ","type":"spacing","start":1.4,"end":1.4},
    {"token":"ไป","type":"word","start":1.4,"end":1.6},
    {"token":"ไหน","type":"word","start":1.6,"end":1.9}
  ])",
                       R"({"sourceLanguage":"th"})");
  // The space comes 0.6 s after the first token ends, long enough to become a full stop and split
  // the sentence. The mark does not appear in the joined text; it is kept on the unit before it.
  EXPECT_EQ(texts(th, th.sentences), (Texts{"สวัสดีครับ", "ไปไหน"}));
  ASSERT_EQ(th.units.size(), 4u);
  EXPECT_EQ(th.units[1].text(), "ครับ");
  EXPECT_EQ(th.units[1].pause_marks(), "。");
  // The unit remembers the space before it, yet the second sentence above starts without one, so
  // no space is added at the start of a text.
  EXPECT_TRUE(th.units[2].space_before());
}

TEST(EngineStages, ConcurrentCallsGiveTheSameUnits) {
  std::vector<NormalizedToken> tokens;
  const char* words[] = {"我们今天去北京", "สวัสดีครับ", "Hello", "今日は良い天気です", "ขอบคุณมาก"};
  for (int i = 0; i < 40; ++i) {
    // The tokens skip normalization and are spaced one second apart, each 0.9 s long, with neither
    // punctuation nor pause marks.
    tokens.push_back({words[i % 5], std::nullopt, i * 1.0, i * 1.0 + 0.9, false, false});
  }
  const SegmentationConfig config;
  // The reference is built before any thread starts, so nothing runs beside it.
  const auto reference = build_lexical_units(tokens, config);
  auto same = [&](const std::vector<LexicalUnit>& units) {
    // Sizes are compared first, so the loop cannot index past the shorter list.
    if (units.size() != reference.size()) return false;
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (units[i].text() != reference[i].text() || units[i].start != reference[i].start) return false;
    }
    return true;
  };
  // Each thread counts in its own int, which needs no lock. A vector<bool> would pack several
  // threads' flags into one byte and cause a data race.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run; the rest is shared
    // by reference and outlives them through the joins below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        if (!same(build_lexical_units(tokens, config))) ++mismatches[t];
      }
    });
  }
  // The counters may be read only after all threads have been joined.
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
  // Some words must have been split into several units; otherwise the threads would have had no
  // segmentation to compare.
  EXPECT_GT(reference.size(), tokens.size());
}

namespace {

std::string without_white_space(std::string_view text) {
  std::string out;
  for_each_char(text, [&](const DecodedChar& c) {
    // The slice takes all bytes of the character, so multi-byte text stays whole.
    if (!is_white_space(c.value)) out += text.substr(c.offset, c.length);
    return true;
  });
  return out;
}

template <class Range>
bool partitions(const std::vector<Range>& ranges, std::size_t from, std::size_t to) {
  // at is the unit where the next range has to begin. [0,2)[2,5) over five units moves it from 0
  // to 2 to 5 and passes; [0,2)[3,5) fails on its second range. An empty list passes only when
  // from equals to.
  std::size_t at = from;
  for (const auto& r : ranges) {
    if (r.start_unit != at || r.end_unit <= r.start_unit) return false;
    at = r.end_unit;
  }
  return at == to;
}

}  // namespace

// Mixed random transcripts: no character is lost or repeated on the way to
// units, and every layer of ranges covers the units exactly once.
TEST(EngineStages, RandomTranscriptsKeepEveryCharacterAndPartitionTheUnits) {
  const std::vector<std::pair<const char*, const char*>> pieces = {
      {"word", "hello"},     {"word", "(quoted),"}, {"word", "However"},   {"word", "and"},  {"word", "我"},
      {"word", "们"},        {"word", "北京大学"},  {"word", "สวัสดีครับ"},   {"word", "นะ"},   {"word", "คะ"},
      {"word", "は"},        {"word", "e\u0301"},   {"word", "«»"},        {"word", "「"},   {"punctuation", "."},
      {"punctuation", "，"}, {"punctuation", "("},  {"punctuation", "?!"}, {"spacing", " "}, {"word", "Hello你好"},
  };
  const char* languages[] = {nullptr, "th", "ja", "zh", "en"};
  // The fixed seed makes every run produce the same transcripts, so a reported round can be
  // repeated.
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t bound) {
    // Unsigned arithmetic wraps around by definition, so overflow is harmless here. The shift
    // below drops the lowest bits, which repeat quickly in a generator of this kind.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % bound;
  };
  for (int round = 0; round < 200; ++round) {
    SegmentationConfig config;
    // The null entry leaves the language unset, so every fifth round runs without one.
    if (const char* lang = languages[round % 5]) config.source_language = lang;
    std::vector<TimedTokenInput> tokens;
    double t = 0;
    const std::uint32_t count = next(40);
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto& [type, text] = pieces[next(static_cast<std::uint32_t>(pieces.size()))];
      // About one token in ten starts 0.5 s before the latest end, which gives overlaps and
      // sometimes a negative start. The others follow after 0, 0.4 or 0.8 s.
      const double start = t + (next(10) == 0 ? -0.5 : next(3) * 0.4);
      // A length of zero is possible, and the longest is 1.1 s.
      const double end = start + next(12) * 0.1;
      std::optional<std::string> speaker;
      if (next(4) == 0) speaker = next(2) == 0 ? "S1" : "S2";
      tokens.push_back({text, type, start, end, speaker, std::nullopt, std::nullopt});
      // Taking the maximum keeps an overlapping token from moving the clock back.
      t = std::max(t, end);
    }
    auto normalized = normalize_tokens(tokens, config);
    std::string token_text;
    std::string token_marks;
    // Pause marks are collected apart from the text because units also keep them apart. Mixed
    // together, the two sides could not be compared.
    for (const auto& n : normalized) (n.is_pause_mark ? token_marks : token_text) += n.text;

    auto units = build_lexical_units(normalized, config);
    std::string unit_text;
    std::string unit_marks;
    for (const auto& u : units) {
      unit_text += displayed_text(u);
      unit_marks += u.pause_marks();
      EXPECT_LE(u.start, u.end);
    }
    // White space is left out on both sides, since units hold a space as a flag and not as text
    // from a token.
    ASSERT_EQ(without_white_space(unit_text), without_white_space(token_text)) << "round " << round;
    ASSERT_EQ(unit_marks, token_marks) << "round " << round;
    ASSERT_EQ(units.empty(), normalized.empty());

    auto candidates = find_boundary_candidates(units, config);
    // There is one candidate for each gap between units. The empty case is handled apart because
    // size() - 1 would wrap around to a huge number.
    ASSERT_EQ(candidates.size(), units.empty() ? 0 : units.size() - 1);
    auto sentences = reconstruct_sentences(units, candidates);
    auto clauses = segment_clauses(sentences, candidates);
    auto groups = group_clauses(units, clauses, config);
    EXPECT_TRUE(partitions(sentences, 0, units.size())) << "round " << round;
    EXPECT_TRUE(partitions(clauses, 0, units.size())) << "round " << round;
    EXPECT_TRUE(partitions(groups, 0, units.size())) << "round " << round;
    // Groups keep the order of their sentences, so the index may repeat but not fall. Starting at
    // 1 also skips empty lists.
    for (std::size_t i = 1; i < groups.size(); ++i) EXPECT_LE(groups[i - 1].sentence_index, groups[i].sentence_index);
  }
}
