/*
 * Drives the dialog, fs, deep link and process plugins through FakePluginHost, using the command
 * names and JSON arguments the interface would send. Dialog answers come from QueuedBackend: a
 * test fills the queues, makes its calls in the same order, then reads `asked` to see what the
 * user would have been shown. Picked paths must show up in the host's scopes, which is what later
 * lets a write succeed. Each test has its own host, so scopes and counters start fresh.
 */
#include <gtest/gtest.h>

#include "shell/plugins/deep_link_plugin.hpp"
#include "shell/plugins/dialog_plugin.hpp"
#include "shell/plugins/fs_plugin.hpp"
#include "shell/plugins/process_plugin.hpp"
#include "shell_plugins/fake_plugin_host.hpp"
#include "shell_plugins/test_files.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::shell {
namespace {
namespace fs = std::filesystem;
using namespace tessaline::testing;

// Answers dialogs from queued answers and keeps what it was asked.
struct QueuedBackend : DialogBackend {
  // In this queue and in `saves`, an empty optional stands for a cancelled dialog. A test must
  // queue one answer for each dialog it triggers, since front() on an empty vector is undefined.
  std::vector<std::optional<std::vector<std::string>>> opens;
  std::vector<std::optional<SaveChoice>> saves;
  std::vector<bool> messages;
  std::vector<Json> asked;

  void choose_open(void*, const OpenOptions& o,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override {
    asked.push_back({{"open", to_json(o)}});
    // The answer is copied before the erase, which would destroy it. It leaves the queue before
    // `done` runs, because `done` may open the next dialog at once, as a save does when it asks
    // about replacing a file.
    auto a = opens.front();
    opens.erase(opens.begin());
    done(a);
  }
  void choose_save(void*, const SaveOptions& o, std::function<void(std::optional<SaveChoice>)> done) override {
    asked.push_back({{"save", to_json(o)}});
    auto a = saves.front();
    saves.erase(saves.begin());
    done(a);
  }
  void show_message(void*, const MessageOptions& o, std::function<void(bool)> done) override {
    asked.push_back({{"message", to_json(o)}});
    bool a = messages.front();
    messages.erase(messages.begin());
    done(a);
  }
};

class DialogPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto b = std::make_unique<QueuedBackend>();
    // The plugin takes ownership of the backend; this plain pointer stays valid as long as
    // `plugin_` lives.
    backend_ = b.get();
    plugin_ = std::make_unique<DialogPlugin>(std::move(b));
    docs_ = fs::canonical(dir_.path());
  }
  TempDir dir_;
  fs::path docs_;
  FakePluginHost host_;
  QueuedBackend* backend_ = nullptr;
  // Declared last and so destroyed first, while the host it was called with still exists.
  std::unique_ptr<DialogPlugin> plugin_;
};

TEST_F(DialogPluginTest, OpenAnswersOneOrManyPathsAndWidensBothScopes) {
  auto a = docs_ / "a.mp4", b = docs_ / "b.wav";
  write_text(a, "x");
  write_text(b, "y");
  // Three answers for the three open calls below: two paths, one path, then a cancel.
  backend_->opens = {std::vector<std::string>{a.string(), b.string()}, std::vector<std::string>{a.string()},
                     std::nullopt};
  EXPECT_FALSE(host_.fs_scope().allows(a));

  Json many = host_.call(*plugin_, "open",
                         {{"options",
                           {{"multiple", true},
                            {"directory", false},
                            {"filters", {{{"name", "Media"}, {"extensions", {"mp4", "wav"}}}}}}}});
  EXPECT_EQ(many, Json({a.string(), b.string()}));
  // Both scopes must grow: one governs file commands and the other is the host's separate asset
  // scope.
  for (const auto& p : {a, b}) {
    EXPECT_TRUE(host_.fs_scope().allows(p)) << p;
    EXPECT_TRUE(host_.asset_scope().allows(p)) << p;
  }
  EXPECT_EQ(backend_->asked[0]["open"]["filters"][0]["name"], "Media");
  EXPECT_EQ(backend_->asked[0]["open"]["multiple"], true);

  // Without `multiple` the reply is a bare string, not an array of one. The last call has no
  // options at all and still works; its cancel comes back as null.
  EXPECT_EQ(host_.call(*plugin_, "open", {{"options", {{"multiple", false}}}}), Json(a.string()));
  EXPECT_TRUE(host_.call(*plugin_, "open").is_null());
}

