// The generator: its opcode table against the CPU's, what it takes for code, and the exits it
// puts into chunks (bank-switching stores, hook sites, RAM-view stores).
#include "core/cpu/cpu.h"
#include "tools/gen.h"
#include "tools/gen_ops.h"
#include "tools/gen_out.h"
#include "core/crc.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(GenOps, LengthsAgreeWithTheCpuAndThePolicyCoversItsOpcodes) {
    int policy = 0;
    for (int op = 0; op < 256; op++) {
        EXPECT_EQ(gen_op_length((u8)op), cpu6502_op_length[op]) << std::hex << op;
        policy += gen_op_uses_read_policy((u8)op);
    }
    EXPECT_EQ(policy, 86);
}

struct Slot {
    std::vector<u8> bytes = std::vector<u8>(4096, 0xFF);
    std::vector<u8> entry = std::vector<u8>(4096, 0);
    GenRegion region() { return GenRegion{0xF000, 4096, bytes.data(), entry.data(), 0x1F}; }
    void put(u16 at, std::initializer_list<u8> b) {
        for (u8 v : b) bytes[at++ - 0xF000] = v;
    }
    bool is(u16 a) const { return entry[a - 0xF000] != 0; }
};

TEST(GenDiscover, FollowsFlowButNotIntoDataOrOutOfTheSlot) {
    Slot s;
    s.put(0xF000, {0x20, 0x10, 0xF0});  // JSR $F010
    s.put(0xF003, {0x4C, 0x07, 0xF0});  // JMP $F007
    s.put(0xF006, {0x12});              // data: jumped over
    s.put(0xF007, {0x4C, 0x20, 0xF0});  // JMP $F020
    s.put(0xF00A, {0xA9, 0x00});        // data after the JMP
    s.put(0xF010, {0x60});              // RTS
    s.put(0xF020, {0x6C, 0x00, 0x03});  // JMP ($0300): flow ends
    s.put(0xF100, {0x4C, 0xFE, 0xFF});  // JMP $FFFE
    s.put(0xFFFE, {0xAD, 0x00});        // LDA abs would leave the slot
    std::vector<GenRegion> regions{s.region()};
    int n = gen_discover(regions, {0xF000, 0xF100});
    EXPECT_TRUE(s.is(0xF000) && s.is(0xF003) && s.is(0xF007) && s.is(0xF010) && s.is(0xF020) && s.is(0xF100));
    EXPECT_FALSE(s.is(0xF006));
    EXPECT_FALSE(s.is(0xF00A));
    EXPECT_FALSE(s.is(0xFFFE));
    EXPECT_EQ(n, 6);
}

std::string emit(Slot &s, const GenOptions &opt, std::vector<u16> roots) {
    std::vector<GenRegion> regions{s.region()};
    gen_discover(regions, roots);
    std::string out;
    gen_emit_chunk(out, "chunk", regions[0], 0xF000, 0xF400, opt);
    return out;
}

std::string after(const std::string &code, const std::string &label) {
    size_t at = code.find(label);
    return at == std::string::npos ? "" : code.substr(at, 700);
}

TEST(GenEmit, StoresThatMayReachTheRegisterWindowLeaveTheChunk) {
    Slot s;
    s.put(0xF000, {0x8D, 0xFA, 0x7E}); // STA $7EFA
    s.put(0xF003, {0x9D, 0x00, 0x7E}); // STA $7E00,X: reaches $7EFF
    s.put(0xF006, {0x91, 0x10});       // STA ($10),Y: anywhere
    s.put(0xF008, {0xEE, 0xF0, 0x7E}); // INC $7EF0: read-modify-write
    s.put(0xF00B, {0x8D, 0x00, 0x02}); // STA $0200: cannot
    s.put(0xF00E, {0x9D, 0x00, 0x7D}); // STA $7D00,X: cannot
    s.put(0xF011, {0x60});
    GenOptions opt;
    opt.window_lo = 0x7EF0, opt.window_hi = 0x7EFF;
    std::string c = emit(s, opt, {0xF000});
    EXPECT_NE(after(c, "case 0xF000:").find("cpu.pc = 0xF003; return;"), std::string::npos);
    EXPECT_NE(after(c, "case 0xF003:").find("if (t >= 0x7EF0 && t <= 0x7EFF) { cpu.pc = 0xF006; return; }"), std::string::npos);
    EXPECT_NE(after(c, "case 0xF006:").find("if (t >= 0x7EF0 && t <= 0x7EFF) { cpu.pc = 0xF008; return; }"), std::string::npos);
    EXPECT_NE(after(c, "case 0xF008:").find("cpu.pc = 0xF00B; return;"), std::string::npos);
    std::string plain = after(c, "case 0xF00B:");
    EXPECT_EQ(plain.substr(0, plain.find("case 0xF00E")).find("cpu.pc = 0xF00E; return"), std::string::npos);
    std::string far = after(c, "case 0xF00E:");
    EXPECT_EQ(far.substr(0, far.find("case 0xF011")).find("0x7EF0"), std::string::npos);
}

