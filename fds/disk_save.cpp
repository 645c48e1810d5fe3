// Opening and flushing the disk save. A save file that fails any check is reported and left
// exactly as it is; writes go through a temporary file so a failed write keeps the old save.
#include "fds/disk_save.h"
#include "core/ring.h"
#include "fds/drive.h"
#include "fds/fds_entry.h"
#include "fds/ips.h"
#include "platform/platform.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Moves disk sides between the drive and files on the host: saved sides go in at start, changed
// sides come out later. fds_save_open fills the shared fds_save record that the other calls read,
// so it comes first. Change is found by comparing the drive's disk generation with
// saved_generation. cyc_host_frame_done makes that comparison and picks the moment to flush, while
// an eject flushes at once. A flush writes the save, then the optional Mesen patch, and marks the
// generation as saved only if neither fails.
FdsDiskSave fds_save;

namespace {

void status(const char *fmt, long v = 0) { snprintf(fds_save.status, sizeof fds_save.status, fmt, v); }

// A Mesen patch is at most about the size of the image it patches (16.7 MB for 255 sides);
// a longer file is none, and is not read whole.
constexpr u64 kMaxPatchBytes = 2 * FDS_MAX_IMAGE_BYTES;

// Reads a whole file of at most max bytes; *missing tells that it does not exist, *too_large
// that it holds more (then nothing more is read).
bool read_whole(const char *path, u64 max, std::vector<u8> *out, bool *missing, bool *too_large,
                int *err) {
    *missing = *too_large = false;
    FILE *f = fopen(path, "rb");
    if (!f) {
        *err = errno;
        *missing = errno == ENOENT;
        return false;
    }
    out->clear();
    u8 buf[65536];
    size_t n;
    // The size is tested before each read, so a file of exactly max bytes passes, and a longer one
    // is given up after at most one 64 KiB buffer beyond max.
    while (out->size() <= max && (n = fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    // The error state and errno are taken before fclose, which ends the stream and may change
    // errno.
    bool ok = !ferror(f);
    *err = errno;
    fclose(f);
    if (ok && out->size() > max) {
        *too_large = true;
        out->clear();
        return false;
    }
    return ok;
}

// Applies a Mesen IPS save: the patched image's sides, rebuilt as streams under the current
// options, replace the sides that differ. Nothing changes unless the whole patch checks out.
bool import_mesen(const char *path) {
    u64 patch_size = 0;
    bool missing = false, too_large = false;
    u8 *patch = fds_read_whole(path, &patch_size, &missing, kMaxPatchBytes, &too_large);
    if (!patch) {
        if (too_large) fprintf(stderr, "%s is not a Mesen disk save for this image\n", path);
        else fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    std::vector<u8> out;
    std::vector<std::vector<u8>> streams;
    u64 size = 0;
    // The first call passes no buffer and only learns the patched size; the second fills a buffer
    // of exactly that size.
    bool ok = nes_fds_ips_apply(patch, patch_size, fds_save.image, fds_save.image_size, nullptr, 0,
                                &size);
    if (ok) {
        out.resize((size_t)size);
        ok = nes_fds_ips_apply(patch, patch_size, fds_save.image, fds_save.image_size, out.data(),
                               out.size(), &size);
    }
    FdsImageInfo info;
    // The side count must match both the loaded image and the media, because sides are replaced by
    // index further down.
    ok = ok && nes_fds_image(out.data(), out.size(), 0, &info) &&
         info.side_count == fds_save.info.side_count && info.side_count == cyc_fds_side_count();
    const FdsDriveOptions &o = fds_save.options;
    // All streams are built before the first one is set, so a side that fails to convert stops the
    // import with the media untouched. Each side is measured with a null buffer, then written, and
    // both lengths must agree.
    for (u32 side = 0; ok && side < info.side_count; side++) {
        u64 n = nes_fds_side_stream(&info, side, o.profile != 0, o.crc == 1, nullptr, 0);
        streams.emplace_back((size_t)n);
        ok = n > 0 && n <= FDS_SAVE_MAX_STREAM &&
             nes_fds_side_stream(&info, side, o.profile != 0, o.crc == 1, streams.back().data(), n) == n;
    }
    u32 replaced = 0;
    for (u32 side = 0; ok && side < info.side_count; side++) {
        u32 len = 0;
        const u8 *cur = cyc_fds_side_stream(side, &len);
        const std::vector<u8> &st = streams[side];
        // A side equal to the current stream is neither set nor counted. With two sides of which
        // one differs from the drive, replaced ends as 1.
        if (cur && len == st.size() && memcmp(cur, st.data(), len) == 0) continue;
        ok = cyc_fds_set_side_stream(side, st.data(), (u32)st.size());
        replaced++;
    }
    free(patch);
    if (!ok) {
        fprintf(stderr, "%s is not a Mesen disk save for this image\n", path);
        return false;
    }
    printf("fds: Mesen save %s: %u side%s from it%s\n", path, replaced, replaced == 1 ? "" : "s",
           fds_save.save_path ? " (written to the disk save at the next save)" : "");
    status("MESEN SAVE LOADED");
    fds_save.loaded_kind = 1;
    fds_save.loaded_sides = replaced;
    fds_save.load_event = 1;
    fds_save.load_bytes = (u32)patch_size;
    return true;
}

// Writes the current disk as a Mesen IPS save against the loaded image.
bool export_mesen(const char *path) {
    bool cut = false;
    std::vector<u8> img = fds_rebuild_image(&fds_save.info, &cut);
    if (cut) fputs("--fds-export-ips: a side's blocks exceed 65500 bytes; cut there\n", stderr);
    std::vector<u8> patch;
    if (img.size() == fds_save.image_size)
        patch = nes_fds_ips_make(fds_save.image, img.data(), img.size());
    char err[256];
    if (patch.empty() || !pq_write_file_atomic(path, patch.data(), patch.size(), true, err, sizeof err)) {
        fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}

} // namespace

u8 *fds_read_whole(const char *path, u64 *size, bool *missing, u64 max, bool *too_large) {
    std::vector<u8> v;
    int err = 0;
    bool miss = false, large = false;
    bool ok = path && read_whole(path, max, &v, &miss, &large, &err);
    if (missing) *missing = miss;
    if (too_large) *too_large = large;
    if (!ok) return nullptr;
    // An empty file still gets a one-byte block, so null means failure and never an empty file.
    u8 *out = (u8 *)malloc(v.empty() ? 1 : v.size());
    if (!out) return nullptr;
    if (!v.empty()) memcpy(out, v.data(), v.size());
    if (size) *size = v.size();
    return out;
}

void fds_save_ring_load_event() {
    if (!fds_save.load_event) return;
    cyc_ring_push_len(RING_FDS_LOAD, fds_save.loaded_kind, fds_save.loaded_sides, fds_save.load_bytes);
    fds_save.load_event = 0;
}

// The media must be loaded already, because saved streams are put back into its sides. The paths
// and the image are kept as pointers, so they must stay valid for as long as flushes can happen.
// The import runs last, so its sides win over the save's.
bool fds_save_open(const char *save_path, const char *import_path, const char *export_path,
                   const u8 *image, u64 image_size, const FdsDriveOptions *options) {
    memset(&fds_save, 0, sizeof fds_save);
    fds_save.save_path = save_path;
    fds_save.import_path = import_path;
    fds_save.export_path = export_path;
    fds_save.image = image;
    fds_save.image_size = image_size;
    fds_save.first_unsaved = -1;
    if (options) fds_save.options = *options;
    else cyc_fds_default_options(&fds_save.options);
    if (!nes_fds_image(image, image_size, fds_save.options.qd ? (u32)FDS_IMAGE_QD : 0u, &fds_save.info))
        return false;
    fds_image_identity(&fds_save.info, &fds_save.identity);
    if (import_path || export_path) {
        if (fds_save.info.kind == FDS_IMAGE_QD) {
            fputs("--fds-export-ips / --fds-import-ips: Mesen 0.9.9 has no .qd saves\n", stderr);
            return false;
        }
        // Two sides must come to 131000 bytes, or 131016 with the 16-byte header.
        u64 whole = (u64)fds_save.info.side_count * 65500 + (fds_save.info.kind == FDS_IMAGE_HEADER ? 16 : 0);
        if (image_size != whole) {
            fprintf(stderr, "--fds-export-ips / --fds-import-ips: the image is not a whole number of sides (%zu bytes)\n",
                    (size_t)image_size);
            return false;
        }
    }
    if (save_path) {
        status("NO SAVE YET");
        std::vector<u8> file;
        bool missing, too_large;
        int err = 0;
        // No save for this image is longer than every side changed at the longest stream.
        u64 max = 44 + (u64)fds_save.info.side_count * (12 + FDS_MAX_STREAM);
        // Only a file that does not exist counts as a fresh start; one that is too long or
        // unreadable makes open fail. For two sides max is 44 + 2 * 1048588 = 2097220 bytes.
        if (!read_whole(save_path, max, &file, &missing, &too_large, &err)) {
            if (too_large) {
                fprintf(stderr, "disk save %s is corrupt or truncated; not applied, left as it is (move it away to start from the image)\n",
                        save_path);
                return false;
            }
            if (!missing) {
                fprintf(stderr, "cannot read disk save %s: %s\n", save_path, strerror(err));
                return false;
            }
            printf("fds: no disk save yet at %s; writes will be saved there\n", save_path);
        } else {
            std::vector<FdsSaveEntry> entries;
            const char *why = "";
            if (!fds_save_decode(file.data(), file.size(), fds_save.identity, fds_save.options, &entries,
                                 &why) ||
                entries.size() > cyc_fds_side_count()) {
                fprintf(stderr, "disk save %s is %s; not applied, left as it is (move it away to start from the image)\n",
                        save_path, why);
                return false;
            }
            // The entries point into file, so they must be put back before it goes out of scope.
            for (const FdsSaveEntry &e : entries) {
                if (!cyc_fds_set_side_stream(e.side, e.stream, e.length)) {
                    fprintf(stderr, "disk save %s: side %u could not be put back\n", save_path, e.side);
                    return false;
                }
            }
            u32 n = (u32)entries.size();
            printf("fds: disk save %s: %u changed side%s put back\n", save_path, n, n == 1 ? "" : "s");
            status("SAVE LOADED");
            fds_save.loaded_kind = 0;
            fds_save.loaded_sides = n;
            fds_save.load_event = 1;
            fds_save.load_bytes = (u32)file.size();
        }
    } else {
        status("SAVING OFF");
    }
    // Taken after the save is put back and before the import. Sides from the save thus count as
    // already saved, while a generation change made by the import stays pending for a later flush.
    fds_save.saved_generation = cyc_fds_disk_generation();
    if (import_path && !import_mesen(import_path)) return false;
    return true;
}

bool fds_save_flush(u32 reason) {
    FdsDiskSave &s = fds_save;
    if (cyc_fds_disk_generation() == s.saved_generation) return true;
    bool ok = true;
    if (s.save_path) {
        std::vector<u8> file = fds_save_encode(s.identity, s.options);
        // Byte 35 of the encoded file is its entry count. An empty result means the media could
        // not be encoded and is handled as a failed write.
        u32 entries = file.empty() ? 0 : file[35];
        char err[256];
        if (!file.empty() &&
            pq_write_file_atomic(s.save_path, file.data(), file.size(), true, err, sizeof err)) {
            // The event code packs reason and outcome: reason 2 gives 5 on success and 4 on
            // failure.
            cyc_ring_push_len(RING_FDS_SAVE, (u16)(reason * 2 + 1), entries, (u32)file.size());
            s.saves++;
            printf("[cyc disk] f=%ld saved %u changed side%s to %s\n", (long)s.frame, entries,
                   entries == 1 ? "" : "s", s.save_path);
            status("SAVED F%ld", (long)s.frame);
        } else {
            cyc_ring_push_len(RING_FDS_SAVE, (u16)(reason * 2), entries, (u32)file.size());
            s.failures++;
            fprintf(stderr, "cannot write disk save %s; previous file retained\n", s.save_path);
            status("SAVE FAILED F%ld", (long)s.frame);
            ok = false;
        }
    }
    if (s.export_path && !export_mesen(s.export_path)) ok = false;
    if (ok) {
        s.saved_generation = cyc_fds_disk_generation();
        s.first_unsaved = -1;
    } else {
        // saved_generation stays behind, so the change remains pending. Restarting both counts
        // spaces the retries: cyc_host_frame_done waits for 60 more motor-off frames or 3600
        // frames in all before it tries again.
        s.idle_frames = 0;
        s.first_unsaved = s.frame;
    }
    return ok;
}

void cyc_host_frame_done(i64 frame) {
    FdsDiskSave &s = fds_save;
    s.frame = frame;
    if (!cyc_is_fds()) return;
    if (cyc_fds_disk_generation() == s.saved_generation) {
        s.first_unsaved = -1;
        return;
    }
    // The first frame that sees a change starts both counts. If that is frame 100 and the motor
    // keeps running, the interval flush comes at frame 3700.
    if (s.first_unsaved < 0) {
        s.first_unsaved = frame;
        s.idle_frames = 0;
        if (s.save_path) status("UNSAVED");
    }
    if (cyc_fds_motor_on()) {
        // A running motor restarts the count, so the 60 quiet frames must be consecutive. A change
        // first seen at frame 100 with the motor already off is flushed at frame 159.
        s.idle_frames = 0;
    } else if (++s.idle_frames >= 60) {
        fds_save_flush(1);
        return;
    }
    if (frame - s.first_unsaved >= 3600) fds_save_flush(4);
}

void cyc_host_disk_ejected() { fds_save_flush(2); }
const char *cyc_host_disk_save_status() { return fds_save.status; }
bool cyc_host_saves_enabled() { return fds_save.save_path != nullptr; }
