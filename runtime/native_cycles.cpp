// Out-of-line copies of the shared CPU cycle helpers for generated code (see native_gen.h).
// Each is built from the inline cycle functions of core/cpu/cpu_cycles.h alone, so a chunk performs
// exactly the interpreter's cycles; the fused ones only save the calls between cycles.
#include "runtime/native_gen.h"
#include "runtime/native_cycles_fast.h"

#define NC __attribute__((noinline))

// The address is CPU RAM ($0000-$1FFF): the decoder's RAM case is the only one left.
#define NC_RAM(a) \
    if ((a) >= 0x2000) __builtin_unreachable()

NC bool nc_fetch_rom(u16 address, u8 compiled) {
    if (PQ_LIKELY(ncf_begin(1))) {
        ncf_rom_end(address, compiled, true, 1);
        return cpu_interrupt_due();
    }
    return cpu_fetch_rom(address, compiled);
}
NC bool nc_fetch_bus(u16 address) {
    cpu.pc = address;
    cpu_fetch();
    return cpu_interrupt_due();
}

// Fetch and the cycles after it that read only the instruction's own bytes. On a due
// interrupt only the fetch has run, as in the unfused sequence. Each first tries the short
// form of native_cycles_fast.h.
NC bool nc_fetch_last(u16 address, u8 compiled, u8 b1) {
    if (PQ_LIKELY(ncf_begin(2))) {
        if (ncf_fetch_due(address, compiled)) return true;
        cpu_poll();
        ncf_rom_end((u16)(address + 1), b1, false, 2);
        return false;
    }
    if (cpu_fetch_rom(address, compiled)) return true;
    cpu_rom_cycle_poll((u16)(address + 1), b1);
    return false;
}
NC bool nc_fetch_op1(u16 address, u8 compiled, u8 b1) {
    if (PQ_LIKELY(ncf_begin(2))) {
        if (ncf_fetch_due(address, compiled)) return true;
        ncf_rom_end((u16)(address + 1), b1, false, 2);
        return false;
    }
    if (cpu_fetch_rom(address, compiled)) return true;
    cpu_rom_cycle((u16)(address + 1), b1);
    return false;
}
NC bool nc_fetch_op2(u16 address, u8 compiled, u8 b1, u8 b2) {
    if (PQ_LIKELY(ncf_begin(3))) {
        if (ncf_fetch_due(address, compiled)) return true;
        ncf_rom_end((u16)(address + 2), b2, false, 3);
        return false;
    }
    if (cpu_fetch_rom(address, compiled)) return true;
    cpu_rom_cycle((u16)(address + 1), b1);
    cpu_rom_cycle((u16)(address + 2), b2);
    return false;
}
NC bool nc_fetch_jmp(u16 address, u8 compiled, u8 b1, u8 b2) {
    if (PQ_LIKELY(ncf_begin(3))) {
        if (ncf_fetch_due(address, compiled)) return true;
        cpu_poll();
        ncf_rom_end((u16)(address + 2), b2, false, 3);
        return false;
    }
    if (cpu_fetch_rom(address, compiled)) return true;
    cpu_rom_cycle((u16)(address + 1), b1);
    cpu_rom_cycle_poll((u16)(address + 2), b2);
    return false;
}
// A relative branch whose bytes and fix-up address lie in the image: fetch, operand read
// (polled, closing with done unless taken), then the taken cycles with the page fix-up.
NC bool nc_fetch_branch(u16 address, u8 compiled, u8 b1, u8 b2, u8 fix_byte, bool taken) {
    u16 next = (u16)(address + 2);
    u16 t = (u16)(next + (i8)b1);
    const bool cross = ((next ^ t) & 0xFF00) != 0;
    if (PQ_LIKELY(ncf_begin(!taken ? 2 : cross ? 4 : 3))) {
        if (ncf_fetch_due(address, compiled)) return true;
        cpu_poll();
        if (!taken) {
            ncf_rom_end((u16)(address + 1), b1, false, 2);
        } else if (!cross) {
            ncf_rom_end(next, b2, false, 3);
        } else {
            cpu_poll_branch_late();
            ncf_rom_end((u16)((next & 0xFF00) | (t & 0xFF)), fix_byte, false, 4);
        }
        return false;
    }
    if (cpu_fetch_rom(address, compiled)) return true;
    if (!taken) {
        cpu_rom_cycle_poll((u16)(address + 1), b1);
        return false;
    }
    cpu_rom_cycle_poll_nd((u16)(address + 1), b1);
    if (!cross) {
        cpu_rom_cycle_done(next, b2);
    } else {
        cpu_rom_cycle(next, b2);
        cpu_rom_cycle_branch_fix((u16)((next & 0xFF00) | (t & 0xFF)), fix_byte);
    }
    return false;
}

