// Microseconds to open a table of cases as the interactive program does at
// start: locked, read whole, its header and identifiers checked.
#include "table/table_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A table as an Italian spreadsheet exports it, one user column.
std::string make_table(int rows)
{
    const std::string path = (std::filesystem::temp_directory_path() / ("tbeam-open-" + std::to_string(rows) + ".csv")).string();
    std::ofstream out(path, std::ios::binary);
    out << "TRAVE;Piano;Mf;T;h;h';b;B;d;Af';Af;n;TITOLO;X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE\r\n";
    for (int i = 0; i < rows; ++i) {
        // As the program leaves it: every row's results filled.
        out << "B" << i << ";" << i / 50 << ";" << 200 + i % 300 << ";900;18;2;10;40;4;1;3;;Solaio tipo;5,2379;16,74599;5,0578933;-155,27742;612,02203;5,508197;\r\n";
    }
    return path;
}

void BM_OpenTable(benchmark::State& state)
{
    const std::string path = make_table(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string error;
        auto table = tbeam::table::TableFile::open(path, error);
        if (!table) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(table);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenTable)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
