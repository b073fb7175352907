// The processes that a run leaves behind it: while a catcher lives, the test process takes in
// every orphan of the runs it starts, as init would, so that a process of the program's that
// outlives the program is seen, and how it ended.
#pragma once

#include <string>
#include <vector>

class orphan_catcher {
  public:
    orphan_catcher();
    ~orphan_catcher();
    orphan_catcher(const orphan_catcher&) = delete;
    orphan_catcher& operator=(const orphan_catcher&) = delete;

    // After a run has been waited for: how each process that outlived it ended ("exited with
    // 0", "killed by signal 9"), waited for now; none when the run's program waited for all of
    // its own.
    std::vector<std::string> left_behind();
};
