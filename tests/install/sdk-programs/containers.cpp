// Containers, strings and algorithms as a game uses them, with many
// elements: a vector sorted and searched, strings built, searched and
// converted both ways, a map, string_view, optional, array and function,
// and the C library through its C++ headers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Builds each container from fixed input and prints what the library makes of it, so the output is
// the same on each run. The vector is sorted and stripped of duplicates first, since first_above
// and binary_search need ascending order. first_above returns the first element strictly greater
// than the limit, or nullopt if there is none.
static std::optional<std::uint32_t> first_above(const std::vector<std::uint32_t> &sorted, std::uint32_t limit)
{
    auto it = std::upper_bound(sorted.begin(), sorted.end(), limit);
    if (it == sorted.end())
        return std::nullopt;
    return *it;
}

int main()
{
    std::vector<std::uint32_t> v;
    // The product wraps modulo 2^32, which unsigned arithmetic allows, before the remainder brings
    // it below 1000003: i = 1 gives 427799.
    for (std::uint32_t i = 0; i < 100000; ++i)
        v.push_back(i * 2654435761u % 1000003u);
    std::sort(v.begin(), v.end());
    // unique drops only adjacent duplicates, hence the sort before it, and erase cuts off the
    // leftover tail.
    v.erase(std::unique(v.begin(), v.end()), v.end());
    // 0ULL makes the running sum 64 bits wide; a plain 0 would add in int.
    std::printf("vector: %u unique, %u..%u, sum %llu, sorted %d, has 1000 %d\n", static_cast<unsigned>(v.size()),
                v.front(), v.back(), std::accumulate(v.begin(), v.end(), 0ULL), std::is_sorted(v.begin(), v.end()),
                std::binary_search(v.begin(), v.end(), 1000u));
    std::printf("optional: %u, %s\n", first_above(v, 500000).value_or(0),
                first_above(v, v.back()).has_value() ? "past the end found" : "none past the end");

    std::string s;
    for (int i = 0; i < 2000; ++i)
        s += std::to_string(i % 10);
    std::string reversed(s.rbegin(), s.rend());
    // The character at index k is the digit k % 10, so index 1234 starts "45678" and the search
    // from 100 finds "78901" at 107.
    std::printf("string: %u chars, \"%s\" at %u, reversed starts \"%s\"\n", static_cast<unsigned>(s.size()),
                s.substr(1234, 5).c_str(), static_cast<unsigned>(s.find("78901", 100)), reversed.substr(0, 5).c_str());
    std::printf("conversions: %s %s %s %d %g %ld\n", std::to_string(3.25).c_str(), std::to_string(-42).c_str(),
                std::to_string(1ULL << 40).c_str(), std::stoi("  -123"), std::stod("2.5e3"),
                std::strtol("0x7f", nullptr, 16));

    std::map<std::string, int> counts;
    constexpr std::string_view text = "the quick brown fox jumps over the lazy dog the end";
    for (std::size_t at = 0; at < text.size();) {
        // After the last word find returns npos, which min turns into the text's size; at then
        // passes the end and the loop stops.
        std::size_t end = std::min(text.find(' ', at), text.size());
        ++counts[std::string(text.substr(at, end - at))];
        at = end + 1;
    }
    std::printf("map:");
    for (const auto &[word, n] : counts)
        std::printf(" %s=%d", word.c_str(), n);
    std::printf("\n");

    std::array<int, 6> a{5, -3, 9, 0, 7, -8};
    std::sort(a.begin(), a.end(), std::greater<int>());
    std::function<int(int)> twice = [](int x) { return 2 * x; };
    std::function<int(int)> plus_one_twice = [&twice](int x) { return twice(x) + 1; };
    // transform writes through t.begin() and does not grow the vector, so t needs its full size
    // beforehand. The first element, 9, becomes 19.
    std::vector<int> t(a.size());
    std::transform(a.begin(), a.end(), t.begin(), plus_one_twice);
    std::printf("array:");
    for (int x : t)
        std::printf(" %d", x);
    std::printf("\n");

    // memcmp promises only the sign of its result, so that is what is printed.
    std::printf("cmath: %.6f %.1f %.1f %.3f; cstring: %u %d\n", std::sqrt(2.0), std::floor(-2.5), std::hypot(3.0, 4.0),
                std::pow(2.0f, 0.5f), static_cast<unsigned>(std::strlen("handheld")), std::memcmp("ab", "ac", 2) < 0);
    return EXIT_SUCCESS;
}
