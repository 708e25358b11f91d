// Built with -fno-exceptions: what the library would throw ends the
// program instead, with the exception's type and message on stderr and
// SIGABRT.
#include <cstdio>
#include <vector>

int main()
{
    std::vector<int> v(3);
    std::puts("before at()");
    std::fflush(stdout);
    v.at(5) = 1;
    std::puts("after at()");
    return 0;
}
