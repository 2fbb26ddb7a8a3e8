#include "utils/installer.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "main/style.h"

extern char** environ;

namespace quarn {
namespace {

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string joined;
  for (const auto& item : items) {
    if (!joined.empty()) joined += separator;
    joined += item;
  }
  return joined;
}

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
    // Every signal, set bit by bit: glibc's sigfillset leaves out the two signals its
    // threads use internally, and its posix_spawn then starts the child with exactly
    // those two ignored.
    sigset_t defaults;
    std::memset(&defaults, 0xff, sizeof defaults);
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

// Waits for `child`; the raw wait status, or the error number as a negative value.
int wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) == -1) {
    if (errno != EINTR) return -errno;
  }
  return status;
}

// "Failed to run npm install", "Failed to run pnpm add", ...: the command that did not start.
tl::unexpected<Error> run_failure(int error_number, PackageManager manager) {
  return fail(Error::from_os(error_number)
                  .context("Failed to run " + std::string(manager_program(manager)) + " " +
                           std::string(add_subcommand(manager))));
}

}  // namespace

Status install_dependencies(PackageManager manager, const std::vector<std::string>& packages) {
  print_line(paint(colored("📦 Installing dependencies:", Color::kBrightBlue)) + " " +
             join(packages, ", ") + "...");
  // Anything still buffered in stdio must not land after npm's output.
  std::cout.flush();
  std::fflush(stdout);

  const std::string program(manager_program(manager));
  const std::string subcommand(add_subcommand(manager));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  argv.push_back(const_cast<char*>(subcommand.c_str()));
  for (const auto& package : packages) argv.push_back(const_cast<char*>(package.c_str()));
  argv.push_back(nullptr);

  SpawnAttributes attributes;
  if (int error = attributes.configure()) return run_failure(error, manager);
  pid_t child = 0;
  if (int error =
          posix_spawnp(&child, program.c_str(), nullptr, attributes.get(), argv.data(), environ)) {
    return run_failure(error, manager);
  }

  int status = wait_for(child);
  if (status < 0) return run_failure(-status, manager);
  // A program that could not be started was reported by posix_spawnp itself (glibc since
  // 2.24, macOS, musl), so every exit status here, 127 included, is the manager's own.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  print_line(paint(colored("⚠ Failed to install some dependencies. Please install them manually.",
                           Color::kYellow)));
  return {};
}

}  // namespace quarn
