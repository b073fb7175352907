#include "disks/container_tracks.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace disks {

namespace {

// Diskettes have at most 84 cylinders and two sides; a container may hold more, which no
// diskette's file system reaches.
constexpr uint32_t most_cylinders = 100;
constexpr uint32_t most_heads = 2;
constexpr uint32_t most_sectors_per_track = 63;

struct track {
    DSK_GEOMETRY geometry;
    std::vector<DSK_FORMAT> ids;
};

// The ways a track may be recorded: LibDsk finds a track only with the data rate and
// recording mode it was written in, which a container need not state once for all tracks.
std::vector<DSK_GEOMETRY> recording_modes(const DSK_GEOMETRY& first) {
    std::vector<DSK_GEOMETRY> modes{first};
    for (dsk_rate_t rate : {RATE_SD, RATE_DD, RATE_HD, RATE_ED}) {
        for (int fm : {RECMODE_MFM, RECMODE_FM}) {
            DSK_GEOMETRY g = first;
            g.dg_datarate = rate;
            g.dg_fm = fm;
            if (g.dg_datarate != first.dg_datarate || g.dg_fm != first.dg_fm)
                modes.push_back(g);
        }
    }
    return modes;
}

// The IDs of the track at (cylinder, head), in the first of the first `tried` modes that finds
// it; the modes that found a track come first, `known` of them.
bool read_track_ids(DSK_PDRIVER driver, std::vector<DSK_GEOMETRY>& modes, size_t& known,
                    size_t tried, uint32_t cylinder, uint32_t head, track& found, dsk_err_t& last) {
    for (size_t m = 0; m < std::min(tried, modes.size()); ++m) {
        dsk_psect_t count = 0;
        DSK_FORMAT* ids = nullptr;
        last = dsk_ptrackids(driver, &modes[m], cylinder, head, &count, &ids);
        if (last == DSK_ERR_OK && ids != nullptr && count > 0) {
            found.geometry = modes[m];
            found.ids.assign(ids, ids + count);
            std::free(ids);
            if (m >= known) {
                std::swap(modes[m], modes[known]);
                ++known;
            }
            return true;
        }
        std::free(ids);
        if (last == DSK_ERR_NOTIMPL)
            return false;
    }
    return false;
}

} // namespace

bool container_tracks::survey(DSK_PDRIVER driver, std::string& reason) {
    DSK_GEOMETRY first{};
    dsk_err_t e = dsk_getgeom(driver, &first);
    if (e != DSK_ERR_OK) {
        DSK_GEOMETRY any{};
        dg_stdformat(&any, FMT_360K, nullptr, nullptr);
        first = any;
    }
    first.dg_sidedness = SIDES_ALT;
    first.dg_noskip = 0;
    std::vector<DSK_GEOMETRY> modes = recording_modes(first);

    std::map<std::pair<uint32_t, uint32_t>, track> tracks;
    std::map<size_t, uint32_t> sizes;
    // Every mode is tried on cylinder 0; past it, those that found a track there (a disk's
    // tracks are recorded alike, or as its first ones), which spares the tries on cylinders
    // that the container does not hold.
    size_t known = 0;
    for (uint32_t c = 0; c < most_cylinders; ++c) {
        for (uint32_t h = 0; h < most_heads; ++h) {
            track t;
            dsk_err_t last = DSK_ERR_OK;
            size_t tried = c == 0 ? modes.size() : known;
            if (!read_track_ids(driver, modes, known, tried, c, h, t, last)) {
                if (last == DSK_ERR_NOTIMPL) {
                    reason = "LibDsk cannot list the sector IDs of the container's tracks";
                    return false;
                }
                continue;
            }
            for (const DSK_FORMAT& id : t.ids)
                ++sizes[id.fmt_secsize];
            tracks[{c, h}] = std::move(t);
        }
    }
    if (tracks.count({0, 0}) == 0) {
        reason = "the container holds no track 0";
        return false;
    }
    sector_size_ = static_cast<uint32_t>(
        std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first);
    if (sector_size_ < 128 || sector_size_ > 4096 || (sector_size_ & (sector_size_ - 1)) != 0) {
        reason = "the container's sectors have " + std::to_string(sector_size_) +
                 " bytes, which no FAT volume has";
        return false;
    }
    uint32_t lowest = UINT32_MAX;
    uint32_t highest = 0;
    for (const auto& [where, t] : tracks) {
        cylinders_ = std::max(cylinders_, where.first + 1);
        heads_ = std::max(heads_, where.second + 1);
        for (const DSK_FORMAT& id : t.ids) {
            if (id.fmt_secsize != sector_size_)
                continue;
            lowest = std::min(lowest, static_cast<uint32_t>(id.fmt_sector));
            highest = std::max(highest, static_cast<uint32_t>(id.fmt_sector));
        }
    }
    per_track_ = highest - lowest + 1;
    if (per_track_ > most_sectors_per_track) {
        reason = "the container's tracks number their sectors from " + std::to_string(lowest) +
                 " to " + std::to_string(highest) + ", more than a diskette's track holds";
        return false;
    }
    if (uint64_t{sector_count()} * sector_size_ > most_container_bytes) {
        reason = "the container holds more than a diskette's " +
                 std::to_string(most_container_bytes >> 20) + " MB";
        return false;
    }
    sectors_.resize(sector_count());
    for (uint32_t n = 0; n < sector_count(); ++n) {
        container_sector& s = sectors_[n];
        s.cylinder = n / (heads_ * per_track_);
        s.head = n / per_track_ % heads_;
        s.id = lowest + n % per_track_;
        s.present = false;
        auto t = tracks.find({s.cylinder, s.head});
        if (t == tracks.end())
            continue;
        s.geometry = t->second.geometry;
        s.geometry.dg_cylinders = cylinders_;
        s.geometry.dg_heads = heads_;
        s.geometry.dg_sectors = per_track_;
        s.geometry.dg_secbase = lowest;
        s.geometry.dg_secsize = sector_size_;
        for (const DSK_FORMAT& id : t->second.ids) {
            if (id.fmt_sector == s.id && id.fmt_secsize == sector_size_) {
                s.cylinder_field = id.fmt_cylinder;
                s.head_field = id.fmt_head;
                s.present = true;
                break;
            }
        }
    }
    return true;
}

} // namespace disks
