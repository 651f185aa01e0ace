// The global preferences file: entries, repair of damaged files, the lock.
#include <future>

#include "preferences/preferences_file.hpp"
#include "storage/storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::preferences;
using namespace tessaline::testing;

namespace {

// Runs the preference commands through the dispatcher and looks at the file directly, so tests can
// tell what a command answers from what it leaves on disk.
class preferences_file : public StorageTest {
 protected:
  fs::path file() const { return base() / "preferences.json"; }
  Json get(const std::string& key) { return call("get_preference", {{"key", key}}); }
  Json set(const std::string& key, const std::string& value) {
    return call("set_preference", {{"key", key}, {"value", value}});
  }
  // Parsing throws on malformed text, so using this also proves that the file holds valid JSON.
  Json stored() const { return Json::parse(read_text(file())); }
  std::vector<std::string> backups() const {
    std::vector<std::string> names;
    // Before the first command the folder may not exist yet, which counts as having no backups.
    if (!fs::exists(base())) return names;
    for (const auto& name : names_in(base())) {
      if (name.starts_with("preferences.corrupt-")) names.push_back(name);
    }
    return names;
  }
};

}  // namespace

TEST_F(preferences_file, WithoutAFileReadsNullAndWritesCreateIt) {
  EXPECT_EQ(get("tessaline:panel-sizes"), Json());
  // A read creates the folder but not the file.
  EXPECT_TRUE(fs::is_directory(base()));
  EXPECT_FALSE(fs::exists(file()));

  EXPECT_EQ(call("remove_preference", {{"key", "absent"}}), Json());
  // Removing an absent key still writes the file, here as an empty object.
  EXPECT_EQ(read_text(file()), "{}");

  // The value looks like JSON but is kept as a string: it comes back character for character, and
  // the file holds it quoted and escaped.
  const std::string value = R"({"state":{"viewMode":"list"},"version":0})";
  EXPECT_EQ(set("tessaline:projects-view-mode", value), Json());
  EXPECT_EQ(get("tessaline:projects-view-mode"), Json(value));
  EXPECT_EQ(read_text(file()), Json({{"tessaline:projects-view-mode", value}}).dump());
}

TEST_F(preferences_file, KeysAreExactAndValuesArbitraryText) {
  // Covers an empty key, keys differing only in case or in surrounding spaces, control characters,
  // non-ASCII text and an empty value.
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"", "empty key"},
      {"Key", "upper"},
      {"key", "lower"},
      {" key ", "spaced"},
      {"tessaline:x", "tab\tnl\nquote\"back\\ctl\x01 caf\xC3\xA9"},
      {"empty value", ""}};
  for (const auto& [key, value] : entries) ASSERT_EQ(set(key, value), Json());
  for (const auto& [key, value] : entries) EXPECT_EQ(get(key), Json(value)) << key;
  const std::string text = read_text(file());
  // Control characters are escaped in the file, while the accented letter stays as plain UTF-8.
  EXPECT_NE(text.find(R"("tab\tnl\nquote\"back\\ctl\u0001 café")"), std::string::npos) << text;
  // Newlines inside values are escaped and the object is written compactly, so the file is one
  // line without a final newline.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(stored().size(), entries.size());

  // Removing the upper-case key must leave its lower-case neighbour alone.
  EXPECT_EQ(call("remove_preference", {{"key", "Key"}}), Json());
  EXPECT_EQ(get("Key"), Json());
  EXPECT_EQ(get("key"), Json("lower"));
  EXPECT_EQ(call("set_preference", {{"key", "k"}, {"value", 1}}),
            error("invalid args `value` for command `set_preference`: invalid type: integer `1`, expected a string"));
}

