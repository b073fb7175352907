// Every scenario of the tables, run with the host build: on folder drives, and again on image
// drives (diskettes, and FAT32 volumes), made with mkfs.fat and mtools, read back with mtools
// and judged by fsck.fat; and
// salvage's rows across drives of different kinds.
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

INSTANTIATE_ON_EVERY_TABLE(host_scenario);
INSTANTIATE_TEST_SUITE_P(salvage_on_fat32, host_scenario,
                         testing::ValuesIn(on_fat32_volumes(salvage_scenarios())),
                         scenario_test_name);
INSTANTIATE_TEST_SUITE_P(bootmender_on_fat32, host_scenario,
                         testing::ValuesIn(on_fat32_volumes(bootmender_scenarios())),
                         scenario_test_name);
INSTANTIATE_TEST_SUITE_P(salvage_across_drives, host_scenario,
                         testing::ValuesIn(salvage_across_drives()), scenario_test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(host_scenario);

} // namespace
