/*
 * Unpacks an archive into a new folder beside the installed program, checks the executable there,
 * then exchanges the two folders. A Staging object owns the new folder's path from its creation:
 * after a failure it deletes the unfinished update, after a swap the previous program, which then
 * has that path.
 */
#include "updater/install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

namespace tessaline::updater {
namespace fs = std::filesystem;
namespace {

using ReadPtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;
using WritePtr = std::unique_ptr<struct archive, decltype(&archive_write_free)>;

// A member name that stays inside the folder: relative, without "..", "./" prefixes dropped.
Result<std::string> safe_member(const char* raw) {
  if (!raw) return fail("the update archive holds an entry without a name");
  std::string name(raw);
  if (name.empty() || name.front() == '/') return fail("the update archive holds an unsafe path: " + name);
  fs::path p(name);
  fs::path clean;
  // "./bin//tool/" becomes "bin/tool", and "./" becomes an empty string, which extract skips.
  // "a/../b" is refused although it would stay inside.
  for (const auto& part : p) {
    if (part == "..") return fail("the update archive holds an unsafe path: " + name);
    if (part == "." || part.empty()) continue;
    clean /= part;
  }
  return clean.string();
}

// Removes the staging folder when the install does not get to swap it in.
struct Staging {
  fs::path path;
  ~Staging() {
    if (path.empty()) return;
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) std::cerr << "[updater] failed to remove " << path << ": " << ec.message() << "\n";
  }
};

Result<void> extract(const Bytes& data, const fs::path& dest) {
  ReadPtr in(archive_read_new(), archive_read_free);
  WritePtr out(archive_write_disk_new(), archive_write_free);
  if (!in || !out) return fail("failed to start unpacking the update");
  archive_read_support_filter_all(in.get());
  archive_read_support_format_tar(in.get());
  archive_read_support_format_gnutar(in.get());
  // Names alone can't show that an earlier entry made a parent folder a symlink, so libarchive
  // checks that while writing. Its flag against absolute paths can't be added here, since the
  // names set below start with the absolute dest.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  if (archive_read_open_memory(in.get(), data.data(), data.size()) != ARCHIVE_OK)
    return fail(std::string("failed to read the update archive: ") + archive_error_string(in.get()));

  bool any = false;
  while (true) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(in.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // A warning on reading still yields a usable entry; on the writing side anything but
    // ARCHIVE_OK ends the install.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
      return fail(std::string("failed to read the update archive: ") + archive_error_string(in.get()));
    TL_TRY(auto member, safe_member(archive_entry_pathname(entry)));
    if (member.empty()) continue;  // the root folder itself
    auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      return fail("the update archive holds an unsupported entry: " + member);
    // Without the dest prefix the writer would unpack into the process's working directory.
    archive_entry_set_pathname(entry, (dest / member).c_str());
    // A hard link names another member from the archive's root, so it needs the same prefix.
    // Symlink targets stay as written.
    if (const char* link = archive_entry_hardlink(entry)) {
      TL_TRY(auto target, safe_member(link));
      archive_entry_set_hardlink(entry, (dest / target).c_str());
    }
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
      return fail(std::string("failed to unpack the update: ") + archive_error_string(out.get()));
    if (archive_entry_size(entry) > 0) {
      const void* buf;
      size_t size;
      la_int64_t offset;
      while ((rc = archive_read_data_block(in.get(), &buf, &size, &offset)) == ARCHIVE_OK) {
        if (archive_write_data_block(out.get(), buf, size, offset) != ARCHIVE_OK)
          return fail(std::string("failed to unpack the update: ") + archive_error_string(out.get()));
      }
      // The block loop ends normally with ARCHIVE_EOF; any other code means the entry's data is
      // incomplete or damaged.
      if (rc != ARCHIVE_EOF)
        return fail(std::string("failed to read the update archive: ") + archive_error_string(in.get()));
    }
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
      return fail(std::string("failed to unpack the update: ") + archive_error_string(out.get()));
    any = true;
  }
  // Closing applies folder times and modes that libarchive holds back until the contents are
  // written, so errors can still appear here.
  if (archive_write_close(out.get()) != ARCHIVE_OK)
    return fail(std::string("failed to unpack the update: ") + archive_error_string(out.get()));
  if (!any) return fail("the update archive is empty");
  return {};
}

// Atomic exchange where the file system offers it, else two renames undone on failure.
Result<void> swap_in(const fs::path& fresh, const fs::path& current) {
  if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, current.c_str(), RENAME_EXCHANGE) == 0) return {};
  // These three codes mean the exchange is not supported here, and the renames below take over.
  // Any other error is returned with nothing moved.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
    return fail(std::string("failed to swap in the update: ") + std::strerror(errno));
  // Appending to the string gives a sibling of the staging folder; the / operator would give a
  // path inside it.
  fs::path aside = fresh;
  aside += ".old";
  // The installed folder has to move away first, because rename can't replace a folder that isn't
  // empty.
  if (::rename(current.c_str(), aside.c_str()) != 0)
    return fail(std::string("failed to swap in the update: ") + std::strerror(errno));
  if (::rename(fresh.c_str(), current.c_str()) != 0) {
    // Saved because the rename that puts the old program back may overwrite errno.
    int err = errno;
    ::rename(aside.c_str(), current.c_str());
    return fail(std::string("failed to swap in the update: ") + std::strerror(err));
  }
  // The staging path now names the old program, which the caller removes.
  if (::rename(aside.c_str(), fresh.c_str()) != 0) {
    // Staging knows only the fresh path, so the old program is deleted here. The update is already
    // in place, and a failed cleanup doesn't turn it into an error.
    std::error_code ec;
    fs::remove_all(aside, ec);
  }
  return {};
}

}  // namespace

Result<void> install_archive(const Bytes& archive, const InstallTarget& target) {
  std::error_code ec;
  // Rename acts on a symlink itself, so a linked program_dir is resolved to the real folder before
  // the swap.
  fs::path current = fs::canonical(target.program_dir, ec);
  if (ec || !fs::is_directory(current))
    return fail("the installed program folder was not found: " + target.program_dir.string());
  struct stat current_stat {};
  if (::stat(current.c_str(), &current_stat) != 0)
    return fail("the installed program folder was not found: " + current.string());

  std::string name = ".";
  // For /opt/app the pattern is /opt/.app.update-XXXXXX. mkdtemp replaces the six X in place, so
  // pattern then holds the real name.
  name.append(current.filename().string()).append(".update-XXXXXX");
  std::string pattern = (current.parent_path() / name).string();
  if (!::mkdtemp(pattern.data()))
    return fail(std::string("failed to prepare the update folder: ") + std::strerror(errno));
  Staging staging{pattern};

  TL_CHECK(extract(archive, staging.path));
  auto exe = staging.path / target.executable_name;
  struct stat exe_stat {};
  // lstat doesn't follow links, so a symlink with the executable's name is refused. The execute
  // bit comes from the archive through ARCHIVE_EXTRACT_PERM.
  if (::lstat(exe.c_str(), &exe_stat) != 0 || !S_ISREG(exe_stat.st_mode) || !(exe_stat.st_mode & S_IXUSR))
    return fail("the update archive does not contain the program " + target.executable_name);
  // mkdtemp makes the folder private; the swapped-in folder keeps the installed one's mode.
  if (::chmod(staging.path.c_str(), current_stat.st_mode & 07777) != 0)
    return fail(std::string("failed to prepare the update folder: ") + std::strerror(errno));

  TL_CHECK(swap_in(staging.path, current));
  return {};  // staging now holds the previous program and is removed on return
}

}  // namespace tessaline::updater
