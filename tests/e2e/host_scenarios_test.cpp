// Every scenario of the tables, run with the host build: on folder drives, and again on image
// drives, made with mkfs.fat and mtools, read back with mtools and judged by fsck.fat.
#include <gtest/gtest.h>

#include "expect.h"
#include "host_runner.h"
#include "tables.h"

namespace {

class host_scenario : public testing::TestWithParam<scenario> {};

TEST_P(host_scenario, gives_exactly_the_expected_bytes) {
    scratch_folder scratch;
    expect_outcome(GetParam(), run_on_host(GetParam(), scratch.path()));
}

std::string name_of(const testing::TestParamInfo<scenario>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(salvage, host_scenario, testing::ValuesIn(salvage_scenarios()), name_of);
INSTANTIATE_TEST_SUITE_P(bootmender, host_scenario, testing::ValuesIn(bootmender_scenarios()),
                         name_of);
INSTANTIATE_TEST_SUITE_P(salvage_on_images, host_scenario,
                         testing::ValuesIn(on_drives_of_kind(salvage_scenarios(),
                                                             drive_kind::image)),
                         name_of);
INSTANTIATE_TEST_SUITE_P(bootmender_on_images, host_scenario,
                         testing::ValuesIn(on_drives_of_kind(bootmender_scenarios(),
                                                             drive_kind::image)),
                         name_of);
// bootmender's rows on DEC Rainbow diskettes, whose IO.SYS it exists for.
INSTANTIATE_TEST_SUITE_P(bootmender_on_rainbow, host_scenario,
                         testing::ValuesIn(on_drives_of_kind(bootmender_scenarios(),
                                                             drive_kind::rainbow)),
                         name_of);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(host_scenario);

} // namespace
