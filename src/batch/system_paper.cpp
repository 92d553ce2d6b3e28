#include "batch/system_paper.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace tbeam {

namespace {

Paper named(std::string name)
{
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name == "letter" ? Paper::letter : Paper::a4;
}

}  // namespace

Paper system_paper()
{
    if (const char* env = std::getenv("PAPERSIZE"); env != nullptr && *env != '\0') return named(env);
    std::ifstream file("/etc/papersize");
    for (std::string line; std::getline(file, line);) {
        // Comments and blank lines are passed over.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const std::size_t end = line.find_first_of(" \t\r", first);
        return named(line.substr(first, end == std::string::npos ? std::string::npos : end - first));
    }
    return Paper::a4;
}

}  // namespace tbeam
