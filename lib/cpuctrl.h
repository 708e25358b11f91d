/*
 * cpuctrl: clock, display-clock, interrupt and second-core control of the
 * handheld's system-on-chip, through its registers at physical 0xC0000000.
 *
 * Usable from C and C++. Call cpuctrl_init() once, before anything else, and
 * check MEM_REG afterwards: every other function accesses the registers
 * through MEM_REG and must not be called while it is null.
 *
 * Frequencies are in Hz, as unsigned 32-bit numbers; only set_FCLK() takes
 * MHz. No function checks its arguments: a value is cut to the width of the
 * register field that it fills. The library never prints and never exits.
 * It is meant for one thread; nothing here is atomic.
 */
#ifndef CPUCTRL_H
#define CPUCTRL_H

#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Register window ---------------------------------------------------- */

/*
 * The 64 KiB register window, as mapped by cpuctrl_init(). Null until
 * cpuctrl_init() has mapped it, and null after a failed cpuctrl_init().
 * Registers are 16-bit, at even byte offsets from this address.
 */
extern volatile uint16_t *MEM_REG;

/*
 * Opens /dev/mem read/write and maps 0x10000 bytes at physical 0xC0000000,
 * shared, into MEM_REG. Call it once per process: a call while MEM_REG is
 * set (after a success) does nothing at all and keeps MEM_REG; a call after
 * a failure tries again.
 *
 * On failure MEM_REG stays null, errno tells why, and nothing is left open:
 * the device could not be opened or could not be mapped. On success the
 * mapping stays for the life of the process, and the descriptor of
 * /dev/mem is already closed.
 *
 * Only a library compiled with CPUCTRL_HANDHELD defined (the device
 * presets define it; so must any other build for the handheld) maps the
 * real /dev/mem. Every other build, on any machine and architecture, maps
 * only a stand-in file (a simulated chip): it refuses a character device
 * (errno EPERM), so that another machine's physical memory is never
 * written by mistake, and a regular file too short to hold the window
 * (errno ENXIO).
 */
void cpuctrl_init(void);

/* ---- Clock generators ---------------------------------------------------- */

/*
 * Decoded fields of the FPLL value word, as last read by get_freq_920_CLK():
 * MDIV = M + 8, PDIV = P + 2, SCALE = S. All 0 before its first call.
 */
extern int32_t MDIV;
extern int32_t PDIV;
extern int32_t SCALE;

/*
 * Programs the FPLL (the CPU clock) to the largest multiple of 2.4576 MHz
 * that does not exceed mhz MHz. Only 20..648 fit the PLL's M field; the
 * value is not checked. Does not wait for the PLL to settle.
 */
void set_FCLK(uint32_t mhz);
/* The FPLL setting word (a PLL word, not a frequency). */
uint16_t get_FCLK(void);

/*
 * Sets the display clock timing: fed from the FPLL with base 0x5A, or from
 * the UPLL with base 0x89, plus the signed offset, into bits 15..8 of the
 * display clock register; bits 7..0 are written as 0. The register is
 * written whole and not read first.
 */
void set_add_FLCDCLK(int32_t offset);
void set_add_ULCDCLK(int32_t offset);
/* The display clock register, whole. */
uint16_t get_LCDClk(void);

/* UCLK and ACLK in Hz; 0 while that PLL is powered off. */
uint32_t get_freq_UCLK(void);
uint32_t get_freq_ACLK(void);
/* The 920 core clock in Hz (FPLL over the 920 divider); updates MDIV, PDIV
 * and SCALE. */
uint32_t get_freq_920_CLK(void);
/* The 940 core clock and DCLK in Hz (FPLL over their dividers). */
uint32_t get_freq_940_CLK(void);
uint32_t get_freq_DCLK(void);

/*
 * Divider fields between the FPLL and the 920, the 940 and DCLK: a field
 * value d (0..7) divides that clock by d + 1. A setter uses the low three
 * bits of d and leaves every other bit of the divider register as read.
 */
void set_920_Div(uint16_t div);
void set_940_Div(uint16_t div);
void set_DCLK_Div(uint16_t div);
uint16_t get_920_Div(void);
uint16_t get_940_Div(void);
uint16_t get_DCLK_Div(void);

/* ---- Interrupt masks, the 940, the register snapshot --------------------- */

/*
 * Masks every interrupt of that core (enable mask 0) and clears all its
 * pending interrupts. Returns the enable mask that was in force, which the
 * matching Enable_Int_* takes back.
 */
uint16_t Disable_Int_920(void);
uint16_t Disable_Int_940(void);
/* Writes a whole interrupt enable mask; reads nothing first. */
void Enable_Int_920(uint16_t mask);
void Enable_Int_940(uint16_t mask);

/* The whole clock enable register; bit 0 is 1 while the 940's clock runs. */
uint16_t get_state940(void);
/* Stop or start the 940's clock; every other clock enable bit stays. */
void clock_940_off(void);
void clock_940_on(void);
/*
 * Stops the 940: masks its interrupts (as Disable_Int_940, whose result is
 * dropped), sets its stop bit (bit 7 of its control register) and stops
 * its clock. clock_940_on() alone restarts the clock but leaves the stop
 * bit set and the interrupts masked; load_system_regs() restores all three.
 */
void Disable_940(void);

/*
 * Captures the divider register, the FPLL value, the clock enables, both
 * interrupt enable masks and the 940 control register into one snapshot
 * per process, replacing the previous one. Reads only; the display clock
 * register is not part of it.
 */
void save_system_regs(void);
/*
 * Writes the snapshot back (the FPLL value goes to the FPLL setting), then
 * programs the UPLL to 80,179,200 Hz and waits until the chip has taken the
 * change and the UPLL reports the new setting. The snapshot is kept, so a
 * restore may be repeated.
 *
 * Returns true when the UPLL reported the new setting. Returns false, and
 * makes no register access at all, when no snapshot has been captured yet.
 * Returns false as well when either wait runs out of its bound (a fixed
 * number of register reads, well over a second on the device): the
 * restore then stops at that wait and the UPLL's state is unknown.
 */
bool load_system_regs(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* CPUCTRL_H */
