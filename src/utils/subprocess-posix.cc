#include "utils/subprocess.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace quarn {
namespace {

// What a shell, and some posix_spawnp implementations, report for a program that could not
// be executed at all.
constexpr int kExecFailedStatus = 127;

// Owns a posix_spawnattr_t that gives the child default signal dispositions and an empty
// signal mask: the parent ignores SIGPIPE, which npm must not inherit.
class SpawnAttributes {
 public:
  SpawnAttributes() { init_error_ = posix_spawnattr_init(&attr_); }
  ~SpawnAttributes() {
    if (init_error_ == 0) posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // 0 or the error number.
  int configure() {
    if (init_error_ != 0) return init_error_;
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    if (int error = posix_spawnattr_setsigdefault(&attr_, &defaults)) return error;
    if (int error = posix_spawnattr_setsigmask(&attr_, &empty_mask)) return error;
    return posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }

  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
  int init_error_ = 0;
};

// The error execvp would give for `program`: 0 when an executable file of that name is on
// the search path, EACCES when only unexecutable candidates exist, else ENOENT.
int search_path_error(std::string_view program) {
  std::string search_path;
  if (const char* path = std::getenv("PATH")) {
    search_path = path;
  } else {
    search_path.resize(confstr(_CS_PATH, nullptr, 0));
    confstr(_CS_PATH, search_path.data(), search_path.size());
    search_path.resize(search_path.find('\0'));
  }
  bool saw_unexecutable = false;
  std::size_t start = 0;
  while (start <= search_path.size()) {
    std::size_t end = search_path.find(':', start);
    if (end == std::string::npos) end = search_path.size();
    std::string dir = search_path.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + std::string(program);
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0) {
      if (S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) return 0;
      saw_unexecutable = true;
    } else if (errno == EACCES) {
      saw_unexecutable = true;
    }
    start = end + 1;
  }
  return saw_unexecutable ? EACCES : ENOENT;
}

// Waits for `child`; the raw wait status, or the error number as a negative value.
int wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) == -1) {
    if (errno != EINTR) return -errno;
  }
  return status;
}

}  // namespace

Result<bool> run_program(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return fail(Error::from_os(ENOENT));
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const char* program = argv.front();

  SpawnAttributes attributes;
  if (int error = attributes.configure()) return fail(Error::from_os(error));
  pid_t child = 0;
  if (int error = posix_spawnp(&child, program, nullptr, attributes.get(), argv.data(), environ)) {
    return fail(Error::from_os(error));
  }

  int status = wait_for(child);
  if (status < 0) return fail(Error::from_os(-status));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  // Where posix_spawnp cannot report a failed exec, the child exits with 127 instead; tell
  // that apart from the program's own 127 by searching the path the way exec does.
  if (WIFEXITED(status) && WEXITSTATUS(status) == kExecFailedStatus) {
    if (int error = search_path_error(program)) return fail(Error::from_os(error));
  }
  return false;
}

}  // namespace quarn
