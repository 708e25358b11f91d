/*
 * The handheld's clock, power, interrupt and 940 control block, as a device
 * of an emulated board: 64 KiB of 16-bit registers, reached only by single
 * aligned 16-bit accesses. Anything else is refused on the bus, which the
 * core takes as an external abort (a program gets SIGBUS).
 *
 * The registers hold what is written to them, as the simulated chip's image
 * does, except for the PLLs' settling:
 *   - a write of FPLL_SET_REG starts the FPLL settling: the SETTLE_READS-th
 *     read of FPLL_VAL_REG after it returns the new setting;
 *   - a write of UPLL_SET_REG sets the UPLL's pending bit in
 *     PLL_STATUS_REG; the SETTLE_READS-th read of PLL_STATUS_REG or
 *     UPLL_VAL_REG after it finds the UPLL settled: the value register
 *     holds the setting and the pending bit is clear. With upll-stuck, the
 *     UPLL never settles.
 *
 * At power-on and at every system reset (a guest reboot) the registers take
 * the chip's power-on values, the simulated chip's table
 * (sim/power_on.hpp, made C by qemu.sh), or the init file's, and no PLL is
 * settling. The device holds no state that a migration could carry: it
 * refuses to be migrated.
 *
 * Properties (given with -global cpuctrl-clock.NAME=VALUE):
 *   init        a file of the 64 KiB window (16-bit little-endian words, as
 *               the simulated chip's "simchip save" writes it) to start
 *               from, instead of the power-on values
 *   final       a file that receives the window, in the same form, when the
 *               emulator exits
 *   log         a file that receives every access, one line each:
 *                 read OFFSET VALUE 16    write OFFSET VALUE 16
 *                 refused read OFFSET BITS    refused write OFFSET BITS
 *               with " xCOUNT" after a line that stands for COUNT same
 *               accesses in a row; complete when the emulator exits
 *   upll-stuck  the UPLL never settles
 */
#include "qemu/osdep.h"

#include "hw/qdev-properties.h"
#include "hw/sysbus.h"
#include "migration/vmstate.h"
#include "qapi/error.h"
#include "qemu/error-report.h"
#include "qemu/notify.h"
#include "qom/object.h"
#include "sysemu/sysemu.h"

/* The register map, from the library's lib/regs.hpp (made by qemu.sh). */
#include "cpuctrl_regs.h"

/* The chip's registers at power-on, from the simulated chip's table. */
static const struct {
    uint16_t reg;
    uint16_t value;
} power_on[] = {
#include "cpuctrl_power_on.h"
};

#define TYPE_CPUCTRL_CLOCK "cpuctrl-clock"
OBJECT_DECLARE_SIMPLE_TYPE(CpuctrlClockState, CPUCTRL_CLOCK)

enum { SETTLE_READS = 4 };

/* One line of the log: an access, and how many times in a row it came. */
typedef struct Access {
    bool refused;
    bool is_write;
    hwaddr offset;
    uint16_t value;
    unsigned bits;
    uint64_t count;
} Access;

struct CpuctrlClockState {
    SysBusDevice parent_obj;
    MemoryRegion iomem;
    uint16_t regs[WINDOW_SIZE / 2];
    uint16_t reset_regs[WINDOW_SIZE / 2]; /* what a reset restores */
    unsigned fpll_reads_left;             /* 0: the FPLL has settled */
    unsigned upll_reads_left;             /* 0: the UPLL has settled */
    char *init_path;
    char *final_path;
    char *log_path;
    bool upll_stuck;
    FILE *log;
    Access last;
    Notifier exit_notifier;
};

