// The end-to-end scenarios of each program.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "scenario.h"

std::vector<scenario> salvage_scenarios();
std::vector<scenario> bootmender_scenarios();
// salvage's rows whose lost file and temp file lie on drives of different kinds, each on every
// layout it is for: the lost file in a container (a PC or a Rainbow diskette in an IMD) beside
// the temp file on a folder, on a raw image or in a second container; and the temp file in a
// container beside the lost file on a folder.
std::vector<scenario> salvage_across_drives();

// The rows that can run on drives of that kind, each with its drives laid out so: the kind is a
// column of the tables, the rows themselves the same.
std::vector<scenario> on_drives_of_kind(const std::vector<scenario>& rows, drive_kind kind);

// The rows that can run on image drives, each drive a FAT32 volume of 64 MiB (rows for a
// diskette of their own size left out).
std::vector<scenario> on_fat32_volumes(const std::vector<scenario>& rows);
// A few of those, each of a kind of change to the disk, for the sweeps: salvage recovering a
// text and deleting its temp file, declining, and bootmender patching IO.SYS.
std::vector<scenario> fat32_sweep_rows();

// Test listings name a row by its scenario's name.
std::string scenario_test_name(const testing::TestParamInfo<scenario>& info);

// Instantiates the parameterized test `test` on every table, in a suite named after the program
// and the kind of drive: each program's rows on folder drives and on image drives, and
// bootmender's on DEC Rainbow diskettes, whose IO.SYS it exists for, raw and in ImageDisk
// containers.
#define INSTANTIATE_ON_EVERY_TABLE(test)                                                           \
    INSTANTIATE_TEST_SUITE_P(salvage, test, testing::ValuesIn(salvage_scenarios()),                \
                             scenario_test_name);                                                  \
    INSTANTIATE_TEST_SUITE_P(bootmender, test, testing::ValuesIn(bootmender_scenarios()),          \
                             scenario_test_name);                                                  \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        salvage_on_images, test,                                                                   \
        testing::ValuesIn(on_drives_of_kind(salvage_scenarios(), drive_kind::image)),              \
        scenario_test_name);                                                                       \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        bootmender_on_images, test,                                                                \
        testing::ValuesIn(on_drives_of_kind(bootmender_scenarios(), drive_kind::image)),           \
        scenario_test_name);                                                                       \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        bootmender_on_rainbow, test,                                                               \
        testing::ValuesIn(on_drives_of_kind(bootmender_scenarios(), drive_kind::rainbow)),         \
        scenario_test_name);                                                                       \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        bootmender_on_rainbow_imd, test,                                                           \
        testing::ValuesIn(on_drives_of_kind(bootmender_scenarios(), drive_kind::rainbow_imd)),     \
        scenario_test_name)