TEST(GenEmit, HookSitesEndTheChunkBeforeThem) {
    Slot s;
    s.put(0xF000, {0xEA, 0xEA, 0x4C, 0x01, 0xF0}); // NOP; NOP (hook site); JMP $F001
    GenOptions opt;
    opt.hook_sites = {0xF001};
    std::string c = emit(s, opt, {0xF000});
    size_t stub = c.find("cpu.pc = 0xF001; return; // hook site");
    ASSERT_NE(stub, std::string::npos);
    EXPECT_LT(stub, c.find("case 0xF001:"));
    EXPECT_EQ(c.find("goto L_F001"), std::string::npos); // the jump back returns instead
}

TEST(GenEmit, EveryInstructionStoresItsPcAndStopsAtTheFrameEnd) {
    Slot s;
    s.put(0xF000, {0xA9, 0x01, 0xE8, 0x60});
    std::string c = emit(s, GenOptions{}, {0xF000});
    for (const char *a : {"0xF000", "0xF002", "0xF003"}) {
        std::string body = after(c, std::string("case ") + a + ":");
        EXPECT_NE(body.find(std::string("cpu.pc = ") + a + ";\n    if (hw_frame_done) return;"), std::string::npos) << a;
    }
    EXPECT_NE(c.find("nc_fetch_last(0xF000, 0xA9, 0x01)"), std::string::npos);
    EXPECT_NE(c.find("default:\n    return;"), std::string::npos);
}

// The fetch is fused with the cycles that read only the instruction's own bytes, and data
// cycles use the RAM helpers only when every address they can reach is CPU RAM.
TEST(GenEmit, CyclesAreSpecialisedByModeAndAddress) {
    Slot s;
    struct Case {
        u16 at;
        std::initializer_list<u8> bytes;
        std::vector<const char *> present, absent;
    } cases[] = {
        {0xF000, {0xA5, 0x10}, {"nc_fetch_op1(0xF000, 0xA5, 0x10)", "nc_ram_poll(0x0010)"}, {"nc_read"}},
        {0xF002, {0xB5, 0xFF}, {"nc_ram(0x00FF)", "nc_ram_poll(t)"}, {"nc_read"}},
        {0xF004, {0xAD, 0xFF, 0x1F}, {"nc_fetch_op2(0xF004, 0xAD, 0xFF, 0x1F)", "nc_ram_poll(0x1FFF)"}, {}},
        {0xF007, {0xAD, 0x02, 0x20}, {"nc_read_poll(0x2002)"}, {"nc_ram"}},
        {0xF00A, {0xBD, 0x00, 0x1F}, {"nc_ram_poll(t)"}, {"nc_read"}},
        {0xF00D, {0xBD, 0x01, 0x1F}, {"nc_read_poll(t)"}, {"nc_ram"}},      // reaches $2000
        {0xF010, {0x91, 0x20}, {"nc_ram(0x0020)", "nc_ram(0x0021)", "nc_write_poll(t, cpu.a)"}, {}},
        {0xF012, {0xEE, 0x00, 0x03}, {"nc_ram(0x0300)", "nc_ram_write(0x0300, v)", "nc_ram_write_poll(0x0300, r)"}, {}},
        {0xF015, {0x48}, {"nc_fetch_op1(0xF015, 0x48, 0x20)", "nc_ram_write_poll((u16)(0x100 | cpu.s), cpu.a)"}, {}},
        {0xF016, {0x20, 0x00, 0xF1}, {"nc_jsr_tail(0xF016, 0xF1)"}, {}},
        {0xF019, {0xD0, 0xE5}, {"nc_fetch_branch(0xF019, 0xD0, 0xE5, 0x4C, 0x00, taken)", "if (taken) goto L_F000;"}, {}},
        {0xF01B, {0x4C, 0x00, 0xF0}, {"nc_fetch_jmp(0xF01B, 0x4C, 0x00, 0xF0)", "goto L_F000;"}, {}},
    };
    for (const Case &k : cases) s.put(k.at, k.bytes);
    s.put(0xF100, {0x60});
    std::string c = emit(s, GenOptions{}, {0xF000});
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        std::string body = after(c, gen_fmt("case 0x%04X:", cases[i].at));
        if (i + 1 < sizeof cases / sizeof cases[0]) body = body.substr(0, body.find(gen_fmt("case 0x%04X:", cases[i + 1].at)));
        for (const char *p : cases[i].present) EXPECT_NE(body.find(p), std::string::npos) << p << "\n" << body;
        for (const char *p : cases[i].absent) EXPECT_EQ(body.find(p), std::string::npos) << p << "\n" << body;
    }
}

