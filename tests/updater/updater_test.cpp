/*
 * Runs the updater from feed to installed folder against a test HTTPS server. A test packs and
 * signs a release, puts the archive and a feed on the server, asks check for an offer and hands
 * that offer to download_and_install. After a refusal the program folder must match the snapshot
 * taken in SetUp. The server is shared and the feed has one fixed path, so a newly published
 * release takes the place of the one before.
 */
#include "updater/updater.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/base64.hpp"
#include "shell_plugins/updater_fixture.hpp"

namespace tessaline::updater {
namespace {
namespace fs = std::filesystem;
using namespace tessaline::testing;

// One CA, one feed server and two signing keys for the whole suite; each test
// gets a fresh installed program 1.5.1.
class Updater : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    suite_dir_ = new TempDir();
    pki_ = new TestPki(suite_dir_->path() / "pki");
    key_ = new MinisignKey(suite_dir_->path() / "key");
    other_key_ = new MinisignKey(suite_dir_->path() / "other");
    server_ = new HttpsServer(*pki_);
  }
  // Reverse order of creation: the server was built from the test CA, and the CA and the keys were
  // made under the suite folder.
  static void TearDownTestSuite() {
    delete server_;
    delete other_key_;
    delete key_;
    delete pki_;
    delete suite_dir_;
  }

  // The mode is set outright, so that the 0755 checked later does not depend on the umask. The
  // snapshot comes last and covers the whole install root, not just the program folder, so that
  // files left beside the program count as a change.
  void SetUp() override {
    install_root_ = dir_.path() / "opt";
    make_program_dir(program_dir(), "1.5.1");
    ::chmod(program_dir().c_str(), 0755);
    before_ = snapshot(install_root_);
  }

  fs::path program_dir() const { return install_root_ / "tessaline"; }

  // These settings fit what publish serves: the endpoint is the path serve_feed writes to, and the
  // key and platform name match too. The test CA has to be named, because the system does not know
  // it. Tests that want a refusal change one field in a copy.
  UpdaterSettings settings() const {
    UpdaterSettings s;
    s.endpoints = {server_->url("/storage/v1/object/public/app-updates/latest.json")};
    s.pubkey = key_->public_key_setting();
    s.current_version = "1.5.1";
    s.platform = "linux-x86_64";
    s.ca_file = pki_->ca_cert.string();
    s.target = {program_dir(), "tessaline"};
    return s;
  }

  // Packs a release folder, signs it with `signer` and serves it with a feed.
  fs::path publish(const std::string& version, const MinisignKey& signer, bool tamper = false) {
    auto release = dir_.path() / ("release-" + version);
    make_program_dir(release, version);
    auto archive = pack_dir(release, dir_.path() / ("tessaline-" + version + ".tar.gz"));
    serve_feed(version, archive, signer.sign(archive), tamper);
    return release;
  }

  void serve_feed(const std::string& version, const fs::path& archive, const std::string& signature,
                  bool tamper = false) {
    auto bytes = read_text(archive);
    // Flips one bit in the middle of the served copy only. The size stays the same, and the
    // signature, made from the file on disk, no longer fits.
    if (tamper) bytes[bytes.size() / 2] ^= 0x20;
    server_->put("/dl/" + archive.filename().string(), bytes);
    Json feed = {{"version", version}, {"notes", "Release " + version}, {"pub_date", "2026-12-01T10:00:00Z"}};
    Json entry = {{"url", server_->url("/dl/" + archive.filename().string())}};
    // An empty signature leaves the field out of the entry, which is how a test gets an unsigned
    // feed.
    if (!signature.empty()) entry["signature"] = signature;
    feed["platforms"] = {{"linux-x86_64", entry}};
    server_->put("/storage/v1/object/public/app-updates/latest.json", feed.dump());
  }

