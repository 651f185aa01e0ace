// The embedded asset service and the asset protocol for local files.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>

#include "shell/asset_protocol.hpp"
#include "shell/asset_service.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::shell {
namespace {

// The size goes in as the capacity of the buffer and comes back as the number of bytes written;
// the buffer is then cut to that length.
std::vector<std::uint8_t> compress(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// Holds a small set of assets in the form the service expects: Brotli data plus the unpacked size.
// The vectors for paths, texts and packed data run in parallel, one index per asset.
class AssetServiceTest : public ::testing::Test {
 protected:
  AssetServiceTest() {
    add("/index.html", "<!doctype html><title>root</title>");
    add("/assets/index-AbCd1234.js", "export const x = 1;");
    add("/assets/index-AbCd1234.css", "body{}");
    add("/logos/tessaline/TessaLine_black.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
    add("/finish_sound.mp3", "ID3\x04rest");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    add("/favicon.ico", std::string("\0\0\1\0\1\0", 6));
    add("/docs/index.html", "<html>docs</html>");
    add("/about.html", "<html>about</html>");
    // The table keeps raw pointers into the other vectors, so it is filled after the last add. A
    // later add could move the strings and leave those pointers dangling.
    for (std::size_t i = 0; i < texts_.size(); ++i)
      table_.push_back({paths_[i].c_str(), packed_[i].data(), packed_[i].size(), texts_[i].size()});
  }
  void add(std::string path, std::string text) {
    paths_.push_back(std::move(path));
    packed_.push_back(compress(text));
    texts_.push_back(std::move(text));
  }
  std::string body(std::string_view path) {
    auto served = AssetService(table_).serve(path);
    EXPECT_TRUE(served) << path;
    return served ? std::string(served->body.begin(), served->body.end()) : "";
  }
  std::string type(std::string_view path) { return AssetService(table_).serve(path)->content_type; }

  std::vector<std::string> paths_, texts_;
  std::vector<std::vector<std::uint8_t>> packed_;
  std::vector<config::EmbeddedAsset> table_;
};

TEST_F(AssetServiceTest, FallsBackToHtmlThenFolderIndexThenRootPage) {
  const std::string root = "<!doctype html><title>root</title>";
  // Unknown paths get the root page, not an error, so that routes of the page such as
  // /editor/abc-123 load. This holds for a missing script too.
  for (const char* path : {"", "/", "/index.html", "/projects", "/editor/abc-123", "/assets/missing.js"})
    EXPECT_EQ(body(path), root) << path;
  // /about finds about.html and /docs finds docs/index.html, both before the root page is
  // considered.
  EXPECT_EQ(body("/about"), "<html>about</html>");
  EXPECT_EQ(body("/docs"), "<html>docs</html>");
  EXPECT_EQ(body("/assets/index-AbCd1234.js"), "export const x = 1;");
}

TEST_F(AssetServiceTest, ContentTypesFromSignatureThenExtension) {
  EXPECT_EQ(type("/"), "text/html");
  // Script and stylesheet are plain text without signature bytes, so the extension has to tell
  // them apart.
  EXPECT_EQ(type("/assets/index-AbCd1234.js"), "text/javascript");
  EXPECT_EQ(type("/assets/index-AbCd1234.css"), "text/css");
  EXPECT_EQ(type("/logos/tessaline/TessaLine_black.png"), "image/png");
  EXPECT_EQ(type("/finish_sound.mp3"), "audio/mpeg");
  EXPECT_EQ(type("/favicon.ico"), "image/vnd.microsoft.icon");
}

TEST_F(AssetServiceTest, DamagedDataIsAnErrorAndNoRootPageFindsNothing) {
  // Four bytes that do not unpack to the stated 10: the path is found, but serving it fails.
  std::vector<std::uint8_t> junk = {1, 2, 3, 4};
  std::vector<config::EmbeddedAsset> table = {{"/index.html", junk.data(), junk.size(), 10}};
  EXPECT_FALSE(AssetService(table).serve("/"));
  // Entry 1 is the script, so this table has no root page to fall back on.
  std::vector<config::EmbeddedAsset> no_root = {table_[1]};
  EXPECT_EQ(AssetService(no_root).lookup("/elsewhere"), nullptr);
}

TEST(ByteRanges, ParsesAndCutsRanges) {
  // Both ends are inclusive, so 10-19 is ten bytes. Of 100 bytes, 90- leaves the last ten, -30
  // starts at 70, and 95-500 is cut to the five that exist.
  auto r = parse_range("bytes=10-19", 100);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->start, 10u);
  EXPECT_EQ(r->length, 10u);
  r = parse_range("bytes=90-", 100);
  EXPECT_EQ(r->length, 10u);
  r = parse_range("bytes=-30", 100);
  EXPECT_EQ(r->start, 70u);
  r = parse_range("bytes=95-500", 100);
  EXPECT_EQ(r->length, 5u);
  // An open range over a 1 GiB file is shortened to the limit for one answer.
  r = parse_range("bytes=0-", 1u << 30);
  EXPECT_EQ(r->length, kMaxRangeBytes);
  // In turn: a start at the very end, reversed ends, another unit, an empty suffix, letters, and
  // no dash.
  for (const char* bad : {"bytes=100-", "bytes=20-10", "items=0-1", "bytes=-0", "bytes=a-b", "bytes=5"})
    EXPECT_FALSE(parse_range(bad, 100)) << bad;
}

class AssetProtocolTest : public ::testing::Test {
 protected:
  AssetProtocolTest() {
    // Scope checks work on resolved paths. If the temporary folder itself lay behind a symlink, a
    // pattern built from the unresolved path would not match.
    home_ = std::filesystem::canonical(tmp_.path()) / "home";
    outside_ = std::filesystem::canonical(tmp_.path()) / "outside";
    std::filesystem::create_directories(home_ / "media");
    std::filesystem::create_directories(outside_);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test asks for its size.
    std::ofstream(home_ / "media" / "clip.mp4") << std::string(1000, 'x');
    std::ofstream(outside_ / "secret.txt") << "secret";
    // Two ways out of the home folder: a link to a file and, next, a link to a whole folder.
    std::filesystem::create_symlink(outside_ / "secret.txt", home_ / "media" / "link.mp4");
    std::filesystem::create_directory_symlink(outside_, home_ / "elsewhere");
  }
  // Slashes are escaped as well, so the whole path becomes one segment behind the leading slash:
  // /a b turns into /%2Fa%20b.
  static std::string encode(const std::string& path) {
    std::string out = "/";
    // std::isalnum is defined for unsigned char values; a negative char from a non-ASCII name
    // would be out of its range.
    for (unsigned char c : path) {
      if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
        out.push_back(static_cast<char>(c));
      } else {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        out += buf;
      }
    }
    return out;
  }

  testing::TempDir tmp_;
  std::filesystem::path home_, outside_;
};

TEST_F(AssetProtocolTest, ServesFilesBelowHomeWithRanges) {
  PathScope scope({home_.string() + "/**"}, {});
  const std::string clip = (home_ / "media" / "clip.mp4").string();
  // The null pointer stands for a request without a Range header.
  auto plan = plan_asset_request(scope, encode(clip), nullptr);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->file, clip);
  EXPECT_EQ(plan->total, 1000u);
  EXPECT_FALSE(plan->range);
  EXPECT_EQ(plan->content_type, "video/mp4");
  std::string range = "bytes=100-199";
  plan = plan_asset_request(scope, encode(clip), &range);
  ASSERT_TRUE(plan && plan->range);
  EXPECT_EQ(plan->range->start, 100u);
  // The start lies past the 1000 bytes of the file, which is answered with 416 and not with an
  // empty range.
  range = "bytes=5000-";
  EXPECT_EQ(plan_asset_request(scope, encode(clip), &range).error().status, 416);
}

