// A RAM register window for the fuzz targets, filled from the fuzz input.
#pragma once

#include <array>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

#include "cpuctrl.h"
#include "regs.hpp"

namespace fuzzwin {

using Regs = std::array<uint16_t, cpuctrl::WINDOW_SIZE / 2>;

// Every register of the map takes a value from the input; the rest of the
// window a fixed pattern, so that a stray write shows.
inline Regs &fill(FuzzedDataProvider &input)
{
    alignas(4096) static Regs window;
    window.fill(0xA5C3);
    for (const cpuctrl::RegOffset off : cpuctrl::ALL_REGS) {
        window[off / 2] = input.ConsumeIntegral<uint16_t>();
    }
    MEM_REG = window.data();
    return window;
}

inline uint16_t reg(const Regs &w, cpuctrl::RegOffset off) { return w[off / 2]; }

} // namespace fuzzwin
