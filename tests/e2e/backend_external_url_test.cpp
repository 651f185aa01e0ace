// open_external_url through the invoke tool, with a fake default handler
// registered in temporary XDG folders: its Exec line records each link it is
// started with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/invoke_process.hpp"
#include "support/temp_dir.hpp"

using namespace tessaline;
using tessaline::testing::invoke_once;
namespace fs = std::filesystem;

namespace {

// Gives each invoked process its own desktop settings, so the handlers of the machine running the
// test are not used. A link passes from open() through that process to the script, which appends
// it to the record file, and recorded() reads it back.
class ExternalUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path& root = dir.path();
    // The two -dirs folders stay empty and take the place of the system-wide ones.
    for (const char* sub : {"data/applications", "config", "data-dirs", "config-dirs", "cache"}) {
      fs::create_directories(root / sub);
    }
    record = root / "opened.txt";
    fs::path script = root / "record-url.sh";
    // The link is quoted and printed through %s, so spaces and percent signs arrive unchanged.
    // Appending keeps the links of earlier launches.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
    // The script is started as a program, so it needs the execute bit.
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(root / "data/applications/tessaline-test-handler.desktop")
        << "[Desktop Entry]\nType=Application\nName=Link recorder\nExec=" << script.string() << " %u\n"
        << "MimeType=x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/mailto;x-scheme-handler/tel;\n"
        << "NoDisplay=true\n";
    // Read during SetUp, so a derived fixture has to change the flag before it calls this one.
    if (with_handler) {
      std::ofstream mimeapps(root / "config/mimeapps.list");
      mimeapps << "[Default Applications]\n";
      for (const char* scheme : {"https", "http", "mailto", "tel"}) {
        mimeapps << "x-scheme-handler/" << scheme << "=tessaline-test-handler.desktop\n";
      }
    }
    // Besides the folders, GIO is held to local files, and the bus address names a socket that
    // nobody creates, so the user's session bus is out of reach.
    env = {{"XDG_DATA_HOME", (root / "data").string()},
           {"XDG_CONFIG_HOME", (root / "config").string()},
           {"XDG_DATA_DIRS", (root / "data-dirs").string()},
           {"XDG_CONFIG_DIRS", (root / "config-dirs").string()},
           {"XDG_CACHE_HOME", (root / "cache").string()},
           {"GIO_USE_VFS", "local"},
           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string()}};
  }

  // Starts a new process for each link and returns its standard output, including the closing
  // newline.
  std::string open(const std::string& url) { return invoke_once("open_external_url", {{"url", url}}, env).out; }

  // The links the handler has recorded, once `count` have arrived (or after 10 s).
  std::vector<std::string> recorded(std::size_t count) {
    // The command may answer before the handler has run, so the file is polled. Each round reads
    // it from the start, and a file that does not exist yet counts as no lines. At the deadline a
    // short list is returned for the caller's comparison to fail on.
    std::vector<std::string> lines;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      lines.clear();
      std::ifstream in(record);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    // Launches may finish in any order, so callers compare against a sorted list.
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  bool with_handler = true;
  tessaline::testing::TempDir dir;
  fs::path record;
  std::map<std::string, std::string> env;
};

// Suites are named after the subsystem so `ctest -R backend` selects them.
using backend_external_url = ExternalUrlTest;

TEST_F(backend_external_url, AllowedLinksReachTheDefaultHandler) {
  std::vector<std::string> urls = {"https://example.com/sign-in?state=a%20b&x=1", "http://example.com/",
                                   "mailto:someone@example.com", "tel:+15551234567", "https://"};
  for (const auto& url : urls) EXPECT_EQ(open(url), "null\n") << url;
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(recorded(urls.size()), urls);
}

TEST_F(backend_external_url, OtherSchemesAreRefusedAndNeverOpened) {
  // The match is exact and starts at the first character: capitals, a leading space, a missing
  // colon and an allowed scheme further along are all refused.
  for (std::string url : std::vector<std::string>{"HTTPS://example.com", "Http://example.com", " https://example.com",
                                                  "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com",
                                                  "mailto", "tel", "", "x-tessaline:https://example.com"}) {
    EXPECT_EQ(open(url), "{\"error\":\"Unsupported external URL scheme\"}\n") << url;
  }
  // An allowed link goes last. Without it, an empty record could also mean that the handler never
  // worked.
  EXPECT_EQ(open("tel:1"), "null\n") << "the handler is in place";
  EXPECT_EQ(recorded(1), std::vector<std::string>{"tel:1"});
}

class ExternalUrlWithoutHandlerTest : public ExternalUrlTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which reads it to decide whether to write mimeapps.list.
    with_handler = false;
    ExternalUrlTest::SetUp();
    // The base SetUp writes the desktop file in either case, and its MimeType line alone could
    // still offer it as a handler.
    fs::remove(dir.path() / "data/applications/tessaline-test-handler.desktop");
  }
};

using backend_external_url_without_handler = ExternalUrlWithoutHandlerTest;

TEST_F(backend_external_url_without_handler, OpenerFailureNamesTheCause) {
  Json reply = Json::parse(open("tel:+15551234567"));
  ASSERT_TRUE(reply.contains("error")) << reply;
  std::string message = reply["error"];
  const std::string prefix = "Failed to open external URL: ";
  EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
  // A message longer than the prefix means that some cause was added after it; the wording is left
  // open.
  EXPECT_GT(message.size(), prefix.size()) << message;
}

}  // namespace
