/*
 * Records accesses to a block of memory by making them fault. record() arms the two signal
 * handlers and closes the block, and body runs normally until it touches a register. on_segv then
 * notes the access in g_pending and lets that one instruction run, after which on_trap appends it
 * to g_log and closes the block again. The handlers share globals that record() resets, so one
 * recording can run at a time.
 */
#include "trace.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>

#include "cpuctrl.h"
#include "image.hpp"

namespace trace {
namespace {

constexpr std::size_t WINDOW_BYTES = cpuctrl::WINDOW_SIZE;
constexpr greg_t EFLAGS_TRAP = 0x100;    // TF: trap after the next instruction
constexpr greg_t PAGE_FAULT_WRITE = 0x2; // page-fault error code: the access was a write
constexpr std::size_t MAX_ACCESSES = 1U << 16;

// Handed from on_segv to on_trap; active is true just while the one instruction between them has
// the window open.
struct Pending {
    bool active;
    bool write;
    RegOffset offset;
    unsigned width;
};

// State shared with the signal handlers: plain data only.
uint8_t *g_base = nullptr;
Window *g_window = nullptr;
Pending g_pending{};
std::array<Access, MAX_ACCESSES> g_log{};
std::array<long, MAX_ACCESSES> g_output_at{};
std::size_t g_count = 0;
bool g_overflow = false;

// Width of the memory operand of a mov-type instruction, in bits; 0 when
// it is not one the library should use.
unsigned access_width(const uint8_t *insn)
{
    bool opsize = false;
    if (*insn == 0x66) {
        opsize = true;
        ++insn;
    }
    bool rex_w = false;
    // A REX prefix is 0x40 to 0x4F and stands after 0x66, hence the order of the two tests. Bit 3
    // widens the operand: 8B alone gives 32, 48 8B gives 64.
    if ((*insn & 0xF0) == 0x40) {
        rex_w = (*insn & 0x08) != 0;
        ++insn;
    }
    if (opsize) {
        // 66 8B mov r16, m16; 66 89 mov m16, r16; 66 C7 mov m16, imm16
        return (insn[0] == 0x8B || insn[0] == 0x89 || insn[0] == 0xC7) ? 16 : 0;
    }
    if (insn[0] == 0x0F && (insn[1] == 0xB7 || insn[1] == 0xBF)) {
        return 16; // movzx / movsx from m16
    }
    if (insn[0] == 0x0F && (insn[1] == 0xB6 || insn[1] == 0xBE)) {
        return 8;
    }
    if (insn[0] == 0x8A || insn[0] == 0x88 || insn[0] == 0xC6) {
        return 8;
    }
    if (insn[0] == 0x8B || insn[0] == 0x89 || insn[0] == 0xC7) {
        return rex_w ? 64 : 32;
    }
    return 0;
}

void protect(int prot)
{
    if (mprotect(g_base, WINDOW_BYTES, prot) != 0) {
        std::abort();
    }
}

void on_segv(int, siginfo_t *info, void *context)
{
    auto *uc = static_cast<ucontext_t *>(context);
    const auto *addr = static_cast<const uint8_t *>(info->si_addr);
    // While an access is pending the window is already open, so a fault then is not one to trace.
    // Returning with the default action set runs the instruction again, and that second fault ends
    // the process.
    if (g_base == nullptr || addr < g_base || addr >= g_base + WINDOW_BYTES || g_pending.active) {
        signal(SIGSEGV, SIG_DFL); // a real fault: let it crash
        return;
    }
    const auto offset = static_cast<RegOffset>(addr - g_base);
    const bool write = (uc->uc_mcontext.gregs[REG_ERR] & PAGE_FAULT_WRITE) != 0;
    const auto *insn = reinterpret_cast<const uint8_t *>(uc->uc_mcontext.gregs[REG_RIP]);
    // Opened before the hook, because before_read may call set(), which would fault on a closed
    // window.
    protect(PROT_READ | PROT_WRITE);
    if (!write && g_window->before_read) {
        g_window->before_read(offset);
    }
    g_pending = {true, write, offset, access_width(insn)};
    // Changes the saved flags, so the trap flag takes effect when the handler returns and the
    // faulting instruction is retried.
    uc->uc_mcontext.gregs[REG_EFL] |= EFLAGS_TRAP;
}

void on_trap(int, siginfo_t *, void *context)
{
    auto *uc = static_cast<ucontext_t *>(context);
    // Left set, the flag would trap after each following instruction too.
    uc->uc_mcontext.gregs[REG_EFL] &= ~EFLAGS_TRAP;
    if (!g_pending.active) {
        return;
    }
    uint16_t value = 0;
    // Read after the instruction has run, so a write shows its new value. The offset is rounded
    // down to a 16-bit register: a byte access at offset 5 logs bytes 4 and 5.
    std::memcpy(&value, g_base + (g_pending.offset & ~1U), sizeof value);
    if (g_count < MAX_ACCESSES) {
        struct stat out {};
        g_output_at[g_count] = g_window->output_fd >= 0 && fstat(g_window->output_fd, &out) == 0 ? out.st_size : -1;
        g_log[g_count++] = {g_pending.write, g_pending.offset, value, g_pending.width};
    } else {
        g_overflow = true;
    }
    g_pending.active = false;
    protect(PROT_NONE);
}

void install(int sig, void (*handler)(int, siginfo_t *, void *), struct sigaction *old)
{
    struct sigaction sa {};
    sa.sa_sigaction = handler;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, old);
}

} // namespace

std::ostream &operator<<(std::ostream &os, const Access &a)
{
    os << (a.write ? "write " : "read ") << sim::reg_name(a.offset) << " (0x" << std::hex << std::setw(4)
       << std::setfill('0') << a.offset << ") " << (a.write ? "<- " : "-> ") << "0x" << std::setw(4) << a.value
       << std::dec << std::setfill(' ');
    if (a.width != 16) {
        os << " [" << a.width << "-bit access]";
    }
    return os;
}

Window::Window()
{
    void *block = mmap(nullptr, WINDOW_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        std::abort();
    }
    base_ = static_cast<uint16_t *>(block);
    MEM_REG = base_;
}

Window::~Window()
{
    munmap(base_, WINDOW_BYTES);
    MEM_REG = nullptr;
}

void Window::set(RegOffset off, uint16_t value) { base_[off / 2] = value; }

uint16_t Window::get(RegOffset off) const { return base_[off / 2]; }

// The order matters: globals first, as the handlers read them, then the handlers, and closing the
// window last. Afterwards the window opens before the old handlers come back, so that set() and
// get() work again.
Trace Window::record(const std::function<void()> &body)
{
    struct sigaction old_segv {};
    struct sigaction old_trap {};
    g_base = reinterpret_cast<uint8_t *>(base_);
    g_window = this;
    g_count = 0;
    g_overflow = false;
    g_pending = {};
    install(SIGSEGV, on_segv, &old_segv);
    install(SIGTRAP, on_trap, &old_trap);
    protect(PROT_NONE);
    body();
    protect(PROT_READ | PROT_WRITE);
    sigaction(SIGSEGV, &old_segv, nullptr);
    sigaction(SIGTRAP, &old_trap, nullptr);
    g_base = nullptr;
    g_window = nullptr;
    // A full log stops the process, since a shortened trace could pass for a complete one.
    if (g_overflow) {
        std::fputs("trace: too many accesses\n", stderr);
        std::abort();
    }
    const auto end = static_cast<std::ptrdiff_t>(g_count);
    output_at_.assign(g_output_at.begin(), g_output_at.begin() + end);
    return Trace(g_log.begin(), g_log.begin() + end);
}

} // namespace trace
