// The compiled configuration as the rest of the program relies on it.
#include <gtest/gtest.h>

#include <set>

#include "config/app_config.hpp"
#include "shell/permissions.hpp"

namespace tessaline::config {
namespace {

TEST(AppConfig, IdentityWindowAndPlugins) {
  auto c = build_app_config({});
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->product_name, "Tessaline");
  EXPECT_EQ(c->identifier, "com.tessaline.desktop");
  // The three numbers are compared as one vector, so a failure prints the whole version. The
  // router tests expect the same numbers joined as "1.5.1" from the app module.
  EXPECT_EQ((std::vector<int>{c->package.major, c->package.minor, c->package.patch}), (std::vector<int>{1, 5, 1}));
  ASSERT_EQ(c->windows.size(), 1u);
  const WindowConfig& w = c->windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Tessaline");
  EXPECT_EQ((std::vector<int>{w.width, w.height, w.min_width, w.min_height}), (std::vector<int>{1440, 900, 1200, 800}));
  EXPECT_TRUE(w.decorations);
  EXPECT_TRUE(w.drag_drop_enabled);
  EXPECT_EQ(c->asset_protocol_scope, std::vector<std::string>{"$HOME/**"});
  EXPECT_EQ(deep_link_schemes(*c), std::vector<std::string>{"tessaline"});
  EXPECT_EQ(c->plugins["deep-link"]["mobile"], Json::array());
  const std::string endpoint = c->plugins["updater"]["endpoints"][0];
  // With position 0, rfind can match at the very start and nowhere else, which makes it a prefix
  // test. The path is looked for separately, so the host between the two is left open.
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
  EXPECT_NE(endpoint.find("/storage/v1/object/public/app-updates/latest.json"), std::string::npos);
}

// Counts alone would let one command be swapped for another in the same module, so the grants are
// pinned three ways: no duplicates, an exact count per module, and named samples that must be
// admitted or refused.
TEST(AppConfig, CapabilityGrantsExactlyTheListedCommandsToMain) {
  auto c = build_app_config({});
  ASSERT_TRUE(c);
  const Capability& cap = c->capability;
  std::set<std::string> names;
  std::map<std::string, int> per_module;
  for (const auto& g : cap.allowed) {
    names.insert(g.command);
    auto bar = g.command.find('|');
    // "plugin:" is seven characters long. For "plugin:dialog|open" the bar is at 13, so substr(7,
    // 6) gives "dialog".
    per_module[g.command.substr(7, bar - 7)]++;
    // Fatal, because the next two lines index grants[0].
    ASSERT_EQ(g.grants.size(), 1u);
    EXPECT_TRUE(g.grants[0].local_only);
    EXPECT_EQ(g.grants[0].windows, std::vector<std::string>{"main"});
  }
  // The set drops repeats, so a command listed twice would leave it smaller than the list.
  EXPECT_EQ(names.size(), cap.allowed.size());
  // Comparing whole maps also fails on a module that is missing or not listed here. The counts add
  // up to 130 grants.
  EXPECT_EQ(per_module, (std::map<std::string, int>{{"app", 7},
                                                    {"deep-link", 1},
                                                    {"dialog", 5},
                                                    {"event", 4},
                                                    {"fs", 25},
                                                    {"image", 5},
                                                    {"menu", 22},
                                                    {"path", 8},
                                                    {"process", 1},
                                                    {"resources", 1},
                                                    {"shell", 1},
                                                    {"tray", 11},
                                                    {"updater", 4},
                                                    {"webview", 4},
                                                    {"window", 31}}));
  // With nothing denied, the refusals below come from a missing grant and not from a deny rule.
  EXPECT_TRUE(cap.denied.empty());
  const shell::Caller main{"main", "main", "app://localhost"};
  for (const char* used :
       {"plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|confirm", "plugin:fs|write_text_file",
        "plugin:process|restart", "plugin:updater|check", "plugin:updater|download_and_install",
        "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize", "plugin:deep-link|get_current"})
    EXPECT_TRUE(shell::plugin_command_admitted(cap, used, main)) << used;
  // A grant for one command must not open its module: process has a single grant, which restart
  // uses, so exit stays refused.
  for (const char* refused : {"plugin:window|destroy", "plugin:window|set_focus", "plugin:window|show",
                              "plugin:process|exit", "plugin:fs|allow", "plugin:shell|execute"})
    EXPECT_FALSE(shell::plugin_command_admitted(cap, refused, main)) << refused;
  EXPECT_EQ(cap.fs_scope.allow,
            (std::vector<std::string>{"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA",
                                      "$APPLOCALDATA/*", "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}));
}

}  // namespace
}  // namespace tessaline::config