TEST_F(preferences_file, ALaterDuplicateMemberWinsAndIsTheOneKept) {
  write_text(file(), R"({"a":"first","b":"x","a":"second"})");
  // Repeated names are accepted as sound input, so no backup is made. The file itself loses the
  // first entry only at the next write.
  EXPECT_EQ(get("a"), Json("second"));
  EXPECT_TRUE(backups().empty());
  ASSERT_EQ(set("c", "y"), Json());
  EXPECT_EQ(stored(), Json({{"a", "second"}, {"b", "x"}, {"c", "y"}}));
}

TEST_F(preferences_file, BlankFilesAreEmptyAndNotBackedUp) {
  // Blank means nothing, ASCII whitespace, or Unicode whitespace such as the no-break and
  // ideographic spaces in the last sample.
  for (const std::string& blank : {std::string(), std::string(" \n\t\r\n"), std::string("\xC2\xA0\n\xE3\x80\x80")}) {
    write_text(file(), blank);
    EXPECT_EQ(get("k"), Json());
    // Reading leaves a blank file byte for byte as it was; the set below is what turns it into an
    // object.
    EXPECT_EQ(read_text(file()), blank);
    EXPECT_TRUE(backups().empty());
  }
  ASSERT_EQ(set("k", "v"), Json());
  EXPECT_EQ(stored(), Json({{"k", "v"}}));
}

TEST_F(preferences_file, DamagedFilesAreBackedUpThenRepaired) {
  struct Case {
    std::string text;
    Json repaired;  // the object left in the file
  };
  // A complete object of strings at the start is kept and whatever follows it is cut off, so the
  // third case keeps a and loses b. A value that is not a string, another top-level type, a
  // missing brace, or anything but whitespace before the object leaves an empty one.
  const std::vector<Case> cases = {
      {R"({"a":"1","b":"2"}})", {{"a", "1"}, {"b", "2"}}},
      {" {\"a\":\"1\"} trailing text", {{"a", "1"}}},
      {R"({"a":"1"}{"b":"2"})", {{"a", "1"}}},
      {R"({"a":1})", Json::object()},
      {R"({"a":["x"]})", Json::object()},
      {R"(["a"])", Json::object()},
      {R"("text")", Json::object()},
      {"null", Json::object()},
      {R"({"a":"1")", Json::object()},
      {"\xEF\xBB\xBF{\"a\":\"1\"}", Json::object()},
      {"x{\"a\":\"1\"}", Json::object()},
  };
  for (const auto& c : cases) {
    // Clears the previous case's backup, so that the count below belongs to this case alone.
    for (const auto& name : backups()) fs::remove(base() / name);
    write_text(file(), c.text);
    // The read itself makes the backup and the repair; no write command is needed.
    Json value = get("a");
    EXPECT_EQ(value, c.repaired.contains("a") ? c.repaired["a"] : Json()) << c.text;
    EXPECT_EQ(stored(), c.repaired) << c.text;
    auto made = backups();
    ASSERT_EQ(made.size(), 1u) << c.text;
    // The backup holds the damaged text unchanged, including the part that the repair dropped.
    EXPECT_EQ(read_text(base() / made.front()), c.text);
    // The repaired file is sound: no further backup.
    EXPECT_EQ(get("a"), value);
    EXPECT_EQ(backups().size(), 1u);
  }
}

TEST_F(preferences_file, BackupNameCarriesTheSecondsAndTheLaterRepairWins) {
  // Clock readings on both sides of the repairs bound the seconds that may appear in a backup's
  // name.
  const auto before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  write_text(file(), "first damage");
  EXPECT_EQ(get("k"), Json());
  write_text(file(), "second damage");
  EXPECT_EQ(get("k"), Json());
  const auto after =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto made = backups();
  ASSERT_FALSE(made.empty());
  for (const auto& name : made) {
    const std::string digits = name.substr(std::string("preferences.corrupt-").size());
    const long long seconds = std::stoll(digits);
    EXPECT_TRUE(seconds >= before && seconds <= after) << name;
    EXPECT_TRUE(name.ends_with(".json"));
  }
  // Only when both readings agree did the two repairs surely share a second, and so a name; the
  // later backup then replaced the earlier. Otherwise there may be two files.
  if (before == after) {
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(read_text(base() / made.front()), "second damage");
  }
}

