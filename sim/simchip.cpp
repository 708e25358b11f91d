// simchip: prepares and inspects a simulated chip image for scripts/sim.
//   simchip prepare IMAGE         create (seeded) if missing, then settle the PLLs
//   simchip save IMAGE FILE       keep the register window in FILE
//   simchip report IMAGE FILE     decode the registers, marking those that differ from FILE
//   simchip dump IMAGE            decode every register of the map
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "image.hpp"

namespace {

void print_reg(cpuctrl::RegOffset off, uint16_t value, bool changed = false)
{
    std::printf("%c %-20s 0x%04X  %s\n", changed ? '*' : ' ', sim::reg_name(off), value,
                sim::describe(off, value).c_str());
}

int usage()
{
    std::fputs("usage: simchip prepare IMAGE | save IMAGE FILE | report IMAGE FILE | dump IMAGE\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
try {
    if (argc < 3) {
        return usage();
    }
    const std::string command = argv[1];
    const std::string path = argv[2];
    if (command == "prepare" && argc == 3) {
        sim::Image::open(path, true).settle();
    } else if (command == "dump" && argc == 3) {
        const sim::Image image = sim::Image::open(path, false);
        for (const cpuctrl::RegOffset off : cpuctrl::ALL_REGS) {
            print_reg(off, image.read(off));
        }
    } else if (command == "save" && argc == 4) {
        const sim::Window window = sim::Image::open(path, false).window();
        std::ofstream(argv[3], std::ios::binary).write(reinterpret_cast<const char *>(window.data()), sizeof window);
    } else if (command == "report" && argc == 4) {
        const sim::Window after = sim::Image::open(path, false).window();
        sim::Window before{};
        std::ifstream(argv[3], std::ios::binary).read(reinterpret_cast<char *>(before.data()), sizeof before);
        std::printf("registers (* changed by the run):\n");
        for (std::size_t i = 0; i < after.size(); ++i) {
            const auto off = static_cast<cpuctrl::RegOffset>(i * 2);
            const bool mapped = sim::reg_name(off) != sim::UNMAPPED;
            if (mapped || after[i] != before[i]) {
                print_reg(off, after[i], after[i] != before[i]);
            }
        }
    } else {
        return usage();
    }
    return 0;
} catch (const std::exception &e) {
    std::fprintf(stderr, "simchip: %s\n", e.what());
    return 1;
}
