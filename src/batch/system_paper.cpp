#include "batch/system_paper.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace tbeam {

namespace {

Paper named(std::string name)
{
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name == "letter" ? Paper::letter : Paper::a4;
}

// A line without its line end; false at the end of the file. Read with C
// streams: the C++ file streams would bring the whole of the C++ locale
// machinery into the program, and a megabyte to map and relocate at every
// start, for a file of one word.
bool read_line(std::FILE* file, std::string& line)
{
    line.clear();
    int c = 0;
    while ((c = std::getc(file)) != EOF && c != '\n') line += static_cast<char>(c);
    return c != EOF || !line.empty();
}

}  // namespace

Paper system_paper(const char* papersize_file)
{
    if (const char* env = std::getenv("PAPERSIZE"); env != nullptr && *env != '\0') return named(env);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(papersize_file, "r"), std::fclose);
    if (!file) return Paper::a4;
    for (std::string line; read_line(file.get(), line);) {
        // Comments and blank lines are passed over.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const std::size_t end = line.find_first_of(" \t\r", first);
        return named(line.substr(first, end == std::string::npos ? std::string::npos : end - first));
    }
    return Paper::a4;
}

}  // namespace tbeam
