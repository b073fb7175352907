/*
 * Adopts orphaned descendants through the subreaper setting and reaps them by polling, until no
 * child remains or ten seconds pass.
 */
#include "outliving_processes.h"

#include <cerrno>
#include <chrono>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

orphan_catcher::orphan_catcher() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

orphan_catcher::~orphan_catcher() {
    left_behind();
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

std::vector<std::string> orphan_catcher::left_behind() {
    std::vector<std::string> ended;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        siginfo_t info{};
        // P_ALL takes any child, so a run's own program must be waited for beforehand, or its
        // status is consumed here.
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG) != 0) {
            if (errno == EINTR)
                continue;
            return ended; // no child left
        }
        // Zero means children exist but none has ended yet.
        if (info.si_pid != 0) {
            ended.push_back(info.si_code == CLD_EXITED
                                ? "exited with " + std::to_string(info.si_status)
                                : "killed by signal " + std::to_string(info.si_status));
        } else if (std::chrono::steady_clock::now() > deadline) {
            // One entry stands for however many still run; they are not killed.
            ended.push_back("still running");
            return ended;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}
