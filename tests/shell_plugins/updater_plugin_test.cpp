/*
 * Covers the updater from its settings to a finished install. The long test publishes a signed
 * archive on a local HTTPS server, points the plugin there through environment variables, then
 * calls check and download_and_install in that order, because the second needs the resource id the
 * first returns. The result is judged both by the files on disk and by the events the fake host
 * recorded.
 */
#include "shell/plugins/updater_plugin.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "shell_plugins/fake_plugin_host.hpp"
#include "shell_plugins/updater_fixture.hpp"

namespace tessaline::shell {
namespace {
namespace fs = std::filesystem;
using namespace tessaline::testing;

TEST(UpdaterPluginSettings, ComeFromTheConfiguration) {
  FakePluginHost host;
  auto s = updater_settings_from(host.config());
  EXPECT_EQ(s.current_version, "1.5.1");
  ASSERT_EQ(s.endpoints.size(), 1u);
  EXPECT_TRUE(s.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(s.endpoints[0].ends_with("/storage/v1/object/public/app-updates/latest.json"));
  EXPECT_EQ(s.pubkey, host.config().plugins["updater"]["pubkey"].get<std::string>());
  // By default the program folder is the one that holds the running executable, here the test
  // binary itself. The long test therefore names another program, or the install would aim at the
  // build folder.
  EXPECT_EQ(s.target.program_dir, fs::read_symlink("/proc/self/exe").parent_path());
}

// check, then download_and_install through the plugin against a local feed,
// with progress events on the caller's channel.
TEST(UpdaterPluginTest, ChecksDownloadsVerifiesAndInstallsWithProgressEvents) {
  TempDir dir;
  TestPki pki(dir.path() / "pki");
  MinisignKey key(dir.path() / "key");
  HttpsServer server(pki);
  auto program = dir.path() / "opt" / "tessaline";
  make_program_dir(program, "1.5.1");
  auto release = dir.path() / "release";
  make_program_dir(release, "1.6.0");
  auto archive = pack_dir(release, dir.path() / "tessaline-1.6.0.tar.gz");
  server.put("/dl/tessaline-1.6.0.tar.gz", read_text(archive));
  // The feed comes last because it needs both the server's port for its URL and the packed archive
  // for its signature. Repacking the archive after this would make the signature invalid.
  Json feed = {{"version", "1.6.0"},
               {"notes", "Faster export"},
               {"pub_date", "2026-12-01T10:00:00Z"},
               {"url", server.url("/dl/tessaline-1.6.0.tar.gz")},
               {"signature", key.sign(archive)}};
  server.put("/latest.json", feed.dump());

  ::setenv("TESSALINE_TEST_UPDATER_ENDPOINT", server.url("/latest.json").c_str(), 1);
  ::setenv("TESSALINE_TEST_UPDATER_PUBKEY", key.public_key_setting().c_str(), 1);
  ::setenv("TESSALINE_TEST_UPDATER_CA_FILE", pki.ca_cert.c_str(), 1);
  ::setenv("TESSALINE_TEST_UPDATER_PROGRAM", (program / "tessaline").c_str(), 1);

  FakePluginHost host;
  // The variables are set before the plugin exists, so they apply whether it reads them on
  // construction or at a call.
  UpdaterPlugin plugin;
  Json found = host.call(plugin, "check");
  ASSERT_TRUE(found.is_object()) << found.dump();
  EXPECT_EQ(found["version"], "1.6.0");
  EXPECT_EQ(found["currentVersion"], "1.5.1");
  EXPECT_EQ(found["body"], "Faster export");
  EXPECT_EQ(found["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(found["rawJson"], feed);

  // An unknown id fails with a clear error and must not use up the update found above, which the
  // next call installs.
  EXPECT_EQ(host.call(plugin, "download_and_install", {{"onEvent", 7}, {"rid", 999}}),
            Json({{"error", "resource id 999 is invalid"}}));
  Json done = host.call(plugin, "download_and_install", {{"onEvent", 7}, {"rid", found["rid"]}});
  EXPECT_TRUE(done.is_null()) << done.dump();
  // Comparing whole trees shows that new files arrived and that nothing of 1.5.1 or of the
  // download stayed behind.
  EXPECT_EQ(snapshot(program), snapshot(release));

  auto events = host.events();
  // At least one Started, one Progress and one Finished; the number of chunks depends on the
  // transfer.
  ASSERT_GE(events.size(), 3u);
  // The chunk lengths are increments, not running totals, so their sum must equal the archive's
  // size.
  std::uint64_t received = 0;
  for (const auto& e : events) {
    EXPECT_EQ(e["event"], kUpdaterDownloadEvent);
    EXPECT_EQ(e["payload"]["channel"], 7);
    if (e["payload"]["event"] == "Progress") received += e["payload"]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(events.front()["payload"]["event"], "Started");
  EXPECT_EQ(events.front()["payload"]["data"]["contentLength"], fs::file_size(archive));
  EXPECT_EQ(events.back()["payload"]["event"], "Finished");
  EXPECT_EQ(received, fs::file_size(archive));

  // The environment belongs to the process, so leftovers would redirect the updater in later
  // tests.
  for (const char* v : {"TESSALINE_TEST_UPDATER_ENDPOINT", "TESSALINE_TEST_UPDATER_PUBKEY",
                        "TESSALINE_TEST_UPDATER_CA_FILE", "TESSALINE_TEST_UPDATER_PROGRAM"})
    ::unsetenv(v);
}

}  // namespace
}  // namespace tessaline::shell
