/*
 * Converts between raw disk images and containers by running external tools on files in a scratch
 * folder. Each conversion creates its own libdsk_home, writes the input there, runs dsktrans and
 * reads the result back before the folder is removed on return. Advanced compression is applied
 * afterwards, in memory, to a plain TeleDisk file.
 */
#include "container_image.h"

#include <cstdlib>
#include <stdexcept>

#include "fat_image.h"
#include "teledisk_compression.h"

namespace {

// A scratch folder that is also LibDsk's home, whose .libdskrc names the disk's shape as the
// format "testdisk": dsktrans knows no RX50 of its own.
class libdsk_home {
  public:
    explicit libdsk_home(const disk_shape& shape) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/libdsk.XXXXXX";
        // mkdtemp replaces the six X's in place, so the pattern is the folder's real name only
        // after this succeeds.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder");
        folder_ = pattern;
        write_bytes(folder_ + "/.libdskrc",
                    "[testdisk]\n"
                    "cylinders=" +
                        std::to_string(shape.cylinders) + "\n" +
                        "heads=" + std::to_string(shape.heads) + "\n" +
                        "sectors=" + std::to_string(shape.sectors_per_track) + "\n" +
                        "secbase=1\n"
                        "secsize=" +
                        std::to_string(shape.sector_size) + "\n" + "datarate=SD\n");
    }
    // Takes the whole folder with it, so results have to be read while the object is still in
    // scope.
    ~libdsk_home() { run_tool("rm -rf " + shell_quoted(folder_)); }
    std::string operator/(const std::string& name) const { return folder_ + "/" + name; }
    // dsktrans with these arguments and the shape's format; throws with its output when it
    // fails.
    void dsktrans(const std::string& arguments) const {
        // HOME is changed for this one command, which makes dsktrans find the .libdskrc written
        // above. The arguments reach the shell as they stand, so callers quote the paths in them.
        tool_result r =
            run_tool("HOME=" + shell_quoted(folder_) + " dsktrans -format testdisk " + arguments);
        if (r.status != 0)
            throw std::runtime_error("dsktrans " + arguments + " failed: " + r.output);
    }

  private:
    std::string folder_;
};

} // namespace

const char* name_of(container_kind kind) {
    switch (kind) {
    case container_kind::imd:
        return "imd";
    case container_kind::td0:
        return "td0";
    case container_kind::td0_advanced:
        return "td0_advanced";
    }
    return "?";
}

const char* extension_of(container_kind kind) {
    return kind == container_kind::imd ? ".imd" : ".td0";
}

std::string container_of(const std::string& raw, const disk_shape& shape, container_kind kind,
                         const std::string& comment) {
    // For the RX50 shape this calls for exactly 80 * 1 * 10 * 512 = 409600 bytes.
    if (raw.size() != shape.bytes())
        throw std::runtime_error("the raw image does not have the shape's size");
    libdsk_home home(shape);
    write_bytes(home / "raw.img", raw);
    // Both TeleDisk kinds begin as the same plain file; td0_advanced differs only in the repacking
    // at the end.
    std::string type = kind == container_kind::imd ? "imd" : "tele";
    std::string note = comment.empty() ? "" : " -comment " + shell_quoted(comment);
    home.dsktrans("-itype raw -otype " + type + note + " " + shell_quoted(home / "raw.img") + " " +
                  shell_quoted(home / "disk"));
    std::string container = read_bytes(home / "disk");
    return kind == container_kind::td0_advanced ? with_advanced_compression(container) : container;
}

// No input type is named, so dsktrans identifies the container itself and one call serves every
// kind.
std::string raw_of(const std::string& container, const disk_shape& shape) {
    libdsk_home home(shape);
    write_bytes(home / "disk", container);
    home.dsktrans("-otype raw " + shell_quoted(home / "disk") + " " +
                  shell_quoted(home / "raw.img"));
    return read_bytes(home / "raw.img");
}

// Gives the output whatever the exit status, so a failed run shows only in the text.
std::string dskid_report(const std::string& path) {
    return run_tool("dskid " + shell_quoted(path)).output;
}
