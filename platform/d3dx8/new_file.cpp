#include "platform/d3dx8/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace d3dx {
namespace {

// The directory a relative or absolute name lies in, for the file that becomes it.
std::string DirectoryOf(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

bool WriteAll(int fd, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t written = write(fd, at, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

NewFile LinkResult(int error) { return error == EEXIST ? NewFile::NameTaken : NewFile::Failed; }

// What open(O_CREAT, 0666) would give a new file: the process's file mode mask applied. The mask
// can only be read by setting it; nothing in the process creates files concurrently with a save.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

NewFile WriteThroughUnnamedFile(const char* name, const void* bytes, size_t size) {
  const std::string directory = DirectoryOf(name);
  const int fd = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Kernels and file systems without unnamed files answer with one of these.
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? NewFile::Unsupported : NewFile::Failed;
  }
  NewFile result = NewFile::Failed;
  if (WriteAll(fd, bytes, size)) {
    // The file has no name to link from but its entry under /proc; without /proc, the descriptor
    // itself, which needs a privilege most users lack.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, path, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) {
      result = NewFile::Written;
    } else if (errno != ENOENT) {
      result = LinkResult(errno);
    } else if (linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) {
      result = NewFile::Written;
    } else {
      result = errno == EEXIST ? NewFile::NameTaken : NewFile::Unsupported;
    }
  }
  close(fd);
  return result;
}

NewFile WriteThroughTemporaryFile(const char* name, const void* bytes, size_t size) {
  const std::string path(name);
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." + base +
                          ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return NewFile::Failed;
  NewFile result = NewFile::Failed;
  if (fchmod(fd, NewFileMode()) == 0 && WriteAll(fd, bytes, size)) {
    result = link(temporary.c_str(), name) == 0 ? NewFile::Written : LinkResult(errno);
  }
  unlink(temporary.c_str());
  close(fd);
  return result;
}

NewFile WriteNewFile(const char* name, const void* bytes, size_t size) {
  const NewFile result = WriteThroughUnnamedFile(name, bytes, size);
  return result == NewFile::Unsupported ? WriteThroughTemporaryFile(name, bytes, size) : result;
}

}  // namespace d3dx
