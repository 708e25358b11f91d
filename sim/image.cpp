/*
 * Gives typed access to the 16-bit registers inside an image file and turns register values into
 * text. Image::open validates or creates the file and hands back an Image that owns the
 * descriptor; read, write and window then go through file_offset to reach the register bytes.
 * Seeding and settling are built on read and write, so their changes land in the file at once.
 * Failures surface as exceptions built by fail, while reg_name and describe work on plain values
 * and need no image.
 */
#include "image.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clock.hpp"

namespace sim {
namespace {

[[noreturn]] void fail(const std::string &what, const std::string &path)
{
    // The message takes its reason from errno, so a caller without a failed system call behind it
    // must set errno first.
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Offset 0 lands at byte 0xC0000000, beyond the range of a signed 32-bit integer, so off_t has to
// be 64 bits wide.
off_t file_offset(RegOffset off) { return static_cast<off_t>(cpuctrl::WINDOW_PHYS_BASE + off); }

} // namespace

bool is_image(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == IMAGE_SIZE;
}

Image Image::open(const std::string &path, bool create)
{
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // An existing file of the wrong kind or size is refused even when `create` is set, so it is
    // never resized or seeded.
    if (exists && !is_image(path)) {
        // The stat calls may have succeeded and left errno unrelated to this refusal.
        errno = EINVAL;
        fail("not a simulated chip image (a regular file of 0xC0010000 bytes):", path);
    }
    if (!exists && !create) {
        fail("cannot open", path);
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail("cannot open", path);
    }
    // Ownership passes to the Image before sizing and seeding, so an exception from either still
    // closes the descriptor.
    Image image(fd);
    if (!exists) {
        // Extending the file fills it with zeros, which is what registers missing from POWER_ON
        // then read as.
        if (::ftruncate(fd, static_cast<off_t>(IMAGE_SIZE)) != 0) {
            fail("cannot size", path);
        }
        image.seed_power_on();
    }
    return image;
}

// The source gives up its descriptor; -1 keeps its destructor from closing the one now held here.
Image::Image(Image &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Image::~Image()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

uint16_t Image::read(RegOffset off) const
{
    uint16_t value = 0;
    // A short read counts as failure too. The value is kept in the host's byte order, as write
    // stores it.
    if (::pread(fd_, &value, sizeof value, file_offset(off)) != sizeof value) {
        fail("cannot read", "image");
    }
    return value;
}

void Image::write(RegOffset off, uint16_t value)
{
    if (::pwrite(fd_, &value, sizeof value, file_offset(off)) != sizeof value) {
        fail("cannot write", "image");
    }
}

Window Image::window() const
{
    Window w{};
    if (::pread(fd_, w.data(), sizeof w, file_offset(0)) != static_cast<ssize_t>(sizeof w)) {
        fail("cannot read", "image");
    }
    return w;
}

void Image::seed_power_on()
{
    // Registers outside the table keep their contents, so calling this on a used image is not a
    // full reset.
    for (const PowerOnValue &r : POWER_ON) {
        write(r.reg, r.value);
    }
}

void Image::settle()
{
    using namespace cpuctrl;
    write(FPLL_VAL_REG, read(FPLL_SET_REG));
    write(UPLL_VAL_REG, read(UPLL_SET_REG));
    // Clears the pending flag alone and keeps the other status bits.
    write(PLL_STATUS_REG, static_cast<uint16_t>(read(PLL_STATUS_REG) & ~PLL_STATUS_UPLL_PENDING));
}

const char *reg_name(RegOffset off)
{
    using namespace cpuctrl;
    switch (off) {
    case PLL_POWER_REG: return "PLL_POWER_REG";
    case PLL_STATUS_REG: return "PLL_STATUS_REG";
    case CLK_ENABLE_REG: return "CLK_ENABLE_REG";
    case FPLL_SET_REG: return "FPLL_SET_REG";
    case FPLL_VAL_REG: return "FPLL_VAL_REG";
    case UPLL_SET_REG: return "UPLL_SET_REG";
    case UPLL_VAL_REG: return "UPLL_VAL_REG";
    case APLL_VAL_REG: return "APLL_VAL_REG";
    case CLK_DIV_REG: return "CLK_DIV_REG";
    case DISP_CLK_REG: return "DISP_CLK_REG";
    case INT_ENABLE_920_REG: return "INT_ENABLE_920_REG";
    case INT_ENABLE_940_REG: return "INT_ENABLE_940_REG";
    case INT_PENDING_920_REG: return "INT_PENDING_920_REG";
    case INT_PENDING_940_REG: return "INT_PENDING_940_REG";
    case CTRL_940_REG: return "CTRL_940_REG";
    // simchip's report compares this pointer, not the text, so the UNMAPPED constant itself must
    // be returned.
    default: return UNMAPPED;
    }
}

std::string describe(RegOffset off, uint16_t value)
{
    using namespace cpuctrl;
    char text[128];
    switch (off) {
    case FPLL_SET_REG:
    case FPLL_VAL_REG:
    case UPLL_SET_REG:
    case UPLL_VAL_REG:
    case APLL_VAL_REG: {
        const PllFields f = pll_decode(value);
        // The decoded fields carry offsets of 8 and 2: word 0x4904 has mdiv 81 and pdiv 3, shown
        // as M73 P1 S0 = 199065600 Hz.
        std::snprintf(text, sizeof text, "PLL word M%u P%u S%u = %u Hz", f.mdiv - 8, f.pdiv - 2, f.scale,
                      pll_freq(value));
        break;
    }
    case CLK_DIV_REG:
        // A field holds the divider minus one: 0x0040 shows 920 /1, 940 /1, DCLK /2.
        std::snprintf(text, sizeof text, "dividers 920 /%u, 940 /%u, DCLK /%u", div_field(value, DIV_920) + 1,
                      div_field(value, DIV_940) + 1, div_field(value, DIV_DCLK) + 1);
        break;
    case DISP_CLK_REG: {
        const unsigned source = value & DISP_CLK_SOURCE_MASK;
        // The shift does not mask out source bits, so 0x8400 shows UPLL with timing value 0x84.
        std::snprintf(text, sizeof text, "display clock from %s, timing value 0x%02X",
                      source == DISP_CLK_SOURCE_FPLL   ? "FPLL"
                      : source == DISP_CLK_SOURCE_UPLL ? "UPLL"
                                                       : "an unknown source",
                      static_cast<unsigned>(value >> DISP_CLK_TIMING_SHIFT));
        break;
    }
    case PLL_POWER_REG:
        // These bits mean off when set, so a zero register shows both PLLs on.
        std::snprintf(text, sizeof text, "UPLL %s, APLL %s", (value & PLL_POWER_UPLL_OFF) != 0 ? "off" : "on",
                      (value & PLL_POWER_APLL_OFF) != 0 ? "off" : "on");
        break;
    case PLL_STATUS_REG:
        std::snprintf(text, sizeof text, "UPLL change %s",
                      (value & PLL_STATUS_UPLL_PENDING) != 0 ? "pending" : "not pending");
        break;
    case CLK_ENABLE_REG:
        std::snprintf(text, sizeof text, "940 clock %s", (value & CLK_ENABLE_940) != 0 ? "on" : "off");
        break;
    case CTRL_940_REG:
        std::snprintf(text, sizeof text, "940 stop bit %s", (value & CTRL_940_STOP) != 0 ? "set" : "clear");
        break;
    case INT_ENABLE_920_REG:
    case INT_ENABLE_940_REG: std::snprintf(text, sizeof text, "interrupt enable mask"); break;
    case INT_PENDING_920_REG:
    case INT_PENDING_940_REG: std::snprintf(text, sizeof text, "pending interrupts"); break;
    // An unmapped offset yields an empty string; the buffer has no initial contents, so it must be
    // terminated here.
    default: text[0] = '\0'; break;
    }
    return text;
}

} // namespace sim
