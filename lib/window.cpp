// Mapping of the register window through /dev/mem.
#include <errno.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "cpuctrl.h"
#include "regs.hpp"

static_assert(sizeof(off_t) >= 8, "the window's file offset 0xC0000000 needs a 64-bit off_t");

volatile uint16_t *MEM_REG = nullptr;

namespace {

// The window sits at 3 GiB, above the largest 32-bit signed file offset;
// with a 64-bit off_t it reaches mmap unchanged.
constexpr off_t WINDOW_FILE_OFFSET = off_t{cpuctrl::WINDOW_PHYS_BASE};

#if !defined(CPUCTRL_HANDHELD)
// Only the handheld has these registers at 0xC0000000. Anywhere else, an
// ARM board as much as a PC, the real /dev/mem is some other hardware, so
// only a build for the handheld (CPUCTRL_HANDHELD defined) maps the
// character device; every other build maps only a stand-in file (a
// simulated chip): never a device of any kind.
// Returns 0 when the descriptor may be mapped as the window, or the reason
// why not.
int host_refusal(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        return EPERM; // the real device, a disk, or it cannot tell
    }
    // A stand-in file too short for the window would fault on first access.
    if (S_ISREG(st.st_mode) && st.st_size < WINDOW_FILE_OFFSET + off_t{cpuctrl::WINDOW_SIZE}) {
        return ENXIO;
    }
    return 0;
}
#endif

// errno as every Linux C library offers it, whatever headers the library
// was compiled against: through __errno_location() (glibc, musl, uClibc and
// dietlibc alike). dietlibc's headers without thread support name a plain
// global instead, which no other C library defines, and the device library
// must link into a program built on any of them.
#if defined(errno)
int &c_errno() { return errno; }
#else
extern "C" int *__errno_location(void); // NOLINT(bugprone-reserved-identifier): the C library's name
int &c_errno() { return *__errno_location(); }
#endif

void close_keeping_errno(int fd)
{
    const int saved = c_errno();
    close(fd);
    c_errno() = saved;
}

} // namespace

extern "C" void cpuctrl_init(void)
{
    // Mapped already: a second mapping would only leak the first.
    if (MEM_REG != nullptr) {
        return;
    }
    const int fd = open("/dev/mem", O_RDWR);
    if (fd < 0) {
        return;
    }
#if !defined(CPUCTRL_HANDHELD)
    if (const int refusal = host_refusal(fd); refusal != 0) {
        close(fd);
        c_errno() = refusal;
        return;
    }
#endif
    void *const window =
        mmap(nullptr, cpuctrl::WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, WINDOW_FILE_OFFSET);
    // The mapping outlives its descriptor, which goes at once: left open, it
    // would be read/write access to all of physical memory for whatever
    // the process writes to it by mistake (it is descriptor 1 when standard
    // output was closed) and for every program it execs (the handheld's
    // kernel knows no O_CLOEXEC).
    close_keeping_errno(fd);
    if (window == MAP_FAILED) {
        return;
    }
    MEM_REG = static_cast<volatile uint16_t *>(window);
}
