// Writes a table of N cases as an Italian spreadsheet exports it (';',
// decimal comma, CRLF), the beams varied so that every kind of section
// comes up: neutral axis in the web or in the slab, with and without
// compression steel. With `slu`, each row has the ultimate limit state's
// loads and stirrups too (MEd in kN*m, VEd in kN, Asw, s), some rows
// without stirrups.
//   make_cases N [slu] > TABLE
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) return 2;
    const long n = std::atol(argv[1]);
    const bool ultimate = argc == 3;
    std::printf(ultimate ? "TRAVE;Mf;T;h;h';b;B;d;Af';Af;Piano;MEd [kNm];VEd [kN];Asw;s\r\n" : "TRAVE;Mf;T;h;h';b;B;d;Af';Af;Piano\r\n");
    for (long i = 0; i < n; ++i) {
        const long k = i % 97;
        std::printf("T%ld;%ld;%ld,5;%ld;2;%ld;%ld;%ld;%ld,5;%ld,08;%ld", i % 10000000, 200 + k * 13, 800 + k * 7,
                    18 + k % 30, 10 + k % 20, 40 + k % 60, 4 + k % 9, k % 4, 3 + k % 10, i / 500);
        if (ultimate) {
            // About 1.4 times the service moment; one row in five without stirrups.
            if (k % 5 == 0) std::printf(";%ld,2;%ld;;", 3 + k / 8, 10 + k % 13);
            else std::printf(";%ld,2;%ld;0,57;%ld", 3 + k / 8, 10 + k % 13, 10 + k % 15);
        }
        std::printf("\r\n");
    }
    return 0;
}