// JSR after its fetch and low operand byte: the stack cycles and the high byte.
NC void nc_jsr_tail(u16 address, u8 b2) {
    u16 ret = (u16)(address + 2);
    // Short: the stack writes as their cycles perform them (no RAM code is watched), the
    // bus as the last read leaves it.
    if (PQ_LIKELY(ncf_room(4)) && hw_code_write == no_code_write) {
        hw_write((u16)(0x100 | cpu.s), (u8)(ret >> 8));
        cpu.s--;
        hw_write((u16)(0x100 | cpu.s), (u8)ret);
        cpu.s--;
        if (cpu_fast) cpu_fast = 2;
        cpu_poll();
        ncf_rom_end(ret, b2, false, 4);
        return;
    }
    cpu_read_cycle((u16)(0x100 | cpu.s));
    cpu_write_cycle((u16)(0x100 | cpu.s), (u8)(ret >> 8));
    cpu.s--;
    cpu_write_cycle((u16)(0x100 | cpu.s), (u8)ret);
    cpu.s--;
    cpu_rom_cycle_poll(ret, b2);
}
// RTS after its fetch and dummy operand read: the pulls and the read at the pulled address;
// pc is the return address afterwards.
NC void nc_rts_tail() {
    cpu_read_cycle((u16)(0x100 | cpu.s));
    u8 lo = cpu_read_cycle((u16)(0x100 | (u8)(cpu.s + 1)));
    u8 hi = cpu_read_cycle((u16)(0x100 | (u8)(cpu.s + 2)));
    u16 a = (u16)(hi << 8 | lo);
    cpu_read_cycle_poll(a);
    cpu.s = (u8)(cpu.s + 2);
    cpu.pc = (u16)(a + 1);
}

NC u8 nc_read(u16 address) { return cpu_read_cycle(address); }
NC u8 nc_read_poll(u16 address) { return cpu_read_cycle_poll(address); }
NC u8 nc_read_poll_nd(u16 address) { return cpu_read_cycle_poll_nd(address); }
NC u8 nc_read_done(u16 address) { return cpu_read_cycle_done(address); }
NC void nc_read_branch_fix(u16 address) { cpu_read_cycle_branch_fix(address); }
NC u8 nc_rom(u16 address, u8 compiled) { return cpu_rom_cycle(address, compiled); }
NC u8 nc_rom_poll(u16 address, u8 compiled) { return cpu_rom_cycle_poll(address, compiled); }
NC u8 nc_rom_poll_nd(u16 address, u8 compiled) { return cpu_rom_cycle_poll_nd(address, compiled); }
NC u8 nc_rom_done(u16 address, u8 compiled) { return cpu_rom_cycle_done(address, compiled); }
NC void nc_rom_branch_fix(u16 address, u8 compiled) { cpu_rom_cycle_branch_fix(address, compiled); }
NC void nc_write(u16 address, u8 value) { cpu_write_cycle(address, value); }
NC void nc_write_poll(u16 address, u8 value) { cpu_write_cycle_poll(address, value); }

NC u8 nc_ram(u16 address) {
    NC_RAM(address);
    return cpu_read_cycle(address);
}
NC u8 nc_ram_poll(u16 address) {
    NC_RAM(address);
    return cpu_read_cycle_poll(address);
}
NC void nc_ram_write(u16 address, u8 value) {
    NC_RAM(address);
    cpu_write_cycle(address, value);
}
NC void nc_ram_write_poll(u16 address, u8 value) {
    NC_RAM(address);
    cpu_write_cycle_poll(address, value);
}
