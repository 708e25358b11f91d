// The two register primitives: each is exactly one 16-bit volatile access
// through MEM_REG. Every register access of the library goes through them.
// Like every helper of the library they are static: each file that uses
// them has its own copy, and the library exports its C interface alone.
#pragma once

#include <stdint.h>

#include "cpuctrl.h"
#include "regs.hpp"

namespace cpuctrl {

// Registers are addressed by byte offset; MEM_REG counts 16-bit units.
static constexpr uint16_t reg_index(RegOffset off) { return static_cast<uint16_t>(off / 2U); }
static_assert(reg_index(FPLL_VAL_REG) == 0x0489 && reg_index(CTRL_940_REG) == 0x1DA4);

static inline uint16_t reg_read(RegOffset off) { return MEM_REG[reg_index(off)]; }

static inline void reg_write(RegOffset off, uint16_t value) { MEM_REG[reg_index(off)] = value; }

// One read, the field's bits replaced by `bits`, one write of the result;
// every bit outside `mask` goes back as read.
static inline void reg_modify(RegOffset off, uint16_t mask, uint16_t bits)
{
    const uint16_t value = reg_read(off);
    reg_write(off, static_cast<uint16_t>((value & ~mask) | (bits & mask)));
}

// Reads the register afresh, with no pause, until (value & mask) == want;
// true when it got there within max_reads reads.
static inline bool reg_poll(RegOffset off, uint16_t mask, uint16_t want, uint32_t max_reads)
{
    for (uint32_t reads = 0; reads < max_reads; ++reads) {
        if ((reg_read(off) & mask) == want) {
            return true;
        }
    }
    return false;
}

} // namespace cpuctrl