// An instruction whose operand bytes leave the translated region reads them through the bus.
TEST(GenEmit, OperandsOutsideTheRegionAreNotFused) {
    std::vector<u8> ram(16, 0xEA), entry(16, 0);
    ram[14] = 0xA9; // LDA # at $040E of a 16-byte RAM region: operand at $040F inside
    ram[15] = 0x05;
    entry[14] = 1;
    GenRegion r{0x0400, 16, ram.data(), entry.data(), 0};
    std::string c;
    GenOptions view;
    view.view = true;
    gen_emit_chunk(c, "view", r, 0x0400, 0x0800, view);
    EXPECT_NE(c.find("nc_fetch_bus(0x040E)"), std::string::npos);
    EXPECT_NE(c.find("nc_read_poll(0x040F)"), std::string::npos);
    EXPECT_EQ(c.find("nc_fetch_last"), std::string::npos);
    ram[14] = 0x20; // JSR $xxxx at $040E: its high byte at $0410 is outside (ROM scheme)
    std::string d;
    gen_emit_chunk(d, "rom", r, 0x0400, 0x0800, GenOptions{});
    EXPECT_NE(d.find("nc_fetch_op1(0x040E, 0x20, 0x05)"), std::string::npos);
    EXPECT_NE(d.find("nc_read_poll(0x0410)"), std::string::npos);
    EXPECT_EQ(d.find("nc_jsr_tail"), std::string::npos);
}

TEST(GenEmit, RamViewsFetchThroughTheBusAndLeaveAfterACodeStore) {
    std::vector<u8> ram(1026, 0), entry(1026, 0);
    ram[0x300] = 0x8D, ram[0x301] = 0x04, ram[0x302] = 0x07; // STA $0704 at $0700
    ram[0x303] = 0x60;
    entry[0x300] = entry[0x303] = 1;
    GenRegion r{0x0400, 1026, ram.data(), entry.data(), 0};
    GenOptions opt;
    opt.view = true;
    std::string c;
    gen_emit_chunk(c, "view", r, 0x0400, 0x0800, opt);
    EXPECT_NE(c.find("nc_fetch_bus(0x0700)"), std::string::npos);
    EXPECT_EQ(c.find("nc_rom("), std::string::npos);
    EXPECT_NE(c.find("if (cyc_ramview_code_dirty) { cpu.pc = 0x0703; return; }"), std::string::npos);
}

// Declared hook sites reach the build's site table: a site in the one translated slot at its
// address signs its first whole instructions (up to 16 bytes), one elsewhere carries none; and
// the site is translated as a routine entry even when no flow reaches it.
TEST(GenOut, HookSitesBecomeTheBuildsSiteTable) {
    GenJob job;
    char dir[] = "/tmp/pq_gen_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    job.out_dir = dir;
    job.prg.assign(2 * 4096, 0xEA);
    u8 *slot7 = job.prg.data() + 4096; // bank 1 at $F000
    const u8 site[] = {0xA9, 0x01, 0x8D, 0x00, 0x02, 0xAD, 0x00, 0x02, 0x8D, 0x01, 0x02,
                       0x8D, 0x02, 0x02, 0x8D, 0x03, 0x02, 0x60};
    std::copy(site, site + sizeof site, slot7 + 0x100); // $F100: 17 bytes of stores, then RTS
    for (int v = 0xFFA; v < 0x1000; v += 2) slot7[v] = 0x00, slot7[v + 1] = 0xF0;
    slot7[0] = 0x4C, slot7[1] = 0x00, slot7[2] = 0xF0; // JMP $F000: $F100 is not reached
    job.pairs = {{1, 7}};
    job.opt.hook_sites = {0xF100, 0x8000};
    job.hook_names = {"draw", ""};
    testing::internal::CaptureStdout();
    ASSERT_EQ(gen_run(job), 0);
    testing::internal::GetCapturedStdout();
    FILE *f = fopen((std::string(dir) + "/native_tables.cpp").c_str(), "rb");
    ASSERT_TRUE(f);
    std::string t;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) t.append(buf, n);
    fclose(f);
    // LDA #, STA, LDA, STA, STA: 14 bytes; the next STA would make 17.
    char row[96];
    snprintf(row, sizeof row, "    {\"draw\", 0xF100, 14, 0x%08Xu},\n", cyc_crc32(site, 14));
    EXPECT_NE(t.find(row), std::string::npos) << t.substr(t.find("kHookSites"), 200);
    EXPECT_NE(t.find("    {nullptr, 0x8000, 0, 0x00000000u},\n"), std::string::npos);
    EXPECT_NE(t.find("extern const u32 cyc_native_hook_site_count = 2;\n"), std::string::npos);
    // The site's code is native: its bit in the entry bitmap of bank 1, slot 7 is set.
    size_t bits = t.find("cyc_bits_b01_s7");
    ASSERT_NE(bits, std::string::npos);
    std::string code;
    for (int k = 0; k < GEN_CODE_FILES; k++) {
        FILE *c = fopen((std::string(dir) + "/native_code_" + std::to_string(k) + ".cpp").c_str(), "rb");
        ASSERT_TRUE(c);
        while ((n = fread(buf, 1, sizeof buf, c)) > 0) code.append(buf, n);
        fclose(c);
    }
    EXPECT_NE(code.find("case 0xF100:"), std::string::npos);
    EXPECT_NE(system((std::string("rm -rf ") + dir).c_str()), -1);
}

} // namespace
