// Runs one of the built programs with arguments and collects its output and exit code.
#pragma once
#include <string>
#include <vector>
#include "core/types.h"

struct ProgramResult {
    int code = -1;
    bool timed_out = false; // killed after the time limit
    std::string out, err;
};

// Runs the program; with `limit_seconds` > 0 it is killed when it runs longer. `env` entries
// "NAME=value" set a variable for the program, a bare "NAME" removes one.
ProgramResult run_program(const std::string &program, const std::vector<std::string> &args,
                          const std::string &cwd = "", int limit_seconds = 0,
                          const std::vector<std::string> &env = {});
// The same with standard error on a terminal (a pseudo-terminal; `err` is what it showed,
// line ends as the terminal writes them, "\r\n") and standard output on a pipe.
ProgramResult run_on_terminal(const std::string &program, const std::vector<std::string> &args,
                              const std::string &cwd = "", int limit_seconds = 0);
std::string binary_dir();
std::string runtime_program();  // build/pelquin-runtime
std::string game_program();     // build/pelquin
std::string demo_rom();         // build/roms/demo.nes
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
std::string temp_folder();
// True when the console core and the run loop are real (the programs say when they run on
// stand-ins).
bool machine_ready();
// A small iNES image: `prg_banks` x 16 KB of PRG whose reset and NMI vectors point at an
// endless loop at $8000 (JMP $8000), `chr_banks` x 8 KB of CHR, header bytes 6 and 7 as given.
std::string make_ines(int prg_banks, int chr_banks, u8 flags6, u8 flags7);
