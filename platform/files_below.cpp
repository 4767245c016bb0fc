#include "platform/files_below.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/random.h>
#include <nettle/sha2.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

namespace platform {
namespace {

constexpr int kMaxLinks = 40;       // as the kernel's own limit on a lookup
constexpr int kMaxTreeDepth = 256;  // folders below a removed folder
constexpr size_t kNameMax = 255;    // bytes of one component
constexpr const char* kTempMark = ".tmp";
constexpr size_t kTempRandom = 6;
// The extended attribute holding the SHA-256 of the bytes a guarded write
// put in the file.
constexpr const char* kWrittenMark = "user.velmorant.written";

// Closes the descriptor when it goes, keeping errno.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    Reset(other.release());
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) {
      const int saved = errno;
      close(fd_);
      errno = saved;
    }
    fd_ = fd;
  }

 private:
  int fd_;
};

int Fail(int error) {
  errno = error;
  return -1;
}

using Digest = std::array<uint8_t, SHA256_DIGEST_SIZE>;

Digest DigestOf(const void* data, size_t size) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, size, static_cast<const uint8_t*>(data));
  Digest d{};
  sha256_digest(&ctx, d.size(), d.data());
  return d;
}

// The digest of what the file holds, read through its descriptor from the
// start; false on a read error.
bool DigestOfFile(int fd, Digest* out) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  std::vector<uint8_t> chunk(65536);
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd, chunk.data(), chunk.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    sha256_update(&ctx, static_cast<size_t>(n), chunk.data());
    at += n;
  }
  sha256_digest(&ctx, out->size(), out->data());
  return true;
}

// Whether the file still holds the bytes a guarded write marked it with.
bool HoldsWhatWasWritten(int fd) {
  Digest mark{};
  const int saved = errno;
  const ssize_t n = fgetxattr(fd, kWrittenMark, mark.data(), mark.size());
  errno = saved;
  Digest now{};
  return n == static_cast<ssize_t>(mark.size()) && DigestOfFile(fd, &now) && now == mark;
}

// A file of several names that a guarded read would refuse.
bool RefusedForItsLinks(int fd, const struct stat& st) { return st.st_nlink > 1 && !HoldsWhatWasWritten(fd); }

// The components of a name, without empty ones and ".".
std::deque<std::string> Split(std::string_view name) {
  std::deque<std::string> parts;
  size_t pos = 0;
  while (pos <= name.size()) {
    size_t next = name.find('/', pos);
    if (next == std::string_view::npos) next = name.size();
    std::string_view part = name.substr(pos, next - pos);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    pos = next + 1;
  }
  return parts;
}

// The target of a link, or empty (errno set) when it cannot be read.
std::string ReadLinkAt(int folder, const char* name) {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = readlinkat(folder, name, buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    if (buf.size() >= 65536) {
      errno = ENAMETOOLONG;
      return {};
    }
    buf.resize(buf.size() * 2);
  }
}

// The absolute path of an open folder, as the kernel knows it.
std::string RealPathOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  return ReadLinkAt(AT_FDCWD, link);
}

// The rest of `path` below `folder` (both absolute); false when it is not
// below it or is the folder itself.
bool RestBelow(std::string_view path, std::string_view folder, std::string* rest) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  if (folder == "/") {
    *rest = std::string(path.substr(1));
    return true;
  }
  if (path.substr(0, folder.size()) != folder) return false;
  if (path.size() == folder.size()) {
    rest->clear();
    return true;
  }
  if (path[folder.size()] != '/') return false;
  *rest = std::string(path.substr(folder.size() + 1));
  return true;
}

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

int OpenBelowByKernel(int root, std::string_view name, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const std::string path = name.empty() ? std::string(".") : std::string(name);
  return static_cast<int>(syscall(SYS_openat2, root, path.c_str(), &how, sizeof how));
}

}  // namespace