static void log_line(CpuctrlClockState *s)
{
    const Access *a = &s->last;

    if (!s->log || a->count == 0) {
        return;
    }
    if (a->refused) {
        fprintf(s->log, "refused %s 0x%04" HWADDR_PRIX " %u", a->is_write ? "write" : "read", a->offset, a->bits);
    } else {
        fprintf(s->log, "%s 0x%04" HWADDR_PRIX " 0x%04X %u", a->is_write ? "write" : "read", a->offset, a->value,
                a->bits);
    }
    if (a->count > 1) {
        fprintf(s->log, " x%" PRIu64, a->count);
    }
    fputc('\n', s->log);
    fflush(s->log);
}

static void log_access(CpuctrlClockState *s, bool refused, bool is_write, hwaddr offset, uint16_t value, unsigned bits)
{
    Access *a = &s->last;

    if (a->count > 0 && a->refused == refused && a->is_write == is_write && a->offset == offset && a->value == value &&
        a->bits == bits) {
        a->count++;
        return;
    }
    log_line(s);
    *a = (Access){refused, is_write, offset, value, bits, 1};
}

static bool cpuctrl_clock_accepts(void *opaque, hwaddr addr, unsigned size, bool is_write, MemTxAttrs attrs)
{
    CpuctrlClockState *s = opaque;

    if (size == 2 && (addr & 1) == 0) {
        return true;
    }
    log_access(s, true, is_write, addr, 0, size * 8);
    return false;
}

static uint64_t cpuctrl_clock_read(void *opaque, hwaddr addr, unsigned size)
{
    CpuctrlClockState *s = opaque;

    if (addr == FPLL_VAL_REG && s->fpll_reads_left > 0 && --s->fpll_reads_left == 0) {
        s->regs[FPLL_VAL_REG / 2] = s->regs[FPLL_SET_REG / 2];
    }
    if ((addr == PLL_STATUS_REG || addr == UPLL_VAL_REG) && !s->upll_stuck && s->upll_reads_left > 0 &&
        --s->upll_reads_left == 0) {
        s->regs[UPLL_VAL_REG / 2] = s->regs[UPLL_SET_REG / 2];
        s->regs[PLL_STATUS_REG / 2] &= ~PLL_STATUS_UPLL_PENDING;
    }
    const uint16_t value = s->regs[addr / 2];
    log_access(s, false, false, addr, value, 16);
    return value;
}

static void cpuctrl_clock_write(void *opaque, hwaddr addr, uint64_t value, unsigned size)
{
    CpuctrlClockState *s = opaque;

    log_access(s, false, true, addr, value, 16);
    s->regs[addr / 2] = value;
    if (addr == FPLL_SET_REG) {
        s->fpll_reads_left = SETTLE_READS;
    } else if (addr == UPLL_SET_REG) {
        s->regs[PLL_STATUS_REG / 2] |= PLL_STATUS_UPLL_PENDING;
        s->upll_reads_left = SETTLE_READS;
    }
}

static const MemoryRegionOps cpuctrl_clock_ops = {
    .read = cpuctrl_clock_read,
    .write = cpuctrl_clock_write,
    .endianness = DEVICE_LITTLE_ENDIAN,
    /* Every size and alignment reaches accepts(), which logs and refuses. */
    .valid = {.min_access_size = 1, .max_access_size = 8, .unaligned = true, .accepts = cpuctrl_clock_accepts},
    .impl = {.min_access_size = 2, .max_access_size = 2},
};

static bool window_file(const char *path, uint16_t *regs, bool save, Error **errp)
{
    uint8_t bytes[WINDOW_SIZE];
    g_autoptr(GError) error = NULL;
    gsize length = 0;
    g_autofree gchar *contents = NULL;

    if (save) {
        for (unsigned i = 0; i < WINDOW_SIZE / 2; i++) {
            stw_le_p(&bytes[2 * i], regs[i]);
        }
        if (!g_file_set_contents(path, (const gchar *)bytes, sizeof bytes, &error)) {
            error_setg(errp, "cpuctrl-clock: %s", error->message);
            return false;
        }
        return true;
    }
    if (!g_file_get_contents(path, &contents, &length, &error)) {
        error_setg(errp, "cpuctrl-clock: %s", error->message);
        return false;
    }
    if (length != WINDOW_SIZE) {
        error_setg(errp, "cpuctrl-clock: %s holds %" G_GSIZE_FORMAT " bytes, not the window's %d", path, length,
                   WINDOW_SIZE);
        return false;
    }
    for (unsigned i = 0; i < WINDOW_SIZE / 2; i++) {
        regs[i] = lduw_le_p(&contents[2 * i]);
    }
    return true;
}

