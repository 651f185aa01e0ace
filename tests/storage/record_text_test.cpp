// Project records are saved and loaded straight from the parser's tape. The
// file bytes and the replies must be those of the document tree's path.
#include "lib/json_text.hpp"
#include "lib/json_view.hpp"
#include "storage/record_value.hpp"
#include "storage_fixture.hpp"
#include "support/random_json.hpp"

using namespace tessaline;
using namespace tessaline::storage;
using namespace tessaline::testing;

namespace {

// The record text the document tree's path writes for an argument or file
// text: parsed, members sorted, serialised.
std::string tree_record(const std::string& text) {
  auto parsed = parse_json_text(text);
  if (!parsed) return "unparsed";
  sort_members(*parsed);
  auto out = serialize_record(*parsed);
  return out ? *out : "error " + out.error();
}

std::optional<std::string> fast_record(const std::string& text) {
  auto parsed = ParsedJson::parse(text);
  if (!parsed) return std::nullopt;
  return record_text(parsed->root());
}

std::string nested(int depth) { return std::string(depth, '[') + "{\"b\":1,\"a\":2}" + std::string(depth, ']'); }

const std::vector<std::string> kFixtures = {
    R"({"b":{"z":[3,{"y":1,"x":2}],"a_b":2,"a-b":1,"a":0},"a":"x y","B":true,"_":null})",
    R"([100.0,100,1e2,-0,-0.0,18446744073709551615,0.30000000000000004,-9223372036854775808,5e-324,1.7976931348623157e308,1E-7,123456789012345678])",
    R"({"a":1,"a":2,"b":{"c":1,"c":[1],"c":{"d":2,"d":3}},"a":{"z":0}})",
    R"({"\u00e9":1,"e\u0301":2,"\ud83d\ude00":3,"\u0000":4,"":5,"Z":6,"a\"b":7,"\u001f":8,"\u2028":9,"é":10})",
    "  {\"s\":\"line\\nbreak\\ttab\\\\ \\/ \\u007f é 字 😀 \\u0001\"}  \n",
    R"([[],{},[[[]]],{"":{}},[{"b":[],"a":{}}]])",
    "null",
    "true",
    "-1",
    "\"text\"",
    nested(62),
};

TEST(RecordText, MatchesTheDocumentTreeByteForByte) {
  for (const auto& text : kFixtures) {
    auto fast = fast_record(text);
    ASSERT_TRUE(fast) << text;
    EXPECT_EQ(*fast, tree_record(text)) << text;
  }
  // What the fast parser leaves (too deep, past 64 bits, a lone surrogate,
  // trailing bytes) goes by the tree; its own text must never differ.
  for (const std::string& text : {nested(80), std::string("[18446744073709551616]"), std::string(R"(["\ud800"])"),
                                  std::string("{\"v\":1}\0x", 9), std::string("{\"v\":1} x")}) {
    if (auto fast = fast_record(text)) {
      EXPECT_EQ(*fast, tree_record(text)) << text;
    }
  }
  Generator g(5150);
  int taken = 0;
  for (int round = 0; round < 3000; ++round) {
    Json record = Json::object();
    for (int i = g.pick(6); i > 0; --i) record[g.text()] = g.value(0);
    std::string text = g.pick(4) == 0 ? g.value(0).dump() : record.dump();
    // Repeated names, as a hand-edited or foreign file may hold them.
    if (text.size() > 2 && text.front() == '{' && g.pick(3) == 0) text.insert(1, "\"id\":0,\"id\":[1],");
    auto fast = fast_record(text);
    if (!fast) continue;
    ++taken;
    ASSERT_EQ(*fast, tree_record(text)) << text;
  }
  EXPECT_GT(taken, 2900);
}

using storage_record_text = StorageTest;

// Through the commands: the saved file is the tree's text, the load reply
// that text, for records read fast and for records the tree must read.
TEST_F(storage_record_text, SavedFilesAndLoadRepliesAreTheTreesBytes) {
  sign_in();
  const fs::path folder = user_dir() / "storage" / "projects";
  std::vector<std::string> records = kFixtures;
  records.push_back(nested(100));  // deeper than the fast parser goes
  std::string all = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string id = numbered("p", static_cast<long long>(i));
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    dispatcher_.invoke({"save_project_record", "{\"projectId\":\"" + id + "\",\"project\":" + records[i] + "}",
                        Responder([promise](Reply r) { promise->set_value(std::move(r)); })});
    const Reply saved = future.get();
    ASSERT_FALSE(saved.is_error()) << saved.error_text();
    const std::string stored = read_text(folder / (id + ".json"));
    EXPECT_EQ(stored, tree_record(records[i])) << records[i];
    EXPECT_EQ(tessaline::testing::call(dispatcher_, "load_project_record", {{"projectId", id}}).json_text(), stored);
  }
  // A file the writer never makes: spaced, unsorted, repeated names.
  write_text(folder / "hand.json", " {\"b\" : 1 ,\n \"a\":[ 2 ], \"b\":3}\n");
  EXPECT_EQ(tessaline::testing::call(dispatcher_, "load_project_record", {{"projectId", "hand"}}).json_text(),
            R"({"a":[2],"b":3})");
  Json listed = call("load_all_project_records");
  ASSERT_TRUE(listed.is_array());
  EXPECT_EQ(listed.size(), records.size() + 1);
}

}  // namespace
