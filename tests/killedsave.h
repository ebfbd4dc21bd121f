#pragma once

// For the tests of saves that a SIGKILL cuts short: a child that saves for ever, killed at a
// random moment once it is under way.
//
//   ASSERT_TRUE(KilledWhileSaving(rng, 30000, [&](int ready) {
//       (void)::write(ready, "r", 1);  // once under way
//       for (;;) Save();
//   }));

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <random>

namespace velmora {

// Forks a child that runs save(ready): it writes one byte to the descriptor ready once it is
// under way and then saves until it is killed. The child is killed with SIGKILL up to
// max_delay_us microseconds after that byte arrives; succeeds when the kill ended it.
template <class Save>
::testing::AssertionResult KilledWhileSaving(std::mt19937& rng, unsigned max_delay_us,
                                             Save&& save) {
    int ready[2];
    if (::pipe(ready) != 0) return ::testing::AssertionFailure() << "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return ::testing::AssertionFailure() << "fork failed";
    if (pid == 0) {
        ::close(ready[0]);
        save(ready[1]);
        ::_exit(5);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(rng() % max_delay_us));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!started) return ::testing::AssertionFailure() << "the saving child never got under way";
    if (!WIFSIGNALED(status))
        return ::testing::AssertionFailure()
               << "the saving child ended with " << WEXITSTATUS(status);
    return ::testing::AssertionSuccess();
}

}  // namespace velmora
