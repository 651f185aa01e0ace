// Routing and admission of invocations: plugin grants, foreign pages, error texts.
#include <gtest/gtest.h>

#include <future>
#include <map>

#include "config/app_config.hpp"
#include "shell/command_router.hpp"
#include "shell/core_plugins.hpp"
#include "shell/permissions.hpp"
#include "support/dispatch_sync.hpp"

namespace tessaline::shell {
namespace {

// Stands in for a real window. Actions append their name and a semicolon to one string, so a
// single comparison checks which ran, how often and in what order; the maximized and fullscreen
// flags hold state that later queries read back.
class FakeWindow : public WindowOps {
 public:
  const std::string& label() const override { return label_; }
  void minimize() override { calls += "minimize;"; }
  void unminimize() override {}
  void show() override {}
  void set_focus() override {}
  void toggle_maximize() override { maximized = !maximized; }
  bool is_maximized() const override { return maximized; }
  bool is_minimized() const override { return false; }
  bool is_visible() const override { return true; }
  bool is_focused() const override { return true; }
  // The keys of the map are the query names without "is_", which lets a test build the command
  // from the key. at() throws on a key that isn't there instead of quietly adding a false one.
  bool is_decorated() const override { return allows.at("decorated"); }
  bool is_resizable() const override { return allows.at("resizable"); }
  bool is_maximizable() const override { return allows.at("maximizable"); }
  bool is_minimizable() const override { return allows.at("minimizable"); }
  bool is_closable() const override { return allows.at("closable"); }
  bool is_enabled() const override { return allows.at("enabled"); }
  void set_fullscreen(bool on) override { fullscreen = on; }
  bool is_fullscreen() const override { return fullscreen; }
  void start_dragging() override { calls += "drag;"; }
  // Kept apart from close_now in the record, so a test can tell a request to close from the close
  // itself.
  void request_close() override { calls += "request_close;"; }
  void close_now() override { calls += "close_now;"; }
  std::string title() const override { return "Tessaline"; }
  Size inner_size() const override { return {1440, 900}; }
  // The height differs from the inner 900, so an answer taken from the wrong size would show.
  Size outer_size() const override { return {1440, 937}; }
  double scale_factor() const override { return 1.0; }
  void* native_handle() const override { return nullptr; }

  std::string label_ = "main";
  std::string calls;
  bool maximized = false;
  bool fullscreen = false;
  std::map<std::string, bool> allows = {{"decorated", true},   {"resizable", true}, {"maximizable", true},
                                        {"minimizable", true}, {"closable", true},  {"enabled", true}};
};

// Supplies the router and plugins with what they need from the program, without a main loop or a
// real window. It keeps a reference to the AppHandle, which must therefore outlive it.
class FakeHost : public PluginHost {
 public:
  explicit FakeHost(AppHandle& app, config::AppConfig config) : app_(app), config_(std::move(config)) {}
  AppHandle& app() override { return app_; }
  const config::AppConfig& config() const override { return config_; }
  // Any label but "main" gives null, as there is just one window.
  WindowOps* window(std::string_view label) override { return label == "main" ? &window_ : nullptr; }
  // Runs the work at once on the calling thread, so its effects are in place when this returns.
  void post_to_main(std::function<void()> fn) override { fn(); }
  // File and asset scopes are the same object here; a change through one shows in the other.
  PathScope& fs_scope() override { return scope_; }
  PathScope& asset_scope() override { return scope_; }
  DeepLinkState& deep_links() override { return links_; }
  void request_restart() override {}
  void request_exit(int) override {}

  FakeWindow window_;

 private:
  AppHandle& app_;
  config::AppConfig config_;
  PathScope scope_;
  DeepLinkState links_;
};

// A plugin that echoes its admitted calls, to see what reaches a module.
class EchoPlugin : public Plugin {
 public:
  // Takes the module name "dialog" because the capability already grants dialog commands, so calls
  // reach it through the ordinary admission check.
  std::string_view name() const override { return "dialog"; }
  bool handle(PluginCall& call, PluginHost&) override {
    if (call.command == "unknown_to_plugin") return false;
    call.responder.send(Reply::value(Json{{"command", call.command}, {"args", call.args}}));
    return true;
  }
};

class RouterTest : public ::testing::Test {
 protected:
  // The plugins are added after the router is built, and the tests rely on it finding them. Only
  // window, app and dialog exist here, so a granted call to another module, such as updater, has
  // nowhere to go.
  RouterTest()
      : app_(nullptr),
        dispatcher_(app_),
        config_(config::build_app_config({}).value()),
        host_(app_, config_),
        router_(dispatcher_, plugins_, host_, config_.capability) {
    plugins_.add(make_window_plugin());
    plugins_.add(make_app_plugin());
    plugins_.add(std::make_unique<EchoPlugin>());
  }

