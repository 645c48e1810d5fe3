// The generator's job description and the writer of its output files.
#pragma once
#include "tools/gen.h"
#include <string>
#include <utility>
#include <vector>

constexpr int GEN_CODE_FILES = 8; // native_code_0.cpp .. native_code_7.cpp (fixed for CMake)

struct GenJob {
    std::string out_dir, name = "game", display, rom_name, capture;
    int console = 0;
    std::vector<u8> prg;
    u32 prg_hash = 0, cart_hash = 0;
    GenOptions opt;
    std::vector<std::pair<u32, u32>> pairs;       // (4 KB bank, CPU slot)
    std::vector<std::pair<int, u16>> seeds;        // (bank or -1, CPU address)
    std::vector<std::string> hook_names;           // per opt.hook_sites entry; "" unnamed
};

int gen_run(GenJob &job);
// RAM views from a capture log: appends their code and table to `out`; returns the count or -1.
int gen_ram_views(const GenJob &job, std::string &out);
