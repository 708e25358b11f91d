// iostreams as C++ has them: the standard streams, string streams that
// parse and print floating point, file streams in a folder given as the
// argument, and the headers that take in everything (<bits/stdc++.h>,
// <cstdbool>: bool is C++'s own).
#include <bits/stdc++.h>
#include <cstdbool>
#include <stdbool.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        return 2;
    }
    std::cout << "cout " << 42 << ' ' << 1.5 << ' ' << std::hex << 255 << std::dec << ' ' << true << std::endl;
    std::cerr << "cerr " << -7 << '\n';
    std::clog << "clog\n";

    std::istringstream in("0.3 8.5e-10 17 word 1e400");
    double a = 0;
    double b = 0;
    int n = 0;
    std::string word;
    in >> a >> b >> n >> word;
    double huge = 0;
    in >> huge;
    std::ostringstream out;
    out << std::setprecision(17) << a << ' ' << b << ' ' << n << ' ' << word << ", 1e400 fails " << in.fail();
    std::cout << out.str() << '\n';
    std::cout << std::fixed << std::setprecision(2) << std::setw(8) << 3.14159 << '|' << std::left << std::setw(6)
              << -2.5 << "|\n";

    const std::string path = std::string(argv[1]) + "/streams.txt";
    {
        std::ofstream file(path);
        file << "first line\n" << 12345 << " numbers\n";
    }
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    int number = 0;
    file >> number;
    std::cout << "file: \"" << line << "\" then " << number << ", good " << file.good() << '\n';
    std::remove(path.c_str());

    std::vector<std::wstring> wide{L"wide", L"strings"};
    std::wostringstream w;
    w << wide[0] << L' ' << wide[1] << L' ' << 3;
    std::cout << "wide: " << w.str().size() << " characters, bool is " << sizeof(bool) << " byte\n";
    return 0;
}