TEST_F(preferences_file, UnreadableFilesFailEveryCommandAndStayAsTheyAre) {
  // The byte FF never occurs in UTF-8. Such a file counts as unreadable, not as damaged, so it is
  // neither backed up nor repaired.
  write_text(file(), "{\"a\":\"\xFF\"}");
  for (const auto& [name, args] :
       std::vector<std::pair<std::string, Json>>{{"get_preference", {{"key", "a"}}},
                                                 {"set_preference", {{"key", "a"}, {"value", "b"}}},
                                                 {"remove_preference", {{"key", "a"}}}}) {
    Json result = call(name, args);
    ASSERT_TRUE(result.contains("error")) << name;
    EXPECT_TRUE(result["error"].get<std::string>().starts_with("Failed to read preferences: ")) << result;
  }
  EXPECT_EQ(read_text(file()), "{\"a\":\"\xFF\"}");
  EXPECT_TRUE(backups().empty());

  // A file that exists but cannot be queried is not taken for a missing one.
  fs::remove(file());
  // A link to itself makes the lookup fail with an error other than "not found". Treating that as
  // a missing file would let the set replace the link.
  fs::create_symlink("preferences.json", file());
  EXPECT_EQ(set("a", "b"), error("Failed to read preferences: Too many levels of symbolic links"));
  EXPECT_TRUE(fs::is_symlink(file()));
}

TEST_F(preferences_file, ABackupThatCannotBeWrittenLeavesTheDamagedFileAlone) {
  write_text(file(), "damaged");
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Folders in the way of this second's and the next seconds' backups.
  for (long long s = seconds; s < seconds + 30; ++s) {
    fs::create_directories(base() / ("preferences.corrupt-" + std::to_string(s) + ".json") / "x");
  }
  Json result = get("k");
  ASSERT_TRUE(result.contains("error"));
  // The expected text stops before the digits, because the exact second is not known here.
  EXPECT_TRUE(result["error"].get<std::string>().starts_with("Failed to back up corrupted preferences to " +
                                                             (base() / "preferences.corrupt-").string()))
      << result;
  // Without a backup the repair must not go ahead, or the only copy of the text would be lost.
  EXPECT_EQ(read_text(file()), "damaged");
}

TEST_F(preferences_file, LeftoverTemporaryFileChangesNothing) {
  write_text(base() / "preferences.json.tmp", R"({"ghost":"1"})");
  EXPECT_EQ(get("ghost"), Json());
  ASSERT_EQ(set("k", "v"), Json());
  EXPECT_EQ(stored(), Json({{"k", "v"}}));
  // The write leaves no temporary file behind, and nothing from the old one reached the
  // preferences.
  EXPECT_FALSE(fs::exists(base() / "preferences.json.tmp"));
}

// Each set reads the file, changes one entry and writes it all back. If two overlapped, the later
// write would drop the other's key.
TEST_F(preferences_file, ConcurrentChangesToDifferentKeysAreAllKept) {
  constexpr int kKeys = 60;
  std::vector<std::future<Reply>> replies;
  for (int i = 0; i < kKeys; ++i) {
    // Shared ownership keeps the promise alive inside the callback after this loop iteration has
    // ended.
    auto promise = std::make_shared<std::promise<Reply>>();
    replies.push_back(promise->get_future());
    Json args = {{"key", numbered("k", i)}, {"value", std::to_string(i)}};
    // Requests are sent without waiting for earlier replies, which gives them the chance to
    // overlap.
    dispatcher_.invoke(
        {"set_preference", args.dump(), Responder([promise](Reply r) { promise->set_value(std::move(r)); })});
  }
  for (auto& reply : replies) ASSERT_EQ(reply_json(reply.get()), Json());
  EXPECT_EQ(stored().size(), static_cast<std::size_t>(kKeys));
}
