// Register-traffic tracer: a RAM register window that records every access
// the library makes to it, with its offset, direction, width and value.
//
// The window is kept PROT_NONE while tracing. Each access faults; the
// SIGSEGV handler notes the offset and direction, decodes the width from the
// faulting instruction, opens the window and single-steps the instruction;
// the SIGTRAP handler then notes the value and closes the window again.
// x86-64 Linux only.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "regs.hpp"

namespace trace {

using cpuctrl::RegOffset;

struct Access {
    bool write;
    RegOffset offset;
    uint16_t value;
    unsigned width = 16; // in bits; 0 for an instruction the tracer cannot decode

    bool operator==(const Access &) const = default;
};

inline Access R(RegOffset off, uint16_t value) { return {false, off, value}; }
inline Access W(RegOffset off, uint16_t value) { return {true, off, value}; }

using Trace = std::vector<Access>;

std::ostream &operator<<(std::ostream &os, const Access &a);

class Window {
public:
    // A zeroed 64 KiB window, made current: MEM_REG points at it.
    Window();
    ~Window();
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    // Register contents, for setting up and inspecting while not tracing.
    void set(RegOffset off, uint16_t value);
    uint16_t get(RegOffset off) const;

    // Called before each traced read; may change registers with set(), to
    // play the chip (a status bit that clears after some reads, say).
    std::function<void(RegOffset)> before_read;

    // A descriptor whose size is noted at each access while tracing (a
    // memfd that a tool under test writes its report to), or -1.
    int output_fd = -1;

    // Runs `body` with every window access traced, and returns the trace.
    Trace record(const std::function<void()> &body);

    // For each access of the last trace, the size of output_fd when it was
    // made: how much of the report had been written by then.
    const std::vector<long> &output_at_accesses() const { return output_at_; }

private:
    uint16_t *base_;
    std::vector<long> output_at_;
};

} // namespace trace