TEST_F(DialogPluginTest, SaveAddsTheChosenFiltersExtensionAndAsksBeforeReplacingAnotherFile) {
  Json options = {
      {"options",
       {{"defaultPath", "dub-dub.wav"},
        {"filters",
         {{{"name", "WAV audio"}, {"extensions", {"wav"}}}, {{"name", "MP3 audio"}, {"extensions", {"mp3"}}}}}}}};
  auto typed = (docs_ / "mix").string();
  // Index 1 is the MP3 filter, so the typed "mix" becomes "mix.mp3".
  backend_->saves = {SaveChoice{typed, 1}};
  EXPECT_EQ(host_.call(*plugin_, "save", options), Json(typed + ".mp3"));
  EXPECT_TRUE(host_.fs_scope().allows(typed + ".mp3"));
  // The name as typed was never the one to be written, so it must stay outside the scope.
  EXPECT_FALSE(host_.fs_scope().allows(typed));
  // The single entry is the save dialog itself: "mix.mp3" does not exist, so no question follows.
  EXPECT_EQ(backend_->asked.size(), 1u);

  // The extended name exists: replacing it needs a yes, a no cancels the save.
  write_text(docs_ / "take.wav", "old");
  // The same save runs twice. Index 0 turns "take" into "take.wav", which exists; the first
  // question is answered no and the second yes.
  backend_->saves = {SaveChoice{(docs_ / "take").string(), 0}, SaveChoice{(docs_ / "take").string(), 0}};
  backend_->messages = {false, true};
  EXPECT_TRUE(host_.call(*plugin_, "save", options).is_null());
  // A declined replacement must not leave the existing file writable.
  EXPECT_FALSE(host_.fs_scope().allows(docs_ / "take.wav"));
  EXPECT_EQ(backend_->asked.back()["message"]["message"],
            "A file named \"take.wav\" already exists. Do you want to replace it?");
  EXPECT_EQ(host_.call(*plugin_, "save", options), Json((docs_ / "take.wav").string()));
  EXPECT_TRUE(host_.fs_scope().allows(docs_ / "take.wav"));

  backend_->saves = {std::nullopt};
  EXPECT_TRUE(host_.call(*plugin_, "save", options).is_null());
}

TEST_F(DialogPluginTest, MessageAskAndConfirmPassLabelsAndKindAndAnswer) {
  // One answer for each command, in order: confirm, ask, message.
  backend_->messages = {true, false, true};
  Json confirm = {{"message", "You have unsaved changes. Exit and lose those changes?"},
                  {"title", "Unsaved changes"},
                  {"kind", "warning"},
                  {"okButtonLabel", "Exit"},
                  {"cancelButtonLabel", "Stay"}};
  EXPECT_EQ(host_.call(*plugin_, "confirm", confirm), Json(true));
  // Given labels are passed on as they are; the ask below has none and gets "Yes" and the default
  // title.
  EXPECT_EQ(
      backend_->asked[0]["message"],
      Json::parse(R"({"message":"You have unsaved changes. Exit and lose those changes?","title":"Unsaved changes",
                            "kind":"warning","okButtonLabel":"Exit","cancelButtonLabel":"Stay"})"));
  EXPECT_EQ(host_.call(*plugin_, "ask", {{"message", "Delete?"}}), Json(false));
  EXPECT_EQ(backend_->asked[1]["message"]["okButtonLabel"], "Yes");
  EXPECT_EQ(backend_->asked[1]["message"]["title"], "Tessaline");
  // The queued answer is true, yet the reply is null: a message has nothing to decide, so the
  // button is not reported.
  EXPECT_TRUE(host_.call(*plugin_, "message", {{"message", "Done"}, {"kind", "error"}}).is_null());
  EXPECT_EQ(backend_->asked[2]["message"]["cancelButtonLabel"], Json());

  Json bad = host_.call(*plugin_, "confirm", {{"message", 3}});
  ASSERT_TRUE(bad.contains("error"));
  // The text after the colon is the reader's own reason, so the comparison stops at the prefix.
  EXPECT_TRUE(
      bad["error"].get<std::string>().starts_with("invalid args `message` for command `plugin:dialog|confirm`: "));
}

TEST(FsPluginTest, WritesOnlyWhereTheScopeAllows) {
  TempDir dir;
  FakePluginHost host;
  FsPlugin plugin;
  auto picked = fs::canonical(dir.path()) / "export.srt";
  auto other = fs::canonical(dir.path()) / "other.srt";
  // The same call is made before and after allow_file, so the scope is the one thing that changes
  // the outcome.
  EXPECT_EQ(host.call(plugin, "write_text_file", {{"path", picked.string()}, {"contents", "1\n"}}),
            Json({{"error", "forbidden path: " + picked.string()}}));
  host.fs_scope().allow_file(picked);
  EXPECT_TRUE(host.call(plugin, "write_text_file", {{"path", picked.string()}, {"contents", "1\n"}}).is_null());
  EXPECT_EQ(read_text(picked), "1\n");
  EXPECT_TRUE(host.call(plugin, "write_text_file", {{"path", other.string()}, {"contents", "x"}}).contains("error"));
  EXPECT_FALSE(fs::exists(other));
  // The path is in scope by now, so this refusal is about the command. The text comes from the
  // fake host when `handle` returns false.
  EXPECT_EQ(host.call(plugin, "read_file", {{"path", picked.string()}}), Json({{"error", "not handled"}}));
}

TEST(DeepLinkAndProcessPlugins, CurrentLinkAndRestart) {
  FakePluginHost host;
  DeepLinkPlugin deep_link;
  EXPECT_TRUE(host.call(deep_link, "get_current").is_null());
  // The link is set on the host and read through the plugin, which shows that the two share one
  // state. The reply is an array even for a single link.
  host.deep_links().set_current({"tessaline://auth/callback?code=abc"});
  EXPECT_EQ(host.call(deep_link, "get_current"), Json({"tessaline://auth/callback?code=abc"}));

  ProcessPlugin process;
  EXPECT_TRUE(host.call(process, "restart").is_null());
  EXPECT_EQ(host.restarts, 1);
  // The plugin does not take "exit", and the restart count below must not move because of it.
  EXPECT_EQ(host.call(process, "exit"), Json({{"error", "not handled"}}));
  EXPECT_EQ(host.restarts, 1);
}

}  // namespace
}  // namespace tessaline::shell
