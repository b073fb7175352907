// Drives as host folders: laying out a scenario's files and reading them back.
#pragma once

#include <filesystem>
#include <string>

#include "scenario.h"

// A host file's bytes ("" when it cannot be read), and a host file written with `bytes`
// (an exception when that fails).
std::string read_bytes(const std::filesystem::path& p);
void write_bytes(const std::filesystem::path& p, const std::string& bytes);

// The base time that drive_file::modified counts from.
int64_t base_time();

// Makes one folder per drive letter under `scratch` ("A", "C", ...) and writes the files; of a
// run across kinds of drive, those of its folder drives.
void lay_out_drives(const scenario& s, const std::filesystem::path& scratch);
std::filesystem::path drive_folder(const std::filesystem::path& scratch, char drive);
// The host folder of the scenario's drive: its own, or one on another drive (folder_on).
std::filesystem::path drive_folder(const scenario& s, const std::filesystem::path& scratch,
                                   char drive);

// Every file and folder on the scenario's folder drives, sorted by path, with its drive prefix
// when it is not on the current drive. Modification times are not read back.
std::vector<drive_file> read_drives(const scenario& s, const std::filesystem::path& scratch);

// The DOS attribute byte of a host file as the host's MS-DOS keeps it.
uint8_t host_attributes(const std::filesystem::path& p);
void set_host_attributes(const std::filesystem::path& p, uint8_t attributes);
