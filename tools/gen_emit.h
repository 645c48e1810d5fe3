// What the chunk emitter (gen_emit.cpp) shares with the fast-block emitter (gen_block.cpp):
// the region's bytes, the hook sites, leaving for a target, and each operation's C++ text.
#pragma once
#include "tools/gen.h"
#include <string>
#include <vector>

bool in_region(const GenRegion &r, u32 addr);
u8 byte_at(const GenRegion &r, u32 addr);
bool is_hook(const GenOptions &opt, u32 addr);
// A goto when t is an entry of the chunk [lo, hi) and no hook site, else pc = t and return.
std::string gen_to_target(const GenRegion &r, const GenOptions &opt, u32 lo, u32 hi, u32 t);

std::string gen_nz(const char *reg);
std::string gen_read_op(const char *name);    // on value v
std::string gen_rmw_op(const char *name);     // v in, r out
std::string gen_implied_op(const char *name);
std::string gen_store_value(const char *name);
const char *gen_branch_cond(u8 op);

// Fast blocks of one chunk (gen_block.cpp). gen_block_plan marks, per address of [lo, hi),
// where a block starts (its longest cycle count, 0 for none) and whether it can clear I;
// gen_block_gate emits a start's gate, gen_block_emit every block's fast code (after the
// chunk's switch).
struct GenBlockPlan {
    u32 lo = 0, hi = 0;
    std::vector<u16> cycles;   // per address: the block's longest cycle count, 0 when none
    std::vector<u8> clears_i;  // per address: the block holds CLI or PLP
    std::vector<u8> length;    // per address: instructions in the block
};
void gen_block_plan(GenBlockPlan &p, const GenRegion &r, const GenOptions &opt, u32 lo, u32 hi);
void gen_block_gate(std::string &out, const GenBlockPlan &p, u32 a);
void gen_block_emit(std::string &out, const GenBlockPlan &p, const GenRegion &r, const GenOptions &opt);
