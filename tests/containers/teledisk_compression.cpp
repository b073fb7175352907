#include "teledisk_compression.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// The scheme's constants: a ring of 4096 bytes, matches of 3 to 60 bytes, and so an alphabet
// of the 256 bytes and 58 match lengths for the adaptive Huffman code.
constexpr int ring_size = 4096;
constexpr int longest_match = 60;
constexpr int shortest_match = 3;
constexpr int symbols = 256 + longest_match - shortest_match + 1;
constexpr int tree_size = 2 * symbols - 1;
constexpr int root = tree_size - 1;
constexpr unsigned most_frequent = 0x8000;

constexpr size_t header_size = 12;

// Bits written first to last, most significant first, into bytes.
class bit_writer {
  public:
    // The `count` low bits of `code`, its highest of them first.
    void put(unsigned count, uint32_t code) {
        for (unsigned n = count; n-- > 0;) {
            pending_ = static_cast<uint8_t>(pending_ << 1 | ((code >> n) & 1));
            if (++held_ == 8) {
                bytes_ += static_cast<char>(pending_);
                held_ = 0;
                pending_ = 0;
            }
        }
    }
    // The last byte filled with zeros.
    std::string finish() {
        if (held_ > 0)
            put(8 - held_, 0);
        return bytes_;
    }

  private:
    std::string bytes_;
    uint8_t pending_ = 0;
    unsigned held_ = 0;
};

// The adaptive Huffman code of the bytes and match lengths: a tree whose nodes stay ordered by
// frequency, updated after each symbol, and rebuilt with halved frequencies when the root's
// reaches its limit, the same way on both sides.
class adaptive_code {
  public:
    adaptive_code() {
        for (int i = 0; i < symbols; ++i) {
            freq_[i] = 1;
            son_[i] = i + tree_size;
            parent_[i + tree_size] = i;
        }
        for (int i = 0, j = symbols; j <= root; i += 2, ++j) {
            freq_[j] = freq_[i] + freq_[i + 1];
            son_[j] = i;
            parent_[i] = parent_[i + 1] = j;
        }
        freq_[tree_size] = 0xFFFF;
        parent_[root] = 0;
    }

    void encode(int symbol, bit_writer& out) {
        // The path from the leaf up to the root, a 1 for each node that is its parent's
        // second son; written from the root down.
        std::vector<int> path;
        for (int node = parent_[symbol + tree_size]; node != root; node = parent_[node])
            path.push_back(node & 1);
        for (auto bit = path.rbegin(); bit != path.rend(); ++bit)
            out.put(1, static_cast<uint32_t>(*bit));
        update(symbol);
    }

  private:
    void rebuild() {
        int leaves = 0;
        for (int i = 0; i < tree_size; ++i) {
            if (son_[i] >= tree_size) {
                freq_[leaves] = (freq_[i] + 1) / 2;
                son_[leaves] = son_[i];
                ++leaves;
            }
        }
        for (int i = 0, j = symbols; j < tree_size; i += 2, ++j) {
            unsigned f = freq_[i] + freq_[i + 1];
            int k = j - 1;
            while (f < freq_[k])
                --k;
            ++k;
            std::memmove(&freq_[k + 1], &freq_[k], sizeof freq_[0] * (j - k));
            freq_[k] = f;
            std::memmove(&son_[k + 1], &son_[k], sizeof son_[0] * (j - k));
            son_[k] = i;
        }
        for (int i = 0; i < tree_size; ++i) {
            int k = son_[i];
            parent_[k] = i;
            if (k < tree_size)
                parent_[k + 1] = i;
        }
    }

