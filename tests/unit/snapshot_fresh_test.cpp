// A process that has captured no snapshot: a restore must not touch the
// chip, since writing the all-zero snapshot would mask every interrupt,
// stop the 940 and drop the CPU clock. A binary of its own, so that no
// other test can have captured first.
#include <gtest/gtest.h>

#include "cpuctrl.h"
#include "trace.hpp"

namespace {

TEST(SnapshotFresh, RestoreBeforeAnyCaptureMakesNoAccess)
{
    trace::Window win;
    // A chip whose UPLL has settled already: a restore that went ahead
    // would pass its waits at once, and its writes show in the trace.
    win.set(cpuctrl::UPLL_VAL_REG, 0x4F02);
    bool restored = true;
    EXPECT_EQ(win.record([&] { restored = load_system_regs(); }), trace::Trace{});
    EXPECT_FALSE(restored);
}

} // namespace
