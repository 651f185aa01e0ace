// The program's side of the binary reply path: held bodies and the sealed
// memory file they travel in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <numeric>
#include <set>

#include "shell/reply_bodies.hpp"
#include "shell/sealed_memory_file.hpp"

namespace tessaline::shell {
namespace {

using namespace std::chrono_literals;

TEST(ReplyBodies, HandsEachBodyOutOnceByItsOwnToken) {
  ReplyBodies bodies;
  std::set<std::string> tokens;
  // The bodies differ by one byte value and are left unclaimed, so 50 tokens are outstanding
  // together when their uniqueness is checked.
  for (std::uint8_t i = 0; i < 50; ++i) {
    const std::string token = bodies.hold(Bytes{i});
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    tokens.insert(token);
  }
  ASSERT_EQ(tokens.size(), 50u);
  const std::string first = bodies.hold(Bytes{1, 2, 3});
  EXPECT_FALSE(bodies.claim("").has_value());
  // Dropping the first character leaves 31 of the 32, and a partial token must find nothing.
  EXPECT_FALSE(bodies.claim(first.substr(1)).has_value());
  EXPECT_EQ(bodies.claim(first), (Bytes{1, 2, 3}));
  // The first claim took the body out, so the same token is now unknown.
  EXPECT_FALSE(bodies.claim(first).has_value());
  bodies.clear();
  EXPECT_FALSE(bodies.claim(*tokens.begin()).has_value());
}

TEST(ReplyBodies, UnclaimedBodiesLapseAfterTheirLifetime) {
  ReplyBodies bodies;
  const auto start = ReplyBodies::Clock::now();
  const std::string old = bodies.hold(Bytes(100), start);
  // Times are passed in, so nothing sleeps. At start + kLifetime the old body is exactly one
  // lifetime old and has lapsed, while this one is one second old.
  const std::string young = bodies.hold(Bytes(200), start + ReplyBodies::kLifetime - 1s);
  EXPECT_FALSE(bodies.claim(old, start + ReplyBodies::kLifetime).has_value());
  EXPECT_EQ(bodies.size(), 1u);  // the lapsed body's memory is given back, not just its token
  EXPECT_EQ(bodies.claim(young, start + ReplyBodies::kLifetime).value_or(Bytes{}).size(), 200u);
  // Holding a new body also drops the lapsed ones nobody asks for.
  bodies.hold(Bytes(1), start);
  // Both earlier bodies are gone by now, one lapsed and one claimed, so the size of 1 counts this
  // body alone.
  bodies.hold(Bytes(1), start + 2 * ReplyBodies::kLifetime);
  EXPECT_EQ(bodies.size(), 1u);
}

TEST(SealedMemoryFile, HoldsTheBodyAndRefusesChange) {
  // The sizes cover an empty file, a single byte and 3,686,408 bytes.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{8 + 1280 * 720 * 4}}) {
    Bytes body(size);
    // The byte values wrap after 255, so the pattern repeats every 256 bytes.
    std::iota(body.begin(), body.end(), std::uint8_t{0});
    auto file = sealed_memory_file(body);
    ASSERT_TRUE(file) << file.error();
    const int fd = (*file)->get();
    struct stat info {};
    ASSERT_EQ(fstat(fd, &info), 0);
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), size);
    Bytes back(size);
    EXPECT_EQ(pread(fd, back.data(), size, 0), static_cast<ssize_t>(size));
    EXPECT_EQ(back, body);
    // The mask lets further seals pass. F_SEAL_SEAL matters as much as the others, since it fixes
    // the set of seals.
    EXPECT_EQ(fcntl(fd, F_GET_SEALS) & (F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL),
              F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    const std::uint8_t byte = 9;
    EXPECT_EQ(pwrite(fd, &byte, 1, 0), -1);
    EXPECT_NE(ftruncate(fd, static_cast<off_t>(size + 1)), 0);
    // Truncating an empty file to zero changes no size, so refusal is expected only where there is
    // something to cut.
    if (size > 0) {
      EXPECT_NE(ftruncate(fd, 0), 0);
    }
    // Close-on-exec keeps the descriptor from leaking into programs started later.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  }
}

}  // namespace
}  // namespace tessaline::shell