TEST_F(AssetProtocolTest, RefusesEscapesByDotDotAndSymlinkOnTheCanonicalPath) {
  PathScope scope({home_.string() + "/**"}, {});
  // Three of these begin inside the home folder and match the pattern as text; they are refused
  // because the resolved path lies outside.
  for (const std::string& escape :
       {(home_ / "media" / ".." / ".." / "outside" / "secret.txt").string(), (home_ / "media" / "link.mp4").string(),
        (home_ / "elsewhere" / "secret.txt").string(), outside_.string() + "/secret.txt"}) {
    auto plan = plan_asset_request(scope, encode(escape), nullptr);
    ASSERT_FALSE(plan) << escape;
    EXPECT_EQ(plan.error().status, 403);
    // The message repeats the path as requested, not the place it resolves to.
    EXPECT_EQ(plan.error().message, "asset protocol not configured to allow the path: " + escape);
  }
  // A file picked in a dialog widens the scope to exactly that file.
  scope.allow_file(outside_ / "secret.txt");
  // The link passes now because its target is the allowed file; the folder around that file stays
  // closed.
  EXPECT_TRUE(plan_asset_request(scope, encode((home_ / "media" / "link.mp4").string()), nullptr));
  EXPECT_FALSE(plan_asset_request(scope, encode(outside_.string()), nullptr));
  // Without the leading slash this decodes to relative/path, which is a bad request and not a
  // question of scope.
  EXPECT_EQ(plan_asset_request(scope, "/relative%2Fpath", nullptr).error().status, 400);
}

TEST(PathScopeGlob, StarStaysInOneFolderDoubleStarSpans) {
  EXPECT_TRUE(glob_match("/data/app/*", "/data/app/x.json"));
  EXPECT_FALSE(glob_match("/data/app/*", "/data/app/sub/x.json"));
  EXPECT_TRUE(glob_match("/home/me/**", "/home/me/a/b/c.mp4"));
  // The slash before the stars is literal, so a sibling folder whose name merely begins with "me"
  // stays outside.
  EXPECT_FALSE(glob_match("/home/me/**", "/home/meet/a.mp4"));
  EXPECT_TRUE(glob_match("ma?n", "main"));
  // A pattern has to cover the whole text, not just its beginning.
  EXPECT_FALSE(glob_match("main", "main2"));
}

}  // namespace
}  // namespace tessaline::shell
