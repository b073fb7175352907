#include "image_drives.h"

#include <algorithm>
#include <stdexcept>
#include <utime.h>

#include "drives.h"

namespace {

std::string letters_of_attributes(uint8_t attributes) {
    std::string letters;
    letters += attributes & 0x20 ? "+a " : "-a ";
    letters += attributes & 0x04 ? "+s " : "-s ";
    letters += attributes & 0x02 ? "+h " : "-h ";
    letters += attributes & 0x01 ? "+r" : "-r";
    return letters;
}

void must(const tool_result& r, const std::string& what) {
    if (r.status != 0)
        throw std::runtime_error(what + " failed: " + r.output);
}

} // namespace

uint8_t attributes_of_letters(const std::string& letters) {
    uint8_t attributes = 0;
    for (char c : letters)
        attributes |= c == 'A' ? 0x20 : c == 'S' ? 0x04 : c == 'H' ? 0x02 : c == 'R' ? 0x01 : 0;
    return attributes;
}

void fill_image(const scratch_image& image, const std::vector<drive_file>& files) {
    std::string host = image.folder() + "/fill.bin";
    for (const drive_file& f : files) {
        std::string name = shell_quoted("::/" + f.path);
        if (f.folder) {
            must(image.mtools("mmd", name), "mmd " + f.path);
            continue;
        }
        write_bytes(host, f.bytes);
        time_t when = static_cast<time_t>(base_time() + f.modified);
        struct utimbuf times {
            when, when
        };
        utime(host.c_str(), &times);
        must(image.mtools("mcopy -m -o", shell_quoted(host) + " " + name), "mcopy " + f.path);
    }
    for (const drive_file& f : files) {
        if (f.folder && (f.attributes & 0x07) == 0)
            continue; // mkdir leaves a folder plain
        must(image.mtools("mattrib",
                          letters_of_attributes(f.attributes) + " " + shell_quoted("::/" + f.path)),
             "mattrib " + f.path);
    }
}

std::vector<drive_file> read_image(const scratch_image& image, const std::string& prefix) {
    tool_result listing = image.mtools("mdir", "-/ -a -b ::/");
    must(listing, "mdir");
    std::vector<drive_file> files;
    size_t at = 0;
    while (at < listing.output.size()) {
        size_t end = listing.output.find('\n', at);
        std::string line = listing.output.substr(at, end - at);
        at = end == std::string::npos ? listing.output.size() : end + 1;
        if (line.compare(0, 3, "::/") != 0)
            continue;
        drive_file f;
        f.folder = line.back() == '/';
        std::string name = f.folder ? line.substr(0, line.size() - 1) : line;
        f.path = prefix + name.substr(3);
        f.attributes = static_cast<uint8_t>(attributes_of_letters(image.attributes(name)) |
                                            (f.folder ? 0x10 : 0));
        if (!f.folder)
            f.bytes = image.contents(name);
        files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(),
              [](const drive_file& a, const drive_file& b) { return a.path < b.path; });
    return files;
}

std::vector<uint64_t> changed_bytes(const std::string& before, const std::string& after) {
    std::vector<uint64_t> changed;
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i)
        if (i >= before.size() || i >= after.size() || before[i] != after[i])
            changed.push_back(i);
    return changed;
}