bool KernelResolvesBelow() {
  static const bool resolves = [] {
    const int fd = OpenBelowByKernel(AT_FDCWD, ".", O_PATH | O_DIRECTORY, 0);
    if (fd < 0) return false;  // ENOSYS, or a sandbox that refuses the call
    close(fd);
    return true;
  }();
  return resolves;
}

int OpenBelowByWalk(int root, std::string_view name, int flags, mode_t mode) {
  std::deque<std::string> todo = Split(name);
  // The folders entered below the root; the last one is the current folder.
  std::vector<Fd> entered;
  entered.reserve(todo.size());
  auto current = [&] { return entered.empty() ? root : entered.back().get(); };
  std::string rootReal;
  int links = 0;
  const bool exclusive = (flags & O_CREAT) && (flags & O_EXCL);
  while (!todo.empty()) {
    std::string part = std::move(todo.front());
    todo.pop_front();
    if (part == "..") {
      if (entered.empty()) return Fail(EXDEV);
      entered.pop_back();
      continue;
    }
    if (todo.empty()) {
      Fd fd(openat(current(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
      if (fd.ok()) {
        struct stat st {};
        // Only an O_PATH open hands out the link itself.
        if (!(flags & O_PATH) || (flags & O_NOFOLLOW) || (fstat(fd.get(), &st) == 0 && !S_ISLNK(st.st_mode)))
          return fd.release();
      } else {
        const int error = errno;
        struct stat st {};
        const bool isLink = fstatat(current(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        if (!isLink || (flags & O_NOFOLLOW) || exclusive) return Fail(error);
      }
    } else {
      Fd fd(openat(current(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!fd.ok()) return -1;
      struct stat st {};
      if (fstat(fd.get(), &st) != 0) return -1;
      if (S_ISDIR(st.st_mode)) {
        entered.emplace_back(fd.release());
        continue;
      }
      if (!S_ISLNK(st.st_mode)) return Fail(ENOTDIR);
    }
    // A link: its target takes its place, read from the folder it is in.
    if (++links > kMaxLinks) return Fail(ELOOP);
    std::string target = ReadLinkAt(current(), part.c_str());
    if (target.empty()) return Fail(errno ? errno : ENOENT);
    if (target[0] == '/') {
      if (rootReal.empty()) rootReal = RealPathOf(root);
      std::string rest;
      if (rootReal.empty() || !RestBelow(target, rootReal, &rest)) return Fail(EXDEV);
      entered.clear();
      target = rest;
    }
    std::deque<std::string> parts = Split(target);
    todo.insert(todo.begin(), parts.begin(), parts.end());
  }
  // The name led to a folder already entered (the root, or after "..").
  return openat(current(), ".", flags | O_CLOEXEC, mode);
}

int OpenBelow(int root, std::string_view name, int flags, mode_t mode) {
  if (root == AT_FDCWD) {
    const std::string path = name.empty() ? std::string(".") : std::string(name);
    return openat(AT_FDCWD, path.c_str(), flags | O_CLOEXEC, mode);
  }
  if (KernelResolvesBelow()) {
    const int fd = OpenBelowByKernel(root, name, flags, mode);
    if (fd >= 0) return fd;
    // EXDEV also comes from an absolute link that leads back inside, which
    // the kernel refuses below a folder: the walk tells the two apart.
    // EAGAIN: a rename raced the lookup.
    if (errno != EXDEV && errno != EAGAIN && errno != ENOSYS) return -1;
  }
  return OpenBelowByWalk(root, name, flags, mode);
}

int OpenRegularBelow(int root, std::string_view name, bool guardLinks) {
  Fd fd(OpenBelow(root, name, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!fd.ok()) return -1;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) return Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if (guardLinks && RefusedForItsLinks(fd.get(), st)) return Fail(EMLINK);
  const int fl = fcntl(fd.get(), F_GETFL);
  if (fl < 0 || fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) return -1;
  return fd.release();
}

bool StatBelow(int root, std::string_view name, struct stat* st) {
  Fd fd(OpenBelow(root, name, O_PATH));
  return fd.ok() && fstat(fd.get(), st) == 0;
}

int OpenParentBelow(int root, std::string_view name, std::string* leaf) {
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  const size_t slash = name.rfind('/');
  std::string_view parent = slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
  if (slash == 0) parent = "/";
  *leaf = std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
  if (leaf->empty() || *leaf == "." || *leaf == "..") return Fail(EINVAL);
  if (leaf->size() > kNameMax) return Fail(ENAMETOOLONG);
  return OpenBelow(root, parent, O_PATH | O_DIRECTORY);
}

namespace {

// The folder and the name a write lands on: the name itself, or where the
// links it is lead, while they stay below the root.
int ResolveForWriting(int root, std::string_view name, std::string* leaf) {
  std::string current(name);
  for (int links = 0;; ++links) {
    Fd parent(OpenParentBelow(root, current, leaf));
    if (!parent.ok()) return -1;
    struct stat st {};
    if (fstatat(parent.get(), leaf->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return parent.release();
      return -1;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (!S_ISREG(st.st_mode)) return Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
      return parent.release();
    }
    if (links >= kMaxLinks) return Fail(ELOOP);
    const std::string target = ReadLinkAt(parent.get(), leaf->c_str());
    if (target.empty()) return Fail(errno ? errno : ENOENT);
    if (root == AT_FDCWD) {
      current = target[0] == '/' ? target : Join(RealPathOf(parent.get()), target);
      continue;
    }
    // The next name, below the root, from the real place of the link's folder.
    const std::string rootReal = RealPathOf(root);
    std::string base;
    if (rootReal.empty()) return Fail(EXDEV);
    if (target[0] == '/') {
      if (!RestBelow(target, rootReal, &current)) return Fail(EXDEV);
    } else {
      const std::string parentReal = RealPathOf(parent.get());
      if (parentReal.empty() || !RestBelow(parentReal, rootReal, &base)) return Fail(EXDEV);
      current = Join(base, target);
    }
  }
}

bool FillRandom(char* out, size_t n) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[16];
  if (n > sizeof bytes || getrandom(bytes, n, 0) != static_cast<ssize_t>(n)) return false;
  for (size_t i = 0; i < n; ++i) out[i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
  return true;
}

// Creates "<leaf>.tmpXXXXXX" in the folder, locked; the descriptor.
int CreateTemporary(int folder, const std::string& leaf, std::string* tempName) {
  // The temporary name must fit where the name itself fits.
  const std::string base = leaf.substr(0, kNameMax - std::strlen(kTempMark) - kTempRandom);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char random[kTempRandom];
    if (!FillRandom(random, kTempRandom)) return -1;
    *tempName = base + kTempMark + std::string(random, kTempRandom);
    Fd fd(openat(folder, tempName->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.ok()) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Held while it is written, so a start-up of another copy never takes it
    // for a leftover.
    if (flock(fd.get(), LOCK_EX) != 0) {
      unlinkat(folder, tempName->c_str(), 0);
      return -1;
    }
    return fd.release();
  }
  return Fail(EEXIST);
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool MakeFoldersBelow(int root, std::string_view name) {
  if (name.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::string prefix = (root == AT_FDCWD && !name.empty() && name[0] == '/') ? "/" : "";
  // Outermost first; a failure further on leaves the folders already made.
  for (const std::string& part : Split(name)) {
    const std::string next = Join(prefix, part);
    struct stat st {};
    if (!StatBelow(root, next, &st)) {
      if (errno != ENOENT) return false;
      std::string leaf;
      Fd parent(OpenParentBelow(root, next, &leaf));
      if (!parent.ok()) return false;
      // EEXIST: made at the same moment by someone else, or a dangling link.
      if (mkdirat(parent.get(), leaf.c_str(), 0700) != 0 && errno != EEXIST) return false;
      if (!StatBelow(root, next, &st)) return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    prefix = next;
  }
  return true;
}

bool ReplaceFileBelow(int root, std::string_view name, const void* data, size_t size, bool guardLinks) {
  std::string leaf;
  Fd folder(ResolveForWriting(root, name, &leaf));
  if (!folder.ok()) return false;
  if (guardLinks) {
    Fd old(openat(folder.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (old.ok() && fstat(old.get(), &st) == 0 && S_ISREG(st.st_mode) && RefusedForItsLinks(old.get(), st)) {
      errno = EMLINK;
      return false;
    }
  }
  std::string tempName;
  Fd fd(CreateTemporary(folder.get(), leaf, &tempName));
  if (!fd.ok()) return false;
  // The errno of the step that failed is the one handed back.
  bool ok = WriteAll(fd.get(), data, size);
  if (ok && guardLinks) {
    // Without extended attributes the file goes unmarked: it is read while
    // it has one name.
    const Digest mark = DigestOf(data, size);
    const int saved = errno;
    fsetxattr(fd.get(), kWrittenMark, mark.data(), mark.size(), 0);
    errno = saved;
  }
  if (ok) {
    struct stat old {};
    const bool replacing = fstatat(folder.get(), leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    ok = fchmod(fd.get(), replacing ? (old.st_mode & 07777) : 0644) == 0 && fsync(fd.get()) == 0 &&
         renameat(folder.get(), tempName.c_str(), folder.get(), leaf.c_str()) == 0;
  }
  if (!ok) {
    const int error = errno;
    unlinkat(folder.get(), tempName.c_str(), 0);
    errno = error;
  }
  return ok;
}

bool RemoveFileBelow(int root, std::string_view name) {
  std::string leaf;
  Fd parent(OpenParentBelow(root, name, &leaf));
  return parent.ok() && unlinkat(parent.get(), leaf.c_str(), 0) == 0;
}

bool RemoveFolderBelow(int root, std::string_view name) {
  std::string leaf;
  Fd parent(OpenParentBelow(root, name, &leaf));
  return parent.ok() && unlinkat(parent.get(), leaf.c_str(), AT_REMOVEDIR) == 0;
}

namespace {

// Removes the folder `name` of `parent` and everything in it; links are
// removed as links. The first failure ends the walk.
bool RemoveTreeAt(int parent, const char* name, int depth) {
  if (depth > kMaxTreeDepth) {
    errno = ELOOP;
    return false;
  }
  Fd fd(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.ok()) return false;
  DIR* dir = fdopendir(fd.get());
  if (!dir) return false;
  const int folder = fd.release();  // the listing owns it now
  bool ok = true;
  while (ok) {
    errno = 0;
    dirent* d = readdir(dir);
    if (!d) {
      ok = errno == 0;
      break;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct stat st {};
    if (fstatat(folder, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = errno == ENOENT;
      continue;
    }
    ok = S_ISDIR(st.st_mode) ? RemoveTreeAt(folder, d->d_name, depth + 1) : unlinkat(folder, d->d_name, 0) == 0;
  }
  const int error = errno;
  closedir(dir);
  errno = error;
  return ok && unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

}  // namespace

bool RemoveTreeBelow(int root, std::string_view name) {
  std::string leaf;
  Fd parent(OpenParentBelow(root, name, &leaf));
  if (!parent.ok()) return false;
  struct stat st {};
  if (fstatat(parent.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return RemoveTreeAt(parent.get(), leaf.c_str(), 0);
}

bool RenameBelow(int fromRoot, std::string_view from, int toRoot, std::string_view to) {
  std::string fromLeaf, toLeaf;
  Fd fromParent(OpenParentBelow(fromRoot, from, &fromLeaf));
  if (!fromParent.ok()) return false;
  Fd toParent(OpenParentBelow(toRoot, to, &toLeaf));
  if (!toParent.ok()) return false;
  if (renameat2(fromParent.get(), fromLeaf.c_str(), toParent.get(), toLeaf.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename.
  struct stat st {};
  if (fstatat(toParent.get(), toLeaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(fromParent.get(), fromLeaf.c_str(), toParent.get(), toLeaf.c_str()) == 0;
}

bool ListFolderBelow(int root, std::string_view name,
                     const std::function<void(const std::string& entry, const struct stat& st)>& entry) {
  Fd fd(OpenBelow(root, name, O_RDONLY | O_DIRECTORY));
  if (!fd.ok()) return false;
  DIR* dir = fdopendir(fd.get());
  if (!dir) return false;
  const int folder = fd.release();
  const std::string base(name);
  while (dirent* d = readdir(dir)) {
    const std::string child = d->d_name;
    if (child == "." || child == "..") continue;
    struct stat st {};
    if (!StatBelow(root, Join(base, child), &st) && fstatat(folder, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    entry(child, st);
  }
  closedir(dir);
  return true;
}

namespace {

bool IsTemporaryName(std::string_view name) {
  const size_t mark = std::strlen(kTempMark);
  if (name.size() <= mark + kTempRandom) return false;
  const std::string_view tail = name.substr(name.size() - mark - kTempRandom);
  if (tail.substr(0, mark) != kTempMark) return false;
  for (char c : tail.substr(mark))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

bool OlderThan(const struct stat& st, int seconds) { return std::time(nullptr) - st.st_mtime >= seconds; }

// The descriptor held with an exclusive lock when no process holds one on it.
bool TakeUnheld(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

int RemoveStaleIn(int folder, int depth, int minAgeSeconds) {
  DIR* dir = fdopendir(folder);
  if (!dir) {
    close(folder);
    return 0;
  }
  int removed = 0;
  std::vector<std::string> subfolders;
  while (dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      subfolders.push_back(name);
      continue;
    }
    if (!S_ISREG(st.st_mode) || !IsTemporaryName(name) || !OlderThan(st, minAgeSeconds)) continue;
    Fd fd(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.ok() && TakeUnheld(fd.get()) && unlinkat(folder, name.c_str(), 0) == 0) ++removed;
  }
  if (depth > 0) {
    for (const std::string& name : subfolders) {
      const int sub = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) removed += RemoveStaleIn(sub, depth - 1, minAgeSeconds);
    }
  }
  closedir(dir);
  return removed;
}

bool IsHeldFolderName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTempRandom || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size()))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

int RemoveStaleReplacements(int root, int depth, int minAgeSeconds) {
  const int folder = OpenBelow(root, "", O_RDONLY | O_DIRECTORY);
  return folder < 0 ? 0 : RemoveStaleIn(folder, depth, minAgeSeconds);
}

bool MakeHeldFolder(std::string* pattern, int* lock) {
  if (!mkdtemp(pattern->data())) return false;
  Fd fd(open(pattern->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.ok() || flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    rmdir(pattern->c_str());
    errno = error;
    return false;
  }
  *lock = fd.release();
  return true;
}

int RemoveUnheldFolders(const std::string& parent, std::string_view prefix, int minAgeSeconds) {
  Fd folder(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.ok()) return 0;
  std::vector<std::string> candidates;
  {
    DIR* dir = fdopendir(dup(folder.get()));
    if (!dir) return 0;
    while (dirent* d = readdir(dir))
      if (IsHeldFolderName(d->d_name, prefix)) candidates.emplace_back(d->d_name);
    closedir(dir);
  }
  int removed = 0;
  for (const std::string& name : candidates) {
    struct stat st {};
    if (fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != geteuid() || !OlderThan(st, minAgeSeconds))
      continue;
    Fd held(openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (held.ok() && TakeUnheld(held.get()) && RemoveTreeAt(folder.get(), name.c_str(), 0)) ++removed;
  }
  return removed;
}

}  // namespace platform
