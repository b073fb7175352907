/*
 * Builds a diskette image by shell commands: a FAT volume is formatted in a scratch folder, files
 * are copied in and given their attributes one at a time, the loader bytes replace the first 20
 * sectors, and the sectors are reordered if physical order is asked for. The loader has to come
 * after the mtools steps, because it overwrites the parameter block they read. Both reordering
 * functions use one sector mapping, so each undoes the other.
 */
#include "rainbow_image.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <utime.h>

namespace {

constexpr uint32_t sectors_per_track = 10;
// The 20 reserved sectors (-R) are the loader tracks, so overwriting them touches neither the FATs
// nor the root directory; the number has to agree with rx50_loader_sectors.
constexpr const char* rainbow_layout = "-S 512 -s 1 -R 20 -f 2 -r 96 -F 12";

std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `command` with the system tools on the path and mtools' geometry check off; throws with
// its output when it fails.
void run(const std::string& command) {
    // The two assignments hold for one simple command only; the later parts of a list or pipeline
    // in `command` would run without them.
    std::string line = "PATH=/usr/sbin:/sbin:$PATH MTOOLS_SKIP_CHECK=1 " + command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    // A tool ended by a signal has no exit status to read, hence the test of WIFEXITED first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command + " failed: " + output);
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// A scratch folder for the tools' files, removed with it.
class scratch_folder {
  public:
    scratch_folder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/rainbow.XXXXXX";
        // mkdtemp writes the chosen name over the X's in this string, so path_ can be taken only
        // afterwards.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder");
        path_ = pattern;
    }
    ~scratch_folder() { std::system(("rm -rf " + quoted(path_)).c_str()); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string media_option(uint8_t media) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", media);
    return std::string(" -M ") + text;
}

void make_pc_volume(const std::string& path, uint8_t media) {
    run("mkfs.fat -C " + std::string(rainbow_layout) + media_option(media) + " " + quoted(path) +
        " 400 >/dev/null");
}

// "TMP\\A.TXT" as mtools names it: "::/TMP/A.TXT".
std::string mtools_name(const std::string& dos_name) {
    std::string name = "::/";
    for (char c : dos_name)
        name += c == '\\' ? '/' : c;
    // A folder's closing backslash is dropped, so "TMP\\" gives "::/TMP"; the size test keeps the
    // root "::/" whole.
    if (name.size() > 3 && name.back() == '/')
        name.pop_back();
    return name;
}

// Each of the four bits is spelled out as set or clear, so the result does not depend on what the
// entry had before: 0x21 gives " +r -h -s +a".
std::string mattrib_flags(uint8_t attributes) {
    std::string flags;
    const struct {
        uint8_t bit;
        char letter;
    } letters[] = {{0x01, 'r'}, {0x02, 'h'}, {0x04, 's'}, {0x20, 'a'}};
    for (auto l : letters)
        flags += std::string(" ") + ((attributes & l.bit) != 0 ? '+' : '-') + l.letter;
    return flags;
}

} // namespace

const char* name_of(rx50_order order) {
    return order == rx50_order::physical ? "physical" : "logical";
}

uint64_t rx50_physical_offset(uint32_t sector) {
    static const uint32_t id_of[sectors_per_track] = {1, 3, 5, 7, 9, 2, 4, 6, 8, 10};
    uint32_t track = sector / sectors_per_track;
    uint32_t n = sector % sectors_per_track;
    // IDs count from 1, slots from 0. Logical sector 21 is n = 1 of track 2, has ID 3 and so slot
    // 2, at (2 * 10 + 2) * 512 = 11264.
    uint32_t at = track < 2 ? n : id_of[n] - 1;
    return (uint64_t{track} * sectors_per_track + at) * rx50_sector_size;
}

uint64_t rx50_offset(rx50_order order, uint32_t sector) {
    return order == rx50_order::physical ? rx50_physical_offset(sector)
                                         : uint64_t{sector} * rx50_sector_size;
}

std::string in_physical_order(const std::string& logical) {
    if (logical.size() != rx50_bytes)
        throw std::runtime_error("not a 400 KB image");
    std::string physical(rx50_bytes, '\0');
    // The mapping only permutes sectors within their track, so the 800 sectors fill 800 different
    // slots and none of the zero filling remains.
    for (uint32_t s = 0; s < rx50_bytes / rx50_sector_size; ++s)
        physical.replace(rx50_physical_offset(s), rx50_sector_size,
                         logical.substr(uint64_t{s} * rx50_sector_size, rx50_sector_size));
    return physical;
}

std::string in_logical_order(const std::string& physical) {
    if (physical.size() != rx50_bytes)
        throw std::runtime_error("not a 400 KB image");
    std::string logical(rx50_bytes, '\0');
    for (uint32_t s = 0; s < rx50_bytes / rx50_sector_size; ++s)
        logical.replace(uint64_t{s} * rx50_sector_size, rx50_sector_size,
                        physical.substr(rx50_physical_offset(s), rx50_sector_size));
    return logical;
}

std::string rainbow_loader_tracks() {
    std::string loader(uint64_t{rx50_loader_sectors} * rx50_sector_size, '\0');
    // 512 * 37 is a multiple of 256, so without the sector number added each sector would hold the
    // same bytes; with it, sector 2 starts with 2 and sector 3 with 3.
    for (size_t i = 0; i < loader.size(); ++i)
        loader[i] = static_cast<char>((i * 37 + i / rx50_sector_size) & 0xFF);
    // A short jump over a text, where a PC boot sector has its parameter block; the words there
    // state no sector size.
    std::string start = "\xEB\x2E\x90RAINBOW TEST LOADER, NOT A PARAMETER BLOCK\r\n";
    // Jump and text take 47 bytes, and the jump lands at 2 + 0x2E = 48, just behind them.
    loader.replace(0, start.size(), start);
    return loader;
}

void make_rainbow_image(const std::string& path, const std::vector<rainbow_file>& files,
                        rx50_order order, uint8_t media) {
    scratch_folder scratch;
    std::string volume = scratch / "volume.img";
    make_pc_volume(volume, media);
    std::string image = "-i " + quoted(volume) + " ";
    std::set<std::string> folders;
    // Makes the parents from the outside in: for "A\\B\\C.TXT" first A, then A\\B. The set keeps
    // mmd from running again for a folder that exists. A name that ends in a backslash is made
    // here too, as its own last prefix.
    auto make_folders = [&](const std::string& dos_name) {
        for (size_t at = dos_name.find('\\'); at != std::string::npos;
             at = dos_name.find('\\', at + 1)) {
            std::string folder = dos_name.substr(0, at);
            if (folders.insert(folder).second)
                run("mmd " + image + quoted(mtools_name(folder)));
        }
    };
    for (const rainbow_file& f : files) {
        std::string name = mtools_name(f.dos_name);
        make_folders(f.dos_name);
        if (f.dos_name.back() != '\\') {
            std::string host = scratch / "file.bin";
            write_file(host, f.bytes);
            if (f.modified != 0) {
                utimbuf times{f.modified, f.modified};
                utime(host.c_str(), &times);
            }
            run("mcopy -m " + image + quoted(host) + " " + quoted(name));
        }
        // A file goes through mattrib even with attributes 0, which clears an archive bit set by
        // the copying; a folder does so only when bits are asked for.
        if (f.dos_name.back() != '\\' || f.attributes != 0)
            run("mattrib" + mattrib_flags(f.attributes) + " " + image + quoted(name));
    }
    std::string bytes = file_bytes(volume);
    if (bytes.size() != rx50_bytes)
        throw std::runtime_error("mkfs.fat made no 400 KB image");
    bytes.replace(0, rainbow_loader_tracks().size(), rainbow_loader_tracks());
    write_file(path, order == rx50_order::physical ? in_physical_order(bytes) : bytes);
}

std::string with_parameter_block(std::string image, uint8_t media) {
    scratch_folder scratch;
    std::string reference = scratch / "reference.img";
    make_pc_volume(reference, media);
    // Only sector 0 comes from the fresh volume; the other 19 loader sectors and the files stay
    // those of `image`.
    image.replace(0, rx50_sector_size, file_bytes(reference).substr(0, rx50_sector_size));
    return image;
}

std::string readable_copy(const std::string& image, rx50_order order, uint8_t media) {
    return with_parameter_block(order == rx50_order::physical ? in_logical_order(image) : image,
                                media);
}
