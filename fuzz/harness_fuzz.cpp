// The fuzz harness itself (window.hpp), as a target: built three times.
//   harness_sound_fuzz   writes outside the register map on every input,
//                        and finds the window laid afresh each time: it
//                        must run without a finding;
//   harness_stale_fuzz   the same on a window that is not laid afresh
//                        (HARNESS_STALE_WINDOW): that check must find it;
//   harness_fault_fuzz   a known fault, a stray write to the window's last
//                        halfword on some inputs: the comparison of the
//                        whole window must find it.
#include <cstddef>
#include <cstdint>

#include "model.hpp"
#include "window.hpp"

namespace {

constexpr size_t LAST = fuzzwin::Regs{}.size() - 1;
constexpr uint16_t PATTERN = 0xA5C3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    fuzzwin::Regs &window = fuzzwin::fill(input);
    const fuzzwin::Regs &before = fuzzwin::copy(window, 0);
#if defined(HARNESS_FAULT)
    if (size > 0 && data[0] == 0x5A) {
        window[LAST] = 0x0001; // what a faulty library might do
    }
    model::expect(fuzzwin::same(before, window), "nothing outside the map is written");
#else
    model::expect(window[LAST] == PATTERN && window[1] == PATTERN, "the window is laid afresh for each input");
    window[LAST] = 0x0001;
    window[1] = 0x0002;
    model::expect(!fuzzwin::same(before, window), "a change anywhere in the window shows");
#endif
    return 0;
}
