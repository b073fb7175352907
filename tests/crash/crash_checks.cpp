#include "crash_checks.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "fault_checks.h"

namespace {

bool holds_text(const std::vector<drive_file>& files, const std::string& text) {
    for (const drive_file& f : files)
        if (!f.folder && f.bytes == text)
            return true;
    return false;
}

// A file that the whole run writes while the killed run kept a temp file: it may hold any first
// part of the temp file's text, or of what the whole run writes there (a text cut short by a
// fault), nothing included.
bool text_in_writing(const whole_run& whole, const outcome& killed, const drive_file& now,
                     const drive_file* done) {
    if (done == nullptr || done->folder || now.folder)
        return false;
    for (const auto& [temp, text] : whole.temp_texts)
        if ((text.starts_with(now.bytes) || done->bytes.starts_with(now.bytes)) &&
            same_file(find_file(killed.files, temp), find_file(whole.swept.before, temp)))
            return true;
    return false;
}

// bootmender clears IO.SYS's attributes first and sets them again at the end.
bool is_io_sys(const std::string& path) {
    return path == "IO.SYS";
}

void check_file(const whole_run& whole, const outcome& killed, const std::string& path,
                std::vector<std::string>& problems) {
    const drive_file* was = find_file(whole.swept.before, path);
    const drive_file* done = find_file(whole.result.files, path);
    const drive_file* now = find_file(killed.files, path);
    if (same_file(now, was)) {
        // A file that the whole run leaves alone keeps its attributes too.
        if (now != nullptr && !is_io_sys(path) && same_file(was, done) &&
            done->attributes == was->attributes && now->attributes != was->attributes)
            problems.push_back(path + " has other attributes");
        return;
    }
    if (same_file(now, done))
        return;
    if (now == nullptr) {
        problems.push_back(path + " deleted");
        return;
    }
    // Made, and not yet deleted again as the whole run does (bootmender's empty IO.SYS).
    if (was == nullptr && done == nullptr && !now->folder && now->bytes.empty())
        return;
    if (text_in_writing(whole, killed, *now, done))
        return;
    problems.push_back(path + " holds neither its bytes before, nor those after the whole run, "
                              "nor a first part of a text whose temp file is kept");
}

} // namespace

std::vector<std::string> crash_problems(const whole_run& whole, const outcome& killed) {
    std::vector<std::string> problems;
    std::vector<std::string> paths = all_paths(whole.swept.before, killed.files);
    for (const drive_file& f : whole.result.files)
        if (std::find(paths.begin(), paths.end(), f.path) == paths.end())
            paths.push_back(f.path);
    for (const std::string& p : paths)
        check_file(whole, killed, p, problems);
    // The answer n deletes a temp file and writes its text nowhere: the whole run shows that.
    for (const auto& [temp, text] : whole.temp_texts)
        if (find_file(killed.files, temp) == nullptr && holds_text(whole.result.files, text) &&
            !holds_text(killed.files, text))
            problems.push_back("temp file " + temp + " deleted, its text not whole anywhere");
    for (const std::string& line : worse_than_lost_clusters(killed.image_reports))
        problems.push_back("fsck.fat -n: " + line);
    return problems;
}

namespace {

// The number after `prefix` at the start of `text`, and where it ends; false for none.
bool number_after(const std::string& text, const std::string& prefix, long& number, size_t& end) {
    if (!text.starts_with(prefix) || prefix.size() >= text.size() ||
        !std::isdigit(static_cast<unsigned char>(text[prefix.size()])))
        return false;
    number = std::stol(text.substr(prefix.size()), &end);
    end += prefix.size();
    return true;
}

// A FAT32 volume's FSInfo count stated unknown, or off by exactly the lost clusters that
// fsck.fat reclaimed before it counted: right for the FAT as the disk holds it.
bool fsinfo_right_or_unknown(const std::string& line, long reclaimed) {
    long stated = 0, really = 0;
    size_t end = 0;
    if (line.starts_with("Free cluster summary uninitialized (should be "))
        return true;
    if (!number_after(line, "Free cluster summary wrong (", stated, end))
        return false;
    std::string rest = line.substr(end);
    return number_after(rest, " vs. really ", really, end) && rest.substr(end) == ")" &&
           really - stated == reclaimed;
}

} // namespace

std::vector<std::string> worse_than_lost_clusters(const std::string& reports) {
    std::vector<std::string> worse;
    std::istringstream lines(reports);
    long reclaimed = 0;
    bool after_fsinfo = false;
    for (std::string line; std::getline(lines, line);) {
        // Each report begins with its drive's letter and the tool's version line.
        bool version =
            line.size() > 3 && line[1] == ':' && line.substr(2).starts_with(" fsck.fat ");
        if (version)
            reclaimed = 0;
        long count = 0;
        size_t end = 0;
        bool lost = number_after(line, "Reclaimed ", count, end) &&
                    line.find(" unused cluster") != line.npos;
        if (lost)
            reclaimed += count;
        bool copies =
            line == "FATs differ but appear to be intact." || line == "  Using first FAT.";
        bool summary = line.find(" files, ") != line.npos && line.ends_with(" clusters");
        bool fsinfo = fsinfo_right_or_unknown(line, reclaimed);
        bool correcting = after_fsinfo && line == "  Auto-correcting.";
        after_fsinfo = fsinfo;
        if (!version && !lost && !copies && !summary && !fsinfo && !correcting && !line.empty() &&
            line != "Leaving filesystem unchanged.")
            worse.push_back(line);
    }
    return worse;
}
