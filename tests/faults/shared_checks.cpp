/*
 * Compares drive listings by path, looks up calls by number, and runs each large enough file of a
 * scenario through the host to collect its output text.
 */
#include <algorithm>

#include "fault_checks.h"
#include "host_runner.h"

const drive_file* find_file(const std::vector<drive_file>& files, const std::string& path) {
    for (const drive_file& f : files)
        if (f.path == path)
            return &f;
    return nullptr;
}

bool same_file(const drive_file* a, const drive_file* b) {
    // Two absent files count as equal, an absent and a present one do not.
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->folder == b->folder && a->bytes == b->bytes;
}

std::vector<std::string> all_paths(const std::vector<drive_file>& a,
                                   const std::vector<drive_file>& b) {
    std::vector<std::string> paths;
    for (const auto* files : {&a, &b})
        for (const drive_file& f : *files)
            if (std::find(paths.begin(), paths.end(), f.path) == paths.end())
                paths.push_back(f.path);
    return paths;
}

bool same_files(const std::vector<drive_file>& a, const std::vector<drive_file>& b) {
    if (a.size() != b.size())
        return false;
    // Equal sizes make this one-way search enough, as long as no path occurs twice in a listing.
    for (const drive_file& f : a)
        if (!same_file(&f, find_file(b, f.path)))
            return false;
    return true;
}

size_t index_of(const std::vector<dos_call>& calls, int number) {
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].number == number)
            return i;
    // The size of the list stands for "not found", so check for it before indexing.
    return calls.size();
}

std::map<std::string, std::string> temp_texts(const scenario& s) {
    std::map<std::string, std::string> texts;
    for (const drive_file& f : s.before) {
        if (f.folder || f.bytes.size() < 1024)
            continue;
        scenario filter;
        filter.name = "filter";
        filter.program = "salvage";
        filter.input = f.bytes;
        scratch_folder scratch;
        outcome got = run_on_host(filter, scratch.path());
        // A file whose run ends in an error gets no entry.
        if (got.error.empty())
            texts[f.path] = got.output;
    }
    return texts;
}
