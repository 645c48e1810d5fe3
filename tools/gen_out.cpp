// Runs a generator job: finds the code of each translated slot, emits its chunks and bitmap,
// and writes the tables and build constants.
#include "tools/gen_out.h"
#include "core/crc.h"
#include "tools/gen_ops.h"
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

struct Slot {
    u32 bank, slot;
    std::vector<u8> entry;
    GenRegion region;
};

bool write_text(const std::string &path, const std::string &text) {
    // Unchanged output keeps its time stamp, so rebuilding does not recompile it.
    FILE *f = fopen(path.c_str(), "rb");
    if (f) {
        std::string old;
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) old.append(buf, n);
        fclose(f);
        if (old == text) return true;
    }
    std::string tmp = path + ".tmp";
    f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = fclose(f) == 0 && ok;
    return ok && rename(tmp.c_str(), path.c_str()) == 0;
}

std::string c_string(const std::string &s) {
    std::string o = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') o += '\\';
        o += ch;
    }
    return o + "\"";
}

std::string byte_table(const u8 *p, size_t n) {
    std::string o;
    for (size_t i = 0; i < n; i++) {
        if (i % 16 == 0) o += "    ";
        o += gen_fmt("0x%02X,", p[i]);
        o += (i % 16 == 15 || i + 1 == n) ? "\n" : " ";
    }
    return o;
}

// The declared hook sites. A site's signature is the CRC-32 of its first whole instructions (up
// to 16 bytes) when exactly one translated slot holds its address, so a plugin only runs over
// the code it was written for; elsewhere the bank at the address is not known here, and the
// site carries no signature (length 0: no check).
std::string hook_table(const GenJob &job, const std::vector<Slot> &slots) {
    const std::vector<u16> &sites = job.opt.hook_sites;
    if (sites.empty()) return "";
    std::string t = "\nstatic const CycHookSite kHookSites[] = {\n";
    for (size_t i = 0; i < sites.size(); i++) {
        u16 a = sites[i];
        const Slot *holder = nullptr;
        int holders = 0;
        for (const Slot &s : slots)
            if (a >= s.region.base && (u32)(a - s.region.base) < s.region.size) holder = &s, holders++;
        u32 length = 0, crc = 0;
        if (holders == 1) {
            const u8 *b = holder->region.bytes + (a - holder->region.base);
            u32 room = holder->region.size - (a - holder->region.base);
            for (;;) {
                u32 len = (u32)gen_op_length(b[length]);
                if (length + len > 16 || length + len > room) break;
                length += len;
                if (length == room) break;
            }
            crc = cyc_crc32(b, length);
        }
        std::string name = i < job.hook_names.size() ? job.hook_names[i] : "";
        t += gen_fmt("    {%s, 0x%04X, %u, 0x%08Xu},\n", name.empty() ? "nullptr" : c_string(name).c_str(),
                     a, length, crc);
    }
    t += "};\n";
    t += "extern const CycHookSite *const cyc_native_hook_sites = kHookSites;\n";
    t += gen_fmt("extern const u32 cyc_native_hook_site_count = %zu;\n", sites.size());
    return t;
}

} // namespace

