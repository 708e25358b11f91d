// A simulated chip: a sparse file standing in for /dev/mem, whose bytes at
// offset 0xC0000000 play the register window. An emulator that remaps
// /dev/mem to such a file lets the unmodified tools run against it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "power_on.hpp"
#include "regs.hpp"

namespace sim {

using cpuctrl::RegOffset;

// The file ends with the window.
inline constexpr uint64_t IMAGE_SIZE = uint64_t{cpuctrl::WINDOW_PHYS_BASE} + cpuctrl::WINDOW_SIZE;

// The whole window, in 16-bit units (index = byte offset / 2).
using Window = std::array<uint16_t, cpuctrl::WINDOW_SIZE / 2>;

class Image {
public:
    // Opens an existing image, or creates one (seeded with power-on values)
    // when `create` is set and the path does not exist. Refuses anything
    // but a regular file of the image's size.
    static Image open(const std::string &path, bool create);

    Image(Image &&other) noexcept;
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;
    Image &operator=(Image &&) = delete;
    ~Image();

    uint16_t read(RegOffset off) const;
    void write(RegOffset off, uint16_t value);
    Window window() const;

    // Power-on state: the registers of POWER_ON (power_on.hpp).
    void seed_power_on();
    // The PLLs have settled since the last run: each value register follows
    // its setting, and no UPLL change is pending.
    void settle();

private:
    explicit Image(int fd) : fd_(fd) {}
    int fd_;
};

// Whether `path` is a usable image: a regular file (after links) of the
// image's size. The launcher checks this before every run.
bool is_image(const std::string &path);

inline constexpr const char *UNMAPPED = "(not in the register map)";
// The register's name, or UNMAPPED.
const char *reg_name(RegOffset off);
// One line of decoding for a register value ("FPLL word M73 P1 S0 = 199065600 Hz").
std::string describe(RegOffset off, uint16_t value);

} // namespace sim
