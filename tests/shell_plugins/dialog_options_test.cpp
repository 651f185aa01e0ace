/*
 * Checks the rules behind dialogs and link opening on literal input, with no window and no host.
 * Option JSON goes through read_json or read_message_options, which give either a value or an
 * error, so ok() is tested before the value is used. The tests share no state and may run in any
 * order.
 */
#include "shell/plugins/dialog_options.hpp"

#include <gtest/gtest.h>

#include "shell/plugins/opener_plugin.hpp"

namespace tessaline::shell {
namespace {

TEST(DialogOptions, SaveFilterAddsItsExtensionUnlessTheNameHasOne) {
  std::vector<FileFilter> filters = {{"WAV audio", {"wav"}}, {"MP3 audio", {"mp3"}}, {"Any", {"*"}}};
  // `filter` is a zero-based index into `filters`. Index 2 is the wildcard and 7 is past the end,
  // and both leave the name as typed, just as no filter does. With index 1, "dub.MP3" stays
  // unchanged because case does not count, while "dub.wav" gains a second extension.
  struct Case {
    const char* typed;
    std::optional<std::size_t> filter;
    const char* expected;
  } cases[] = {
      {"/home/u/dub", 0, "/home/u/dub.wav"},
      {"/home/u/dub", 1, "/home/u/dub.mp3"},
      {"/home/u/dub.wav", 1, "/home/u/dub.wav.mp3"},  // the chosen filter decides
      {"/home/u/dub.MP3", 1, "/home/u/dub.MP3"},
      {"/home/u/my.project", 0, "/home/u/my.project.wav"},
      {"/home/u/dub", 2, "/home/u/dub"},
      {"/home/u/dub", std::nullopt, "/home/u/dub"},
      {"/home/u/dub", 7, "/home/u/dub"},
      {"/home/u.d/.mp3", 1, "/home/u.d/.mp3.mp3"},  // a bare ".mp3" is a name, not an extension
  };
  for (const auto& c : cases) EXPECT_EQ(apply_filter_extension(c.typed, filters, c.filter), c.expected) << c.typed;
}

TEST(DialogOptions, ReadsTheInterfacesOptions) {
  auto open = read_json<OpenOptions>(
      Json::parse(R"({"multiple":true,"directory":false,"filters":[{"name":"Media","extensions":["mp4",".mov"]}]})"));
  ASSERT_TRUE(open.ok()) << open.error();
  EXPECT_TRUE(open->multiple);
  ASSERT_EQ(open->filters.size(), 1u);
  // The leading dot of ".mov" is dropped, so both spellings of an extension mean the same filter.
  EXPECT_EQ(open->filters[0].extensions, (std::vector<std::string>{"mp4", "mov"}));

  // A string is not coerced to a boolean; the wrong type makes the whole read fail.
  auto bad = read_json<OpenOptions>(Json::parse(R"({"multiple":"yes"})"));
  EXPECT_FALSE(bad.ok());

  auto confirm =
      read_message_options("plugin:dialog|confirm", "confirm",
                           Json::parse(R"({"message":"You have unsaved changes. Exit and lose those changes?",
        "title":"Unsaved changes","kind":"warning","okButtonLabel":"Exit","cancelButtonLabel":"Stay"})"));
  ASSERT_TRUE(confirm.ok()) << confirm.error();
  EXPECT_EQ(confirm->kind, MessageKind::Warning);
  EXPECT_EQ(confirm->ok_label, "Exit");
  EXPECT_EQ(confirm->cancel_label, "Stay");

  auto ask = read_message_options("plugin:dialog|ask", "ask", Json::parse(R"({"message":"Go?"})"));
  ASSERT_TRUE(ask.ok());
  // Without labels in the arguments, the command name decides the button set and its default
  // texts.
  EXPECT_EQ(ask->buttons, MessageButtons::YesNo);
  EXPECT_EQ(ask->ok_label, "Yes");
  EXPECT_EQ(ask->cancel_label, "No");

  auto message = read_message_options("plugin:dialog|message", "message", Json::parse(R"({"message":"Done"})"));
  ASSERT_TRUE(message.ok());
  EXPECT_EQ(message->buttons, MessageButtons::Ok);
  // A plain message has one button, so its cancel label stays empty.
  EXPECT_TRUE(message->cancel_label.empty());

  auto missing = read_message_options("plugin:dialog|confirm", "confirm", Json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(
      missing.error(),
      "invalid args `message` for command `plugin:dialog|confirm`: command plugin:dialog|confirm missing required "
      "key message");
  // An unknown kind is an error and does not fall back to a default kind.
  auto kind =
      read_message_options("plugin:dialog|message", "message", Json::parse(R"({"message":"x","kind":"fatal"})"));
  EXPECT_FALSE(kind.ok());
}

TEST(Opener, OpensOnlyWebMailAndPhoneLinks) {
  for (const char* ok :
       {"https://tessaline.example/pricing", "http://localhost:1/x", "mailto:help@example.com", "tel:+3312345678"})
    EXPECT_TRUE(check_openable(ok).ok()) << ok;
  for (const char* refused : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "https://",
                              "smb://host/share", "https://a.example/ x", "HTTPS://shouting.example"}) {
    auto r = check_openable(refused);
    ASSERT_FALSE(r.ok()) << refused;
    EXPECT_EQ(r.error(), std::string("Not allowed to open path ") + refused);
  }
}

}  // namespace
}  // namespace tessaline::shell
