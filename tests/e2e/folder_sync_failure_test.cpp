// A folder drive makes a written file durable when it is closed; when the host's sync fails
// there (injected by strace), salvage hears what happened, in its own words, and keeps the
// temp file, as for any failed close.
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>

#include "expect.h"
#include "host_runner.h"
#include "line_ends.h"
#include "temp_file_builder.h"

namespace {

struct sync_failure {
    const char* errno_name;
    const char* report;
};

void PrintTo(const sync_failure& f, std::ostream* os) {
    *os << f.errno_name;
}

const sync_failure sync_failures[] = {
    {"ENOSPC", "NOTES.TXT: No space left on device\r\n"},
    {"EIO", "NOTES.TXT: Input/output error\r\n"},
};

// The run under a wrapper: E2E_WRAPPER for the length of the object, as it was afterwards.
class wrapped_runs {
  public:
    explicit wrapped_runs(const std::string& wrapper) {
        if (const char* was = std::getenv("E2E_WRAPPER"))
            was_ = was;
        setenv("E2E_WRAPPER", wrapper.c_str(), 1);
    }
    ~wrapped_runs() {
        if (was_.empty())
            unsetenv("E2E_WRAPPER");
        else
            setenv("E2E_WRAPPER", was_.c_str(), 1);
    }
    wrapped_runs(const wrapped_runs&) = delete;
    wrapped_runs& operator=(const wrapped_runs&) = delete;

  private:
    std::string was_;
};

class failed_sync : public testing::TestWithParam<sync_failure> {};

TEST_P(failed_sync, at_the_close_of_the_lost_file_is_reported_and_keeps_the_temp_file) {
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed";
    const sync_failure& f = GetParam();
    scratch_folder scratch;
    std::string text = text_without_nul(3000, 's');
    std::string temp = temp_file_in_three_blocks(text);

    scenario s;
    s.name = "failed_sync";
    s.program = "salvage";
    s.arguments = {"NOTES.TXT"};
    s.environment = {{"TMP", "C:\\TMP"}};
    s.before = {folder("TMP"), file("TMP/zor70000.002", temp)};
    s.expected_error = f.report;
    // The text reached the host's cache, not surely the disk: the temp file stays.
    s.expected_files = {file("NOTES.TXT", with_crlf(text)), folder("TMP"),
                        file("TMP/zor70000.002", temp)};
    wrapped_runs under_strace(std::string("/usr/bin/strace -f -qq -o /dev/null -e trace=fdatasync "
                                          "-e inject=fdatasync:error=") +
                              f.errno_name);
    expect_outcome(s, run_on_host(s, scratch.path()));
}

INSTANTIATE_TEST_SUITE_P(host, failed_sync, testing::ValuesIn(sync_failures),
                         [](const testing::TestParamInfo<sync_failure>& info) {
                             return std::string(info.param.errno_name);
                         });

} // namespace
