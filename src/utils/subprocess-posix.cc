#include "utils/subprocess.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace quarn {
namespace {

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

volatile std::sig_atomic_t interrupt_arrived = 0;

extern "C" void record_interrupt(int) {
  interrupt_arrived = 1;
}

// For the life of the object: the terminal sends Ctrl-C's SIGINT and Ctrl-\'s SIGQUIT to its
// whole foreground process group, the child and quarn alike. As system() ignores both while
// its command runs, quarn leaves them to the child and goes on waiting; it notes SIGINT to
// end as interrupted afterwards. An interrupt that quarn was started ignoring (a background
// job of a script) stays ignored and unnoted. The child starts with default dispositions.
// Once an interrupt has come, SIGINT stays noted for the rest of the run: a late copy of the
// same Ctrl-C (the npm launcher passes on the one it got) must not end quarn while it prints
// the advice, and the run ends as interrupted anyway.
class InterruptsLeftToTheChild {
 public:
  InterruptsLeftToTheChild() {
    interrupt_arrived = 0;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the signal breaks waitpid (wait_for)
    action.sa_handler = SIG_IGN;
    sigaction(SIGQUIT, &action, &saved_quit_);
    sigaction(SIGINT, &action, &saved_interrupt_);
    if (saved_interrupt_.sa_handler != SIG_IGN) {
      action.sa_handler = record_interrupt;
      sigaction(SIGINT, &action, nullptr);
    }
  }
  ~InterruptsLeftToTheChild() {
    if (!arrived()) sigaction(SIGINT, &saved_interrupt_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  InterruptsLeftToTheChild(const InterruptsLeftToTheChild&) = delete;
  InterruptsLeftToTheChild& operator=(const InterruptsLeftToTheChild&) = delete;

  bool arrived() const { return interrupt_arrived != 0; }

 private:
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
};

// Waits for `child`; the raw wait status, or the error number as a negative value. The
// handler only notes an interrupt; as it is installed without SA_RESTART, the signal also
// breaks waitpid, and `on_interrupt` runs here, on this thread, before the wait goes on.
int wait_for(pid_t child, const InterruptsLeftToTheChild& interrupts,
             const std::function<void()>& on_interrupt) {
  bool told = false;
  auto tell_once = [&] {
    if (told || !interrupts.arrived()) return;
    told = true;
    if (on_interrupt) on_interrupt();
  };
  int status = 0;
  for (;;) {
    tell_once();  // one that came before this wait began
    if (waitpid(child, &status, 0) != -1) break;
    if (errno != EINTR) return -errno;
  }
  tell_once();  // one that came as the child ended
  return status;
}

}  // namespace

Result<ProgramEnd> run_program(const std::vector<std::string>& arguments,
                               const std::function<void()>& on_interrupt) {
  if (arguments.empty()) return fail(Error::from_os(ENOENT));
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const char* program = argv.front();

  SpawnAttributes attributes;
  if (int error = attributes.configure()) return fail(Error::from_os(error));
  // From before the start, so that no interrupt in between ends quarn and leaves the child.
  InterruptsLeftToTheChild interrupts;
  pid_t child = 0;
  if (int error = posix_spawnp(&child, program, nullptr, attributes.get(), argv.data(), environ)) {
    return fail(Error::from_os(error));
  }

  int status = wait_for(child, interrupts, on_interrupt);
  if (status < 0) return fail(Error::from_os(-status));
  // A program that could not be started was reported by posix_spawnp itself (glibc since
  // 2.24, macOS, musl), so every exit status here, 127 included, is the program's own.
  return program_end({.exited_with_zero = WIFEXITED(status) && WEXITSTATUS(status) == 0,
                      .ended_by_interrupt = WIFSIGNALED(status) && WTERMSIG(status) == SIGINT,
                      .interrupt_arrived = interrupts.arrived()});
}

}  // namespace quarn