int gen_run(GenJob &job) {
    mkdir(job.out_dir.c_str(), 0777); // may exist already; a real failure shows at the first write
    std::vector<Slot> slots(job.pairs.size());
    for (size_t i = 0; i < job.pairs.size(); i++) {
        Slot &s = slots[i];
        s.bank = job.pairs[i].first;
        s.slot = job.pairs[i].second;
        s.entry.assign(4096, 0);
        s.region = GenRegion{(u16)(0x8000 + s.slot * 0x1000), 4096, job.prg.data() + s.bank * 4096,
                             s.entry.data(), s.bank};
    }
    // Slots mapped at the same time (one bank per CPU slot) share control flow.
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 0; i < slots.size(); i++) {
        bool placed = false;
        for (auto &g : groups) {
            bool clash = false;
            for (size_t j : g) clash |= slots[j].slot == slots[i].slot;
            if (!clash) {
                g.push_back(i);
                placed = true;
                break;
            }
        }
        if (!placed) groups.push_back({i});
    }
    int total = 0;
    for (auto &g : groups) {
        std::vector<GenRegion> regions;
        std::vector<u16> roots;
        for (size_t j : g) {
            regions.push_back(slots[j].region);
            const u8 *b = slots[j].region.bytes;
            if (slots[j].slot == 7)
                for (int v = 0xFFA; v < 0x1000; v += 2) roots.push_back((u16)(b[v] | b[v + 1] << 8));
            for (auto &sd : job.seeds)
                if (((sd.second >> 12) & 7) == slots[j].slot && (sd.first < 0 || (u32)sd.first == slots[j].bank))
                    roots.push_back(sd.second);
            // A hook site is a routine's entry: its code is translated up to the site.
            for (u16 h : job.opt.hook_sites)
                if (((h >> 12) & 7) == slots[j].slot && h >= 0x8000) roots.push_back(h);
        }
        total += gen_discover(regions, roots);
    }

    // PRG_CODE_BYTES: every byte of a translated instruction.
    std::vector<u8> code_bytes(16384, 0);
    for (Slot &s : slots)
        for (u32 a = 0; a < 4096; a++) {
            if (!s.entry[a]) continue;
            int len = gen_op_length(s.region.bytes[a]);
            for (int k = 0; k < len; k++) {
                u32 off = s.bank * 4096 + a + k;
                if (off <= 0x1FFFF) code_bytes[off >> 3] |= (u8)(1 << (off & 7));
            }
        }

    std::string banner = gen_fmt("// Generated by pelquin_gen from %s (PRG hash %08X): do not edit.\n",
                                 job.rom_name.c_str(), job.prg_hash);
    std::vector<std::string> files(GEN_CODE_FILES);
    for (auto &f : files)
        f = banner + "#include \"runtime/native_gen.h\"\n\n#pragma GCC diagnostic ignored \"-Wunused-label\"\n#pragma GCC diagnostic ignored \"-Wimplicit-fallthrough\"\n\n";
    int chunks = 0;
    std::string decls;
    for (size_t i = 0; i < slots.size(); i++) {
        Slot &s = slots[i];
        std::string &o = files[i % GEN_CODE_FILES];
        std::string tag = gen_fmt("b%02X_s%u", s.bank, s.slot);
        o += gen_fmt("namespace %s {\n\n", tag.c_str());
        std::string fns[4];
        for (int c = 0; c < 4; c++) {
            u32 lo = s.region.base + c * 0x400, hi = lo + 0x400;
            bool any = false;
            for (u32 a = lo; a < hi; a++) any |= s.entry[a - s.region.base] != 0;
            if (!any) {
                fns[c] = "nullptr";
                continue;
            }
            std::string fn = gen_fmt("chunk_s%u_%04X", s.slot, lo);
            gen_emit_chunk(o, fn.c_str(), s.region, lo, hi, job.opt);
            fns[c] = tag + "::" + fn;
            chunks++;
        }
        u8 bits[512] = {};
        for (u32 a = 0; a < 4096; a++)
            if (s.entry[a]) bits[a >> 3] |= (u8)(1 << (a & 7));
        o += gen_fmt("} // namespace %s\n\n", tag.c_str());
        o += gen_fmt("extern const u8 cyc_bits_%s[512] = {\n", tag.c_str()) + byte_table(bits, 512) + "};\n";
        o += gen_fmt("extern const CycChunkFn cyc_chunks_%s[4] = {%s, %s, %s, %s};\n\n", tag.c_str(),
                     fns[0].c_str(), fns[1].c_str(), fns[2].c_str(), fns[3].c_str());
        decls += gen_fmt("extern const u8 cyc_bits_%s[512];\nextern const CycChunkFn cyc_chunks_%s[4];\n",
                         tag.c_str(), tag.c_str());
    }
    for (int k = 0; k < GEN_CODE_FILES; k++)
        if (!write_text(job.out_dir + gen_fmt("/native_code_%d.cpp", k), files[k])) {
            fprintf(stderr, "pelquin_gen: cannot write %s\n", job.out_dir.c_str());
            return 2;
        }

    std::string t = banner + "#include \"runtime/native_gen.h\"\n#include \"services/hooks.h\"\n\n" + decls + "\n";
    t += "extern const CycNativeView VIEWS[256] = {\n";
    for (u32 row = 0; row < 256; row++) {
        std::string cell = "{nullptr, nullptr}";
        for (Slot &s : slots)
            if (s.bank * 8 + s.slot == row)
                cell = gen_fmt("{cyc_bits_b%02X_s%u, cyc_chunks_b%02X_s%u}", s.bank, s.slot, s.bank, s.slot);
        t += gen_fmt("    %s, // bank %02X slot %u\n", cell.c_str(), row / 8, row % 8);
    }
    t += "};\n\nextern const u8 PRG_CODE_BYTES[16384] = {\n" + byte_table(code_bytes.data(), 16384) + "};\n\n";
    std::string views;
    int nviews = job.capture.empty() ? 0 : gen_ram_views(job, views);
    if (nviews < 0) return 2;
    t += views;
    t += gen_fmt("extern const char *const cyc_native_program_name = %s;\n", c_string(job.name).c_str());
    t += gen_fmt("extern const char *const cyc_native_display_name = %s;\n", c_string(job.display).c_str());
    t += gen_fmt("extern const int cyc_native_console = %d;\n", job.console);
    t += "extern const u32 cyc_native_fds_bios_crc32 = 0;\n";
    t += "extern const char *const cyc_native_fds_image_path = nullptr;\n";
    t += "extern const char *const cyc_native_fds_bios_path = nullptr;\n";
    t += "extern const char *const cyc_native_fds_hle = nullptr;\n";
    t += gen_fmt("extern const u32 cyc_native_prg_hash = 0x%08Xu;\n", job.prg_hash);
    t += gen_fmt("extern const u32 cyc_native_cart_hash = 0x%08Xu;\n", job.cart_hash);
    if (nviews == 0) {
        t += "extern const u32 cyc_native_ram_view_count = 0;\n";
        t += "extern const CycRamView *const cyc_native_ram_views = nullptr;\n";
    }
    t += hook_table(job, slots);
    if (!write_text(job.out_dir + "/native_tables.cpp", t)) {
        fprintf(stderr, "pelquin_gen: cannot write %s/native_tables.cpp\n", job.out_dir.c_str());
        return 2;
    }
    printf("pelquin_gen: %s: %d instructions in %d chunks over %zu slots, %d RAM views, %zu hook sites; PRG hash %08X, metadata hash %08X\n",
           job.rom_name.c_str(), total, chunks, slots.size(), nviews, job.opt.hook_sites.size(),
           job.prg_hash, job.cart_hash);
    return 0;
}