    void update(int symbol) {
        if (freq_[root] == most_frequent)
            rebuild();
        int c = parent_[symbol + tree_size];
        do {
            unsigned k = ++freq_[c];
            int l = c + 1;
            if (k > freq_[l]) {
                while (k > freq_[++l]) {
                }
                --l;
                freq_[c] = freq_[l];
                freq_[l] = k;
                int i = son_[c];
                parent_[i] = l;
                if (i < tree_size)
                    parent_[i + 1] = l;
                int j = son_[l];
                son_[l] = i;
                parent_[j] = c;
                if (j < tree_size)
                    parent_[j + 1] = c;
                son_[c] = j;
                c = l;
            }
            c = parent_[c];
        } while (c != 0);
    }

    unsigned freq_[tree_size + 1];
    int parent_[tree_size + symbols];
    int son_[tree_size];
};

// A match's distance back, less one, in 12 bits: the upper 6 by a fixed prefix code (one code
// of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8, assigned in order), the lower 6 as
// they are.
void encode_distance(unsigned distance, bit_writer& out) {
    static const struct {
        unsigned length;
        unsigned codes;
    } lengths[] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
    unsigned upper = distance >> 6;
    unsigned code = 0;
    unsigned first = 0;
    unsigned previous = lengths[0].length;
    for (auto l : lengths) {
        code <<= l.length - previous;
        previous = l.length;
        if (upper < first + l.codes) {
            out.put(l.length, code + (upper - first));
            break;
        }
        code += l.codes;
        first += l.codes;
    }
    out.put(6, distance & 0x3F);
}

// LZSS over `data`: each byte as itself, or a run that occurred up to the ring's size less a
// longest match before as its length and distance. Candidates come from a chain of earlier
// places with the same three bytes.
std::string compress(const std::string& data) {
    bit_writer out;
    adaptive_code code;
    constexpr size_t chain_limit = 256;
    constexpr size_t farthest = ring_size - longest_match;
    std::vector<int64_t> latest(1 << 16, -1);
    std::vector<int64_t> previous(data.size(), -1);
    auto key = [&](size_t at) {
        auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[i])); };
        return (byte(at) << 8 ^ byte(at + 1) << 4 ^ byte(at + 2)) & 0xFFFF;
    };
    auto remember = [&](size_t at) {
        if (at + shortest_match <= data.size()) {
            uint32_t k = key(at);
            previous[at] = latest[k];
            latest[k] = static_cast<int64_t>(at);
        }
    };
    size_t at = 0;
    while (at < data.size()) {
        size_t best_length = 0;
        size_t best_distance = 0;
        if (at + shortest_match <= data.size()) {
            size_t tried = 0;
            for (int64_t from = latest[key(at)]; from >= 0 && tried < chain_limit;
                 from = previous[from], ++tried) {
                size_t distance = at - static_cast<size_t>(from);
                if (distance > farthest)
                    break;
                size_t length = 0;
                while (length < longest_match && at + length < data.size() &&
                       data[from + length] == data[at + length])
                    ++length;
                if (length > best_length) {
                    best_length = length;
                    best_distance = distance;
                }
            }
        }
        if (best_length >= shortest_match) {
            code.encode(static_cast<int>(256 + best_length - shortest_match), out);
            encode_distance(static_cast<unsigned>(best_distance - 1), out);
        } else {
            best_length = 1;
            code.encode(static_cast<uint8_t>(data[at]), out);
        }
        for (size_t n = 0; n < best_length; ++n)
            remember(at + n);
        at += best_length;
    }
    return out.finish();
}

} // namespace

uint16_t teledisk_crc(const std::string& bytes) {
    uint16_t crc = 0;
    for (char c : bytes) {
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? crc << 1 ^ 0xA097 : crc << 1);
    }
    return crc;
}

std::string with_advanced_compression(const std::string& plain) {
    if (plain.size() < header_size || plain.compare(0, 2, "TD") != 0)
        throw std::runtime_error("not a TD0 file without advanced compression");
    std::string header = "td" + plain.substr(2, header_size - 4);
    uint16_t check = teledisk_crc(header);
    header += static_cast<char>(check & 0xFF);
    header += static_cast<char>(check >> 8);
    return header + compress(plain.substr(header_size));
}
