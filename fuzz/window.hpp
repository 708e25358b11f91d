// A RAM register window for the fuzz targets, filled from the fuzz input.
//
// Filling or comparing the 64 KiB window element by element, in code built
// with coverage instrumentation, would take most of each run: the window is
// set from a pattern made once and compared whole, with memcpy and memcmp,
// which are not instrumented; the copies that a target keeps are static,
// not 64 KiB of stack to poison and unpoison on every input.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>

#include "cpuctrl.h"
#include "regs.hpp"

namespace fuzzwin {

using Regs = std::array<uint16_t, cpuctrl::WINDOW_SIZE / 2>;

// Every register of the map takes a value from the input; the rest of the
// window a fixed pattern, so that a stray write shows. (Built with
// HARNESS_STALE_WINDOW, for the harness's own test, the pattern is laid
// only once, and what one input left stays for the next.)
inline Regs &fill(FuzzedDataProvider &input)
{
    static const Regs pattern = [] {
        Regs p{};
        p.fill(0xA5C3);
        return p;
    }();
    alignas(4096) static Regs window;
#if defined(HARNESS_STALE_WINDOW)
    static bool laid = false;
    if (!laid) {
        std::memcpy(window.data(), pattern.data(), sizeof window);
        laid = true;
    }
#else
    std::memcpy(window.data(), pattern.data(), sizeof window);
#endif
    for (const cpuctrl::RegOffset off : cpuctrl::ALL_REGS) {
        window[off / 2] = input.ConsumeIntegral<uint16_t>();
    }
    MEM_REG = window.data();
    return window;
}

// A static copy of the window (slot 0 or 1), for what it was or should be.
inline Regs &copy(const Regs &w, unsigned slot)
{
    static std::array<Regs, 2> copies;
    std::memcpy(copies[slot].data(), w.data(), sizeof w);
    return copies[slot];
}

inline bool same(const Regs &a, const Regs &b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

inline uint16_t reg(const Regs &w, cpuctrl::RegOffset off) { return w[off / 2]; }

} // namespace fuzzwin
