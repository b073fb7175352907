// Work done in a child process of its own, for code that is not ours and reads hostile input:
// a crash, a corrupted heap or a hang there ends the child, never the run.
#pragma once

#include <functional>
#include <string>

namespace fat {

// Runs `work` in a child process and gives the `answer` it made. False with a one-line
// `reason` when the child crashed, was killed, or gave no answer within `seconds`.
bool run_isolated(const std::function<void(std::string& answer)>& work, unsigned seconds,
                  std::string& answer, std::string& reason);

} // namespace fat
