// Exceptions and RTTI as C++ says: a throw unwinds through frames whose
// objects are destroyed on the way, and is caught by type; the library's
// own throws (at(), stoi(), a failed new) and one through a library
// template's call back, and one through the C library's qsort; rethrow and
// exception_ptr; dynamic_cast and typeid; and <chrono>'s clocks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <functional>
#include <new>

// More than a 32-bit process can have, hidden from the compiler's checks.
static volatile std::size_t too_much_memory = 0xF0000000u;
static char *volatile kept;
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

struct Guard {
    int depth;
    ~Guard() { std::printf("unwound %d\n", depth); }
};
struct GameOver {
    int level;
};

static void descend(int depth)
{
    Guard guard{depth};
    if (depth == 3)
        throw GameOver{depth};
    descend(depth + 1);
}

struct Shape {
    virtual ~Shape() = default;
};
struct Circle : Shape {};
struct Square : Shape {};

template <typename Thrower> static void expect(const char *what, Thrower thrower)
{
    try {
        thrower();
        std::printf("%s: nothing thrown\n", what);
    } catch (const std::exception &e) {
        int status = -1;
        char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        std::printf("%s: %s: %s\n", what, status == 0 ? name : "?", e.what());
        std::free(name);
    }
}

int main()
{
    try {
        descend(1);
    } catch (const GameOver &over) {
        std::printf("caught GameOver at level %d\n", over.level);
    }
    expect("at()", [] { std::vector<int>(3).at(5); });
    expect("stoi()", [] { (void)std::stoi("no number"); });
    expect("new", [] { kept = new char[too_much_memory]; });
    expect("reserve()", [] { std::vector<int>().reserve(0x7FFFFFFF); });
    expect("sort()", [] {
        std::vector<int> v{3, 1, 2};
        std::sort(v.begin(), v.end(), [](int a, int b) {
            if (a == 2 || b == 2)
                throw std::runtime_error("comparator gave up");
            return a < b;
        });
    });
    expect("qsort()", [] {
        int numbers[] = {3, 1, 2};
        std::qsort(numbers, 3, sizeof numbers[0],
                   [](const void *, const void *) -> int { throw std::out_of_range("qsort's comparator gave up"); });
    });
    expect("function", [] { std::function<void()>()(); });

    std::exception_ptr saved;
    try {
        try {
            throw std::logic_error("first");
        } catch (...) {
            saved = std::current_exception();
            throw;
        }
    } catch (const std::logic_error &e) {
        std::printf("rethrown: %s\n", e.what());
    }
    expect("exception_ptr", [&saved] { std::rethrow_exception(saved); });

    Circle circle;
    Shape *shape = &circle;
    std::printf("dynamic_cast: circle %d, square %d\n", dynamic_cast<Circle *>(shape) != nullptr,
                dynamic_cast<Square *>(shape) != nullptr);
    expect("dynamic_cast", [shape] { (void)dynamic_cast<Square &>(*shape); });
    std::printf("typeid: %s, same %d, differ %d\n", typeid(*shape).name(), typeid(*shape) == typeid(Circle),
                typeid(*shape) != typeid(Square));

    auto wall = std::chrono::system_clock::now();
    auto start = std::chrono::steady_clock::now();
    auto end = std::chrono::steady_clock::now();
    std::printf("clocks: after 2020 %d, steady %d\n", wall.time_since_epoch() > std::chrono::hours(24 * 365 * 50),
                end >= start);
    return 0;
}
