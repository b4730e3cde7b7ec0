// Preloaded into logbook-tool by its tests to make the disk fail where no real disk can
// be made to on demand:
//   LOGBOOK_TEST_FAIL_WRITE=TEXT    write() and fwrite() to a file whose path holds TEXT
//                                   fail with ENOSPC (a full disk);
//   LOGBOOK_TEST_FAIL_DIR_FSYNC=1   fsync() of a directory fails with EIO;
//   LOGBOOK_TEST_BEFORE_FLOCK=CMD   the first flock() runs CMD with the shell first: another
//                                   writer that acts between a file's open and its lock;
//   LOGBOOK_TEST_KILL_IN_WRITE=TEXT a write() to a file whose path holds TEXT writes half
//                                   its bytes and the process is killed (SIGKILL): a power
//                                   cut or a kill half-way through a file.
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

bool PathHolds(int fd, const char* variable) {
  const char* text = getenv(variable);
  if (text == nullptr || *text == '\0' || fd < 0) return false;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return strstr(path, text) != nullptr;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

static bool WriteFails(int fd) { return PathHolds(fd, "LOGBOOK_TEST_FAIL_WRITE"); }

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (PathHolds(fd, "LOGBOOK_TEST_KILL_IN_WRITE")) {
    real(fd, data, size / 2);
    kill(getpid(), SIGKILL);
  }
  if (WriteFails(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, data, size);
}

extern "C" size_t fwrite(const void* data, size_t size, size_t count, FILE* file) {
  static const auto real = Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  if (WriteFails(fileno(file))) {
    errno = ENOSPC;
    return 0;
  }
  return real(data, size, count, file);
}

extern "C" int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  struct stat st {};
  const char* dirs = getenv("LOGBOOK_TEST_FAIL_DIR_FSYNC");
  if (dirs != nullptr && *dirs == '1' && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

extern "C" int flock(int fd, int operation) {
  static const auto real = Next<int (*)(int, int)>("flock");
  static bool ran = false;
  const char* command = getenv("LOGBOOK_TEST_BEFORE_FLOCK");
  if (!ran && command != nullptr && *command != '\0') {
    ran = true;
    const std::string run = command;
    unsetenv("LOGBOOK_TEST_BEFORE_FLOCK");  // the command's own writers go straight on
    if (system(run.c_str()) != 0) abort();
  }
  return real(fd, operation);
}
