// The two controller ports: $4016 strobe, the 8-bit shift registers and their read clock.
// The bus adds the open-bus bits and the Zapper's lines.
#include "core/apu/apu.h"
#include "core/apu/apu_internal.h"

void hw_set_controller(int port, u8 buttons) {
    apu.buttons[port & 1] = buttons;
}

// $4016 bit 0 only sets the register; the port's strobe line follows it as a get cycle ends,
// so a one-cycle strobe counts only when written on a get cycle (AccuracyCoin Controller
// Strobing 3 and 4).
void apu_strobe_write(u8 value) {
    apu.strobe = value & 1;
}

// The register's top bit is on the port. The read line clocks the register as it rises: one
// cycle after the last of a run of reads, so contiguous reads of one port (a DMA's halt and
// alignment reads included) clock it once (Controller Clocking 4-6, DMA + $4016 Read).
// shift_delay: 2 read during this cycle, 1 the read line rose at its end, 0 idle.
u8 apu_read_controller(int port) {
    port &= 1;
    u8 bit = apu.shift[port] >> 7;
    apu.shift_delay[port] = 2;
    return bit;
}

void apu_ports_cycle(bool get) {
    for (int p = 0; p < 2; p++) {
        if (apu.shift_delay[p] == 2) {
            apu.shift_delay[p] = 1;
        } else if (apu.shift_delay[p] == 1) {
            apu.shift_delay[p] = 0;
            apu.shift[p] = (u8)(apu.shift[p] << 1 | 1);
        }
    }
    if (get) apu.strobed = apu.strobe;
    // While the strobe line is high the registers follow the buttons.
    if (apu.strobed) {
        apu.shift[0] = apu.buttons[0];
        apu.shift[1] = apu.buttons[1];
    }
}