static void cpuctrl_clock_exit(Notifier *notifier, void *data)
{
    CpuctrlClockState *s = container_of(notifier, CpuctrlClockState, exit_notifier);

    log_line(s);
    s->last.count = 0;
    if (s->log) {
        fclose(s->log);
        s->log = NULL;
    }
    if (s->final_path) {
        Error *err = NULL;
        if (!window_file(s->final_path, s->regs, true, &err)) {
            error_report_err(err);
        }
    }
}

static void cpuctrl_clock_reset(DeviceState *dev)
{
    CpuctrlClockState *s = CPUCTRL_CLOCK(dev);

    memcpy(s->regs, s->reset_regs, sizeof s->regs);
    s->fpll_reads_left = 0;
    s->upll_reads_left = 0;
}

static void cpuctrl_clock_realize(DeviceState *dev, Error **errp)
{
    CpuctrlClockState *s = CPUCTRL_CLOCK(dev);

    memset(s->reset_regs, 0, sizeof s->reset_regs);
    if (s->init_path) {
        if (!window_file(s->init_path, s->reset_regs, false, errp)) {
            return;
        }
    } else {
        for (size_t i = 0; i < ARRAY_SIZE(power_on); i++) {
            s->reset_regs[power_on[i].reg / 2] = power_on[i].value;
        }
    }
    cpuctrl_clock_reset(dev);
    if (s->log_path) {
        s->log = fopen(s->log_path, "w");
        if (!s->log) {
            error_setg_errno(errp, errno, "cpuctrl-clock: cannot write %s", s->log_path);
            return;
        }
    }
    memory_region_init_io(&s->iomem, OBJECT(s), &cpuctrl_clock_ops, s, TYPE_CPUCTRL_CLOCK, WINDOW_SIZE);
    sysbus_init_mmio(SYS_BUS_DEVICE(s), &s->iomem);
    s->exit_notifier.notify = cpuctrl_clock_exit;
    qemu_add_exit_notifier(&s->exit_notifier);
}

static Property cpuctrl_clock_properties[] = {
    DEFINE_PROP_STRING("init", CpuctrlClockState, init_path),
    DEFINE_PROP_STRING("final", CpuctrlClockState, final_path),
    DEFINE_PROP_STRING("log", CpuctrlClockState, log_path),
    DEFINE_PROP_BOOL("upll-stuck", CpuctrlClockState, upll_stuck, false),
    DEFINE_PROP_END_OF_LIST(),
};

static const VMStateDescription cpuctrl_clock_vmstate = {
    .name = TYPE_CPUCTRL_CLOCK,
    .unmigratable = 1,
};

static void cpuctrl_clock_class_init(ObjectClass *klass, void *data)
{
    DeviceClass *dc = DEVICE_CLASS(klass);

    dc->realize = cpuctrl_clock_realize;
    dc->reset = cpuctrl_clock_reset;
    dc->vmsd = &cpuctrl_clock_vmstate;
    device_class_set_props(dc, cpuctrl_clock_properties);
}

static const TypeInfo cpuctrl_clock_info = {
    .name = TYPE_CPUCTRL_CLOCK,
    .parent = TYPE_SYS_BUS_DEVICE,
    .instance_size = sizeof(CpuctrlClockState),
    .class_init = cpuctrl_clock_class_init,
};

static void cpuctrl_clock_register_types(void) { type_register_static(&cpuctrl_clock_info); }

type_init(cpuctrl_clock_register_types)