  void expect_untouched() const {
    EXPECT_EQ(snapshot(install_root_), before_) << "the installed program changed";
    // The folder's own permission bits are checked apart from the snapshot; the mask drops the
    // file type that st_mode also holds.
    struct stat st {};
    ASSERT_EQ(::stat(program_dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
  }

  // Holds this test's releases, archives and install root, and goes away with the fixture object.
  TempDir dir_;
  fs::path install_root_;
  std::map<std::string, std::string> before_;
  static inline TempDir* suite_dir_ = nullptr;
  static inline TestPki* pki_ = nullptr;
  static inline MinisignKey* key_ = nullptr;
  static inline MinisignKey* other_key_ = nullptr;
  static inline HttpsServer* server_ = nullptr;
};

TEST_F(Updater, OffersOnlyANewerRelease) {
  publish("1.6.0", *key_);
  auto newer = check(settings());
  ASSERT_TRUE(newer.ok()) << newer.error();
  ASSERT_TRUE(newer->has_value());
  EXPECT_EQ((*newer)->version, "1.6.0");
  EXPECT_EQ((*newer)->notes, "Release 1.6.0");

  // The same version, an older one and a pre-release of the installed one: 1.5.1-rc.1 comes before
  // 1.5.1. Having no offer is a success without a value, not an error.
  for (const char* version : {"1.5.1", "1.4.9", "1.5.1-rc.1"}) {
    publish(version, *key_);
    auto none = check(settings());
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_FALSE(none->has_value()) << version << " was offered";
  }
}

TEST_F(Updater, InstallsASignedNewerReleaseInPlaceAndReportsProgress) {
  auto release = publish("1.6.0", *key_);
  // Progress counts the bytes of the packed archive, not those of the unpacked files, so this is
  // the size to compare with.
  auto archive_size = fs::file_size(dir_.path() / "tessaline-1.6.0.tar.gz");
  auto found = check(settings());
  ASSERT_TRUE(found.ok() && found->has_value());

  std::optional<std::uint64_t> total;
  int starts = 0;
  std::uint64_t received = 0;
  // The first callback counts its calls and keeps the announced length; the second adds up the
  // pieces, whose sum must reach the archive size.
  DownloadEvents events{[&](std::optional<std::uint64_t> len) { ++starts, total = len; },
                        [&](std::size_t n) { received += n; }};
  auto installed = download_and_install(settings(), **found, events);
  ASSERT_TRUE(installed.ok()) << installed.error();

  // Comparing whole folders also catches files of 1.5.1 that outlived the update.
  EXPECT_EQ(snapshot(program_dir()), snapshot(release));
  EXPECT_EQ(read_text(program_dir() / "share" / "notes.txt"), "release 1.6.0\n");
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(total, archive_size);
  EXPECT_EQ(received, archive_size);
  // Nothing is left beside the program: no staging or old folder.
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(install_root_)) beside.push_back(e.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"tessaline"});
  // The folder now in place must have the mode that SetUp gave the old one.
  struct stat st {};
  ASSERT_EQ(::stat(program_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// In these cases check still offers the release, since it judges by the feed; the refusal comes
// from download_and_install.
TEST_F(Updater, RefusesUnverifiedOrBrokenUpdatesWithoutTouchingTheProgram) {
  struct Case {
    const char* name;
    std::function<void(Updater&)> prepare;
    // Matched against the start of the message only, because some errors go on with details, such
    // as the unpacking one.
    std::string error_prefix;
  };
  // The cases run in turn on one installed program, so a case that damaged it would show at once
  // and also in those after it.
  std::vector<Case> cases = {
      {"tampered archive", [](Updater& t) { t.publish("1.6.0", *key_, /*tamper=*/true); },
       "signature verification failed"},
      {"wrong key", [](Updater& t) { t.publish("1.6.0", *other_key_); },
       "the signature was made with a different key than the updater's public key"},
      {"garbled signature",
       [](Updater& t) {
         auto release = t.dir_.path() / "release-empty";
         make_program_dir(release, "1.6.0");
         // This is sound Base64 for the text "nope", so decoding succeeds and the refusal has to
         // come from reading the signature.
         t.serve_feed("1.6.0", pack_dir(release, t.dir_.path() / "empty.tar.gz"),
                      base64_encode(Bytes{'n', 'o', 'p', 'e'}));
       },
       "invalid minisign signature"},
      {"archive without the program",
       [](Updater& t) {
         auto release = t.dir_.path() / "release-noexe";
         write_text(release / "ffmpeg", "x");
         // The archive is properly signed, so the signature cannot be the reason for the refusal.
         // The same holds for the two cases below.
         auto archive = pack_dir(release, t.dir_.path() / "noexe.tar.gz");
         t.serve_feed("1.6.0", archive, key_->sign(archive));
       },
       "the update archive does not contain the program tessaline"},
      {"archive escaping its folder",
       [](Updater& t) {
         auto archive = t.dir_.path() / "escape.tar.gz";
         // Python's tarfile can store an entry named with "../", which packing a real folder would
         // not produce. The tessaline entry is there so that a missing program is not what gets
         // reported.
         run_or_throw("python3 -c " +
                      shell_quote("import tarfile,io,sys\n"
                                  "t=tarfile.open(sys.argv[1],'w:gz')\n"
                                  "for name in ['tessaline','../escaped.txt']:\n"
                                  "  i=tarfile.TarInfo(name); i.size=2; i.mode=0o755; t.addfile(i, io.BytesIO(b'hi'))\n"
                                  "t.close()\n") +
                      " " + shell_quote(archive.string()));
         t.serve_feed("1.6.0", archive, key_->sign(archive));
       },
       "the update archive holds an unsafe path: ../escaped.txt"},
      {"archive writing through a link",
       [](Updater& t) {
         auto outside = t.dir_.path() / "outside";
         fs::create_directories(outside);
         auto archive = t.dir_.path() / "through-link.tar.gz";
         // The entry share is a link to the outside folder, and the next entry names a file
         // beneath it. An unpacker that followed the link would create planted.txt outside.
         run_or_throw(
             "python3 -c " +
             shell_quote("import tarfile,io,sys\n"
                         "t=tarfile.open(sys.argv[1],'w:gz')\n"
                         "i=tarfile.TarInfo('tessaline'); i.size=2; i.mode=0o755; t.addfile(i, io.BytesIO(b'hi'))\n"
                         "l=tarfile.TarInfo('share'); l.type=tarfile.SYMTYPE; l.linkname=sys.argv[2]; t.addfile(l)\n"
                         "i=tarfile.TarInfo('share/planted.txt'); i.size=2; t.addfile(i, io.BytesIO(b'hi'))\n"
                         "t.close()\n") +
             " " + shell_quote(archive.string()) + " " + shell_quote(outside.string()));
         t.serve_feed("1.6.0", archive, key_->sign(archive));
       },
       "failed to unpack the update: "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(*this);
    auto found = check(settings());
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found->has_value());
    auto result = download_and_install(settings(), **found, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().substr(0, c.error_prefix.size()), c.error_prefix) << result.error();
    expect_untouched();
  }
  // The outside folder is not under the install root, so the snapshot cannot show a file planted
  // there.
  EXPECT_FALSE(fs::exists(dir_.path() / "outside" / "planted.txt"));
}

TEST_F(Updater, RefusesAFeedWithoutSignature) {
  auto release = dir_.path() / "release-unsigned";
  make_program_dir(release, "1.6.0");
  serve_feed("1.6.0", pack_dir(release, dir_.path() / "unsigned.tar.gz"), "");
  auto found = check(settings());
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), "the `signature` field was not set on the updater response");
  expect_untouched();
}

TEST_F(Updater, ReachesTheFeedOnlyOverTrustedHttps) {
  publish("1.6.0", *key_);
  auto plain = settings();
  // The expected message names the address scheme, not a failed connection to this port.
  plain.endpoints = {"http://127.0.0.1:1/latest.json"};
  auto refused = check(plain);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "failed to fetch the update feed: only https addresses are allowed for updates: "
            "http://127.0.0.1:1/latest.json");