  // Turns a routed call into a plain return value: the responder fulfils a promise and the wait
  // allows for an answer that comes from another thread. The promise is shared because a promise
  // itself can't be copied along with the callback. A second reply to the same call would make
  // set_value throw.
  Json route(const std::string& name, const Caller& caller, const std::string& args = "{}") {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    router_.route({name, args, Responder([promise](Reply r) { promise->set_value(std::move(r)); })}, caller);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return tessaline::testing::reply_json(future.get());
  }

  // Members are built in this order and destroyed in reverse. The dispatcher and host need app_,
  // the host also needs config_, and the router needs what stands above it, so it stays last.
  AppHandle app_;
  Dispatcher dispatcher_;
  config::AppConfig config_;
  FakeHost host_;
  PluginRegistry plugins_;
  CommandRouter router_;
  const Caller main_ = {"main", "main", "app://localhost"};
};

TEST_F(RouterTest, ProgramCommandsReachTheDispatcherOnlyFromMainShowingOurOrigin) {
  EXPECT_EQ(route("ping", main_), Json("pong"));
  EXPECT_EQ(route("get_platform", main_), Json("linux"));
  // Names are case-sensitive. The caller is admitted here, so the text is "not found" and not the
  // ACL refusal that foreign callers get.
  EXPECT_EQ(route("Ping", main_), Json({{"error", "Command Ping not found"}}));
  // Label and origin must both be right: the cases pair the right label with a foreign or "null"
  // origin, a wrong label with our origin, and an empty label with our host on another port.
  for (const Caller& foreign : {Caller{"main", "main", "https://example.com"}, Caller{"main", "main", "null"},
                                Caller{"other", "other", "app://localhost"}, Caller{"", "", "app://localhost:8080"}}) {
    EXPECT_EQ(route("ping", foreign), Json({{"error", "Command ping not allowed by ACL"}})) << foreign.origin;
    EXPECT_EQ(route("set_current_user", foreign, R"({"userId":"u1"})"),
              Json({{"error", "Command set_current_user not allowed by ACL"}}));
  }
}

TEST_F(RouterTest, PluginCommandsNeedAGrantForWindowAndOrigin) {
  EXPECT_EQ(route("plugin:window|minimize", main_), Json(nullptr));
  EXPECT_EQ(host_.window_.calls, "minimize;");
  EXPECT_EQ(route("plugin:window|minimize", {"settings", "settings", "app://localhost"}),
            Json({{"error", "Command plugin:window|minimize not allowed by ACL"}}));
  EXPECT_EQ(route("plugin:window|minimize", {"main", "main", "https://example.com"}),
            Json({{"error", "Command plugin:window|minimize not allowed by ACL"}}));
  // The missing grant decides before any lookup: a module that exists and "plugin:nothing|here"
  // get the same text, so a refusal doesn't reveal which modules there are.
  for (const char* refused : {"plugin:window|destroy", "plugin:window|set_focus", "plugin:window|show",
                              "plugin:process|exit", "plugin:deep-link|register", "plugin:nothing|here"})
    EXPECT_EQ(route(refused, main_), Json({{"error", std::string("Command ") + refused + " not allowed by ACL"}}));
  // Still the one minimize from the first call, so none of the refused calls touched the window.
  EXPECT_EQ(host_.window_.calls, "minimize;");
}

TEST_F(RouterTest, AdmittedCallsReachTheirPluginWithArguments) {
  EXPECT_EQ(route("plugin:dialog|save", main_, R"({"options":{"title":"Export"}})"),
            Json({{"command", "save"}, {"args", {{"options", {{"title", "Export"}}}}}}));
  // An empty argument string reaches the plugin as an empty object, not as a parse error.
  EXPECT_EQ(route("plugin:dialog|open", main_, ""), Json({{"command", "open"}, {"args", Json::object()}}));
  // Granted, but the module has no such command or does not exist in this build.
  EXPECT_EQ(route("plugin:dialog|ask", main_, R"([1])"),
            Json({{"error", "Failed to parse command arguments as JSON"}}));
  EXPECT_EQ(route("plugin:updater|check", main_), Json({{"error", "Command plugin:updater|check not found"}}));
  EXPECT_EQ(route("plugin:window|theme", main_), Json({{"error", "Command plugin:window|theme not found"}}));
  // Without a bar the name doesn't parse as a plugin command, and the answer is "not found"
  // instead of an ACL refusal.
  EXPECT_EQ(route("plugin:window", main_), Json({{"error", "Command plugin:window not found"}}));
}

TEST_F(RouterTest, WindowModuleOperatesOnTheCallingWindow) {
  EXPECT_EQ(route("plugin:window|is_maximized", main_), Json(false));
  EXPECT_EQ(route("plugin:window|toggle_maximize", main_), Json(nullptr));
  EXPECT_EQ(route("plugin:window|is_maximized", main_), Json(true));
  // A second command name for the same flip: the flag goes from false to true above and back to
  // false here.
  EXPECT_EQ(route("plugin:window|internal_toggle_maximize", main_), Json(nullptr));
  EXPECT_EQ(route("plugin:window|is_maximized", main_), Json(false));
  EXPECT_EQ(route("plugin:window|set_fullscreen", main_, R"({"value":true})"), Json(nullptr));
  EXPECT_EQ(route("plugin:window|is_fullscreen", main_), Json(true));
  EXPECT_EQ(route("plugin:window|inner_size", main_), Json({{"width", 1440}, {"height", 900}}));
  EXPECT_EQ(route("plugin:window|start_dragging", main_), Json(nullptr));
  // The interface's close button asks first; its confirmed answer closes.
  EXPECT_EQ(route("plugin:window|close", main_), Json(nullptr));
  EXPECT_EQ(route("plugin:window|close", main_, R"({"confirmed":true})"), Json(nullptr));
  // One close without confirmation and one with it leave two different entries, in call order.
  EXPECT_EQ(host_.window_.calls, "drag;request_close;close_now;");
  EXPECT_EQ(route("plugin:app|version", main_), Json("1.5.1"));
  EXPECT_EQ(route("plugin:app|identifier", main_), Json("com.tessaline.desktop"));
}

// Each of these is the window's answer, whichever way it goes.
TEST_F(RouterTest, WindowQueriesAnswerWhatTheWindowHolds) {
  // The entry is bound by reference, so setting it changes what the fake window answers next. The
  // key "decorated" becomes "plugin:window|is_decorated".
  for (auto& [name, allowed] : host_.window_.allows) {
    // Trying both values catches a query that returns a constant or reads another flag.
    for (bool value : {false, true}) {
      allowed = value;
      EXPECT_EQ(route("plugin:window|is_" + name, main_), Json(value)) << name;
    }
  }
}

TEST_F(RouterTest, ExtraCommandsOnlyForAdmittedCallers) {
  // The handler's return value says whether it took the call. On false the call goes on to the
  // program's own commands, which is why ping still answers below; on true it must have seen to
  // the reply itself.
  router_.set_extra_commands([](Invocation& inv) {
    if (inv.name != "extra") return false;
    inv.responder.send(Reply::value("extra ran"));
    return true;
  });
  EXPECT_EQ(route("extra", main_), Json("extra ran"));
  // The caller is checked before the handler runs, so an extra command needs no origin check of
  // its own.
  EXPECT_EQ(route("extra", {"main", "main", "null"}), Json({{"error", "Command extra not allowed by ACL"}}));
  EXPECT_EQ(route("ping", main_), Json("pong"));
}

TEST(PluginCommandName, Parses) {
  auto n = parse_plugin_command("plugin:deep-link|get_current");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->module, "deep-link");
  EXPECT_EQ(n->command, "get_current");
  // Prefix, module, bar and command are all required, and the prefix is case-sensitive.
  // "plugin:|x" lacks the module and "plugin:x|" the command.
  for (const char* bad : {"ping", "plugin:", "plugin:|x", "plugin:x|", "plugin:window", "Plugin:window|close"})
    EXPECT_FALSE(parse_plugin_command(bad)) << bad;
}

}  // namespace
}  // namespace tessaline::shell
