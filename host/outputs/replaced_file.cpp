#include "host/outputs/replaced_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/common/error_text.h"
#include "host/common/file_kind.h"

namespace host {
namespace {

// As many as the kernel follows before it gives up with ELOOP.
constexpr int kMostLinks = 40;
constexpr int kMostNameTries = 100;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file
constexpr mode_t kPermissionBits = 07777;

Failure BadPath(const std::filesystem::path& path, const std::string& what) {
  return {path.string() + ": " + what, exit_status::kBadInput};
}

Failure CannotCreate(const std::filesystem::path& path, const std::string& reason) {
  return {path.string() + ": cannot create: " + reason, exit_status::kOutputFailed};
}

// What a non-regular file is; none for a regular file.
std::optional<std::string> NotRegular(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return "is a directory";
  return std::string("is ") + KindOfFile(mode) + ", not a regular file";
}

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLetters = 8;
constexpr std::string_view kTemporaryEnd = ".tmp";

std::filesystem::path NameBeside(const std::filesystem::path& target, std::mt19937_64& random) {
  std::string suffix(kSuffixLetters, ' ');
  for (char& letter : suffix) letter = kLetters[random() % kLetters.size()];
  return target.parent_path() /
         ("." + target.filename().string() + "." + suffix + std::string(kTemporaryEnd));
}

// Whether `name` is one NameBeside gives for `target`: ".NAME.xxxxxxxx.tmp".
bool IsNameBeside(const std::string& name, const std::filesystem::path& target) {
  const std::string start = "." + target.filename().string() + ".";
  if (name.size() != start.size() + kSuffixLetters + kTemporaryEnd.size() ||
      !name.starts_with(start) || !name.ends_with(kTemporaryEnd)) {
    return false;
  }
  const std::string_view suffix = std::string_view(name).substr(start.size(), kSuffixLetters);
  return suffix.find_first_not_of(kLetters) == std::string_view::npos;
}

// A writer holds its file beside locked until the file is put in place or removed, so one of
// ours that nobody holds was left by a run that was killed (SIGKILL, a power cut) before it
// could remove it: it is removed now. The name is checked to still lead to the file locked.
void RemoveAbandonedBeside(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!IsNameBeside(entry.path().filename().string(), target)) continue;
    const int descriptor = open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) continue;
    struct stat opened {};
    struct stat named {};
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &opened) == 0 &&
        lstat(entry.path().c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino && S_ISREG(named.st_mode)) {
      unlink(entry.path().c_str());
    }
    close(descriptor);
  }
}

// Locks a file just made beside its target for as long as it is ours. Another writer may have
// taken it for abandoned between its making and the lock: then it is gone, and false says to
// try another name. Where the file system has no locks, the file is ours as it was made.
bool HeldAsOurs(int descriptor) {
  if (flock(descriptor, LOCK_EX) != 0) return true;
  struct stat made {};
  return fstat(descriptor, &made) == 0 && made.st_nlink > 0;
}

// A new, uniquely named hidden file in the target's folder (so the rename stays within one
// file system), open for writing and locked while it is; removed again unless it was put in
// place. Files of the same pattern for the same target that no writer holds (left by a run
// that was killed) are removed when the next one is made.
class FileBeside {
 public:
  // The failure names `path`, the target as the user gave it.
  static Result<FileBeside> Make(const std::filesystem::path& target,
                                 const std::filesystem::path& path);
  FileBeside(FileBeside&& other) noexcept
      : target_(std::move(other.target_)),
        temporary_(std::move(other.temporary_)),
        file_(std::exchange(other.file_, nullptr)) {}
  FileBeside& operator=(FileBeside&&) = delete;
  ~FileBeside();

  std::FILE* File() const { return file_; }
  // Flushes it to the disk and renames it over the target, which keeps the permissions of the
  // file it replaces. Returns the system's reason when that failed.
  std::error_code PutInPlace();

 private:
  FileBeside(std::filesystem::path target, std::filesystem::path temporary, std::FILE* file)
      : target_(std::move(target)), temporary_(std::move(temporary)), file_(file) {}

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
};

}  // namespace

Result<std::filesystem::path> ReplacementTarget(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0) {
      if (errno == ENOENT) return current;  // created new; a missing folder shows on creation
      return CannotCreate(path, ErrorText(errno));
    }
    if (!S_ISLNK(status.st_mode)) {
      if (const auto what = NotRegular(status.st_mode)) return BadPath(path, *what);
      return current;
    }
    if (links == kMostLinks) return BadPath(path, "is a loop of symbolic links");
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(current, error);
    if (error) {
      return CannotCreate(path, error.message());
    }
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
}

Result<FileBeside> FileBeside::Make(const std::filesystem::path& target,
                                    const std::filesystem::path& path) {
  // The folder's listing and the random device are the library's, which fail by exceptions.
  unsigned seed = 0;
  try {
    RemoveAbandonedBeside(target);
    seed = std::random_device{}();
  } catch (const std::system_error& error) {
    return CannotCreate(path, error.code().message());
  }
  std::mt19937_64 random(seed);
  std::filesystem::path temporary;
  int descriptor = -1;
  for (int tries = 0; descriptor < 0 && tries < kMostNameTries; ++tries) {
    temporary = NameBeside(target, random);
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (descriptor < 0 && errno != EEXIST) break;
    if (descriptor >= 0 && !HeldAsOurs(descriptor)) {
      close(descriptor);
      descriptor = -1;
      errno = EEXIST;
    }
  }
  if (descriptor < 0) return CannotCreate(path, ErrorText(errno));
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    const int number = errno;
    close(descriptor);
    unlink(temporary.c_str());
    return CannotCreate(path, ErrorText(number));
  }
  return FileBeside(target, std::move(temporary), file);
}

FileBeside::~FileBeside() {
  if (file_ != nullptr) {
    std::fclose(file_);
    unlink(temporary_.c_str());
  }
}

std::error_code FileBeside::PutInPlace() {
  int number = 0;
  struct stat replaced {};
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) number = errno;
  if (number == 0 && stat(target_.c_str(), &replaced) == 0 &&
      fchmod(fileno(file_), replaced.st_mode & kPermissionBits) != 0) {
    number = errno;
  }
  if (std::fclose(file_) != 0 && number == 0) number = errno;
  file_ = nullptr;
  if (number == 0 && rename(temporary_.c_str(), target_.c_str()) != 0) number = errno;
  if (number != 0) unlink(temporary_.c_str());
  return {number, std::generic_category()};
}

Result<void> ReplaceFile(const std::filesystem::path& path,
                         const std::function<bool(std::FILE*)>& write) {
  const std::filesystem::path target = MAZEWALK_TRY(ReplacementTarget(path));
  FileBeside partial = MAZEWALK_TRY(FileBeside::Make(target, path));
  errno = 0;
  if (!write(partial.File())) {
    const int number = errno;
    return Failure{path.string() + ": cannot write the image" +
                   (number != 0 ? ": " + ErrorText(number) : std::string())};
  }
  if (const std::error_code error = partial.PutInPlace()) {
    return Failure{path.string() + ": cannot write: " + error.message()};
  }
  return {};
}

Result<void> CheckReplaceable(const std::filesystem::path& path) {
  const std::filesystem::path target = MAZEWALK_TRY(ReplacementTarget(path));
  MAZEWALK_TRY(FileBeside::Make(target, path));
  return {};
}

}  // namespace host
