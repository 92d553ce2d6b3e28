// Writes a table of N cases as an Italian spreadsheet exports it (';',
// decimal comma, CRLF), the beams varied so that every kind of section
// comes up: neutral axis in the web or in the slab, with and without
// compression steel.
//   make_cases N > TABLE
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const long n = std::atol(argv[1]);
    std::printf("TRAVE;Mf;T;h;h';b;B;d;Af';Af;Piano\r\n");
    for (long i = 0; i < n; ++i) {
        const long k = i % 97;
        std::printf("T%ld;%ld;%ld,5;%ld;2;%ld;%ld;%ld;%ld,5;%ld,08;%ld\r\n", i % 10000000, 200 + k * 13, 800 + k * 7,
                    18 + k % 30, 10 + k % 20, 40 + k % 60, 4 + k % 9, k % 4, 3 + k % 10, i / 500);
    }
    return 0;
}