  auto untrusted = settings();
  untrusted.ca_file.reset();  // the system's CAs do not know the test CA
  auto unknown = check(untrusted);
  ASSERT_FALSE(unknown.ok());
  // Only the start of the message is fixed; the rest is the detail of the failed request.
  EXPECT_TRUE(unknown.error().starts_with("failed to fetch the update feed: request failed: ")) << unknown.error();
}

TEST_F(Updater, RefusesAReleaseWhoseArchiveIsNotHttps) {
  auto release = dir_.path() / "release-http";
  make_program_dir(release, "1.6.0");
  auto archive = pack_dir(release, dir_.path() / "http.tar.gz");
  // The feed itself comes over https and the signature is genuine, leaving the archive's address
  // as the one thing wrong. check passes it on, and the download refuses it.
  Json feed = {{"version", "1.6.0"}, {"url", "http://127.0.0.1:1/http.tar.gz"}, {"signature", key_->sign(archive)}};
  server_->put("/storage/v1/object/public/app-updates/latest.json", feed.dump());
  auto found = check(settings());
  ASSERT_TRUE(found.ok() && found->has_value());
  auto result = download_and_install(settings(), **found, {});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "failed to download the update: only https addresses are allowed for updates: "
            "http://127.0.0.1:1/http.tar.gz");
  expect_untouched();
}

}  // namespace
}  // namespace tessaline::updater
