// What the C++ library's hot paths cost, counted in guest instructions by
// qemu's instruction-count plugin (bench/c_library.sh): one case, named by
// the argument; "none" does the set-up alone, and is subtracted.
//   append   a std::string built by += of std::to_string, 20,000 times
#include <cstring>
#include <string>

static std::string *volatile sink;

int main(int argc, char **argv)
{
    const char *what = argc == 2 ? argv[1] : "";
    std::string text;
    if (std::strcmp(what, "append") == 0) {
        for (int i = 0; i < 20000; i++) {
            text += std::to_string(i);
        }
    } else if (std::strcmp(what, "none") != 0) {
        return 2;
    }
    sink = &text;
    return 0;
}
