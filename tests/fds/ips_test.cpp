#include "fds/ips.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<u8> bytes(const std::string &s) { return std::vector<u8>(s.begin(), s.end()); }

std::vector<u8> apply(const std::vector<u8> &patch, const std::vector<u8> &src, bool *ok) {
    u64 size = 0;
    *ok = nes_fds_ips_apply(patch.data(), patch.size(), src.data(), src.size(), nullptr, 0, &size);
    if (!*ok) return {};
    std::vector<u8> out(size);
    *ok = nes_fds_ips_apply(patch.data(), patch.size(), src.data(), src.size(), out.data(), out.size(),
                            &size);
    return out;
}

TEST(FdsIps, RecordsRunsAndTruncation) {
    std::vector<u8> src = bytes("abcdefgh");
    struct Case {
        const char *name;
        std::string patch;
        bool ok;
        std::string out;
    } cases[] = {
        {"plain record", std::string("PATCH\0\0\x01\0\x02XYEOF", 15), true, "aXYdefgh"},
        {"run", std::string("PATCH\0\0\x02\0\0\0\x03ZEOF", 16), true, "abZZZfgh"},
        {"grows past the end", std::string("PATCH\0\0\x0A\0\x01QEOF", 14), true,
         std::string("abcdefgh\0\0Q", 11)},
        {"truncation", std::string("PATCHEOF\0\0\x04", 11), true, "abcd"},
        {"truncation above the size does not grow", std::string("PATCHEOF\0\0\x20", 11), true,
         "abcdefgh"},
        {"record past the patch end", std::string("PATCH\0\0\x01\0\x05XYEOF", 15), false, ""},
        {"no EOF", std::string("PATCH\0\0\x01\0\x01X", 11), false, ""},
        {"not a patch", "PITCH...EOF", false, ""},
        {"too short", "PATCH", false, ""},
    };
    for (const Case &c : cases) {
        bool ok = false;
        std::vector<u8> out = apply(bytes(c.patch), src, &ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(std::string(out.begin(), out.end()), c.out) << c.name;
        }
    }
    // Too small an output buffer is refused.
    std::vector<u8> p = bytes(std::string("PATCH\0\0\x0A\0\x01QEOF", 14));
    u8 small[8];
    u64 size;
    EXPECT_FALSE(nes_fds_ips_apply(p.data(), p.size(), src.data(), src.size(), small, 8, &size));
}

// The writer's records, byte for byte: one stretch per run of differing bytes (no merging across
// equal bytes), at most 0xFFFE bytes each, a run record for more than 3 equal bytes at a
// stretch's start and for more than 13 inside it.
struct Rec {
    u32 off;
    u32 size;  // 0: run
    u32 count; // run length
    std::vector<u8> data;
};

std::vector<u8> patch_of(const std::vector<Rec> &recs) {
    std::vector<u8> p = bytes("PATCH");
    for (const Rec &r : recs) {
        p.push_back((u8)(r.off >> 16)), p.push_back((u8)(r.off >> 8)), p.push_back((u8)r.off);
        p.push_back((u8)(r.size >> 8)), p.push_back((u8)r.size);
        if (r.size == 0) p.push_back((u8)(r.count >> 8)), p.push_back((u8)r.count);
        p.insert(p.end(), r.data.begin(), r.data.end());
    }
    for (char c : std::string("EOF")) p.push_back((u8)c);
    return p;
}

TEST(FdsIps, WriterRecordsByStretch) {
    const size_t n = 0x30000;
    std::vector<u8> from(n, 0);
    struct Case {
        const char *name;
        std::vector<std::pair<u32, std::vector<u8>>> changes; // offset, new bytes
        std::vector<Rec> expect;
    };
    std::vector<u8> long_plain(0x10001);
    for (size_t i = 0; i < long_plain.size(); i++) long_plain[i] = (u8)(i % 251 + 1);
    std::vector<u8> inside = {1, 2, 3, 4, 5};
    inside.insert(inside.end(), 14, 9);
    inside.insert(inside.end(), {6, 6, 6, 6, 6, 7});
    const Case cases[] = {
        {"one equal byte between two changes: two records",
         {{10, {1}}, {12, {2}}},
         {{10, 1, 0, {1}}, {12, 1, 0, {2}}}},
        {"a run of 4 at the start is a run record",
         {{20, {7, 7, 7, 7, 9}}},
         {{20, 0, 4, {7}}, {24, 1, 0, {9}}}},
        {"a run of 3 at the start stays plain", {{30, {7, 7, 7, 9}}}, {{30, 4, 0, {7, 7, 7, 9}}}},
        {"a run of 14 inside ends the plain record; a later run of 5 stays plain",
         {{40, inside}},
         {{40, 5, 0, {1, 2, 3, 4, 5}}, {45, 0, 14, {9}}, {59, 6, 0, {6, 6, 6, 6, 6, 7}}}},
        {"a run of 13 inside stays plain",
         {{100, {1, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2}}},
         {{100, 15, 0, {1, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2}}}},
        {"a stretch longer than 0xFFFE is cut at 0xFFFE",
         {{0x100, long_plain}},
         {{0x100, 0xFFFE, 0, std::vector<u8>(long_plain.begin(), long_plain.begin() + 0xFFFE)},
          {0x100 + 0xFFFE, 3, 0, std::vector<u8>(long_plain.begin() + 0xFFFE, long_plain.end())}}},
    };
    for (const Case &c : cases) {
        std::vector<u8> to = from;
        for (const auto &ch : c.changes)
            std::copy(ch.second.begin(), ch.second.end(), to.begin() + ch.first);
        std::vector<u8> patch = nes_fds_ips_make(from.data(), to.data(), n);
        EXPECT_EQ(patch, patch_of(c.expect)) << c.name;
        bool ok = false;
        EXPECT_EQ(apply(patch, from, &ok), to) << c.name;
    }
}

// A record can never start at offset $454F46, which the reader takes for "EOF".
TEST(FdsIps, WriterNeverStartsARecordAtTheEofOffset) {
    const size_t n = 0x454F50;
    std::vector<u8> from(n, 0);
    for (size_t i = 0; i < n; i++) from[i] = (u8)(i * 13);
    struct Case {
        const char *name;
        std::vector<u8> bytes;
        std::vector<Rec> expect;
    } cases[] = {
        {"plain", {0xAA}, {{0x454F45, 2, 0, {(u8)(0x454F45 * 13), 0xAA}}}},
        {"run", std::vector<u8>(6, 0xAA),
         {{0x454F45, 2, 0, {(u8)(0x454F45 * 13), 0xAA}}, {0x454F47, 0, 5, {0xAA}}}},
    };
    for (const Case &c : cases) {
        std::vector<u8> to = from;
        std::copy(c.bytes.begin(), c.bytes.end(), to.begin() + 0x454F46);
        std::vector<u8> patch = nes_fds_ips_make(from.data(), to.data(), n);
        EXPECT_EQ(patch, patch_of(c.expect)) << c.name;
        bool ok = false;
        EXPECT_EQ(apply(patch, from, &ok), to) << c.name;
    }
}

} // namespace
