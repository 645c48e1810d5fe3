; The wait-loop fixture on MMC3: the IRQ phase uses the board's scanline counter.
MMC3 = 1
.include "wait_loops.s"
