// The tool's argument reader against the model, on any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cpuclock.hpp"
#include "model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An argument is a C string: it ends at the first NUL.
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string arg = text.substr(0, text.find('\0'));
    const int32_t got = cpuclock::read_number(arg.c_str());
    const int32_t want = model::read_number(arg);
    if (got != want) {
        std::fprintf(stderr, "read_number(\"%s\") = %d, model %d\n", arg.c_str(), got, want);
        model::mismatch("read_number");
    }
    return 0;
}
