/*
 * Bytes go to a descriptor in as many partial writes as it takes, with a wait whenever it is full.
 * The time limit restarts at each accepted piece, so it bounds a stall and not the whole job.
 * SIGPIPE stays blocked in the calling thread meanwhile, so a lost reader comes back as an error
 * code, which DeviceReason can put into words.
 */
#include "platform/printer_writes.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "core/files/error_text.h"
#include "core/text/ascii.h"
#include "platform/host.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A reader that went away must fail the write, not kill the program.
class PipeSignalBlock {
 public:
  PipeSignalBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already pending is not ours to swallow, so the destructor then leaves it.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  PipeSignalBlock(const PipeSignalBlock&) = delete;
  PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;
  ~PipeSignalBlock() {
    // Drained before the old mask returns, or the signal would be delivered at that moment. The
    // zero timeout keeps this from waiting.
    if (!wasPending_) {
      struct timespec none {};
      while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool wasPending_ = false;
};

int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  // Less than a millisecond left also gives 0, which the caller takes as expired.
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

}  // namespace

bool WriteAllOrStop(int fd, std::string_view bytes, int stallMs, int& error) {
  // Its end takes the pending SIGPIPE, which sets errno: the error is kept
  // apart.
  PipeSignalBlock block;
  // False with error still 0 means the user stopped; bytes already written stay written.
  error = 0;
  std::size_t done = 0;
  Clock::time_point stalled = Clock::now() + milliseconds(stallMs);
  while (done < bytes.size()) {
    if (StopIsPending()) return false;
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      stalled = Clock::now() + milliseconds(stallMs);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int left = MsUntil(stalled);
      if (left == 0) {
        error = ETIMEDOUT;
        return false;
      }
      WaitForDeviceOrStop(fd, POLLOUT, left);
      continue;
    }
    // A write that returns 0 sets no errno, hence EIO.
    error = n == 0 ? EIO : errno;
    return false;
  }
  return true;
}

int OpenForWriting(const std::string& path, int extraFlags) {
  // O_NONBLOCK makes a full device answer EAGAIN, without which the stall limit could not work.
  // The mode counts only when extraFlags holds O_CREAT.
  return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags, 0666);
}

std::string DeviceReason(const std::string& path, const std::string& what) {
  return text::ControlEscaped(path) + ": " + what;
}

std::string DeviceReason(const std::string& path, int error) {
  return DeviceReason(path, error == ETIMEDOUT ? "neemt niets meer aan" : ErrorText(error));
}

}  // namespace platform
