/*
 * Turns a library name into a table of bound functions: load answers from its map when it can, and
 * otherwise has open_library bind the whole list or name what is missing.
 */
#include "report/cups/cups_library.h"

#include <dlfcn.h>

#include <map>
#include <vector>
#include <memory>

namespace tbeam::cups {

namespace {

template <typename F>
bool load_symbol(void* handle, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
}

Loaded open_library(const std::string& soname)
{
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return {nullptr, soname};
    // Kept for the rest of the run, as the functions are.
    static std::vector<std::unique_ptr<Library>> kept;
    auto library = std::make_unique<Library>();
    std::string missing;
#define TBEAM_LOAD(name) \
    if (!load_symbol(handle, #name, library->name) && missing.empty()) missing = #name;
    TBEAM_CUPS_FUNCTIONS(TBEAM_LOAD)
#undef TBEAM_LOAD
    if (!missing.empty()) return {nullptr, missing};
    // A growing vector moves only the unique_ptrs, not the Library objects, so addresses already
    // handed out stay valid.
    kept.push_back(std::move(library));
    return {kept.back().get(), {}};
}

}  // namespace

Loaded load(const std::string& soname)
{
    // Failures are remembered too: a name that could not be opened is not tried again.
    static std::map<std::string, Loaded> tried;
    const auto found = tried.find(soname);
    if (found != tried.end()) return found->second;
    return tried.emplace(soname, open_library(soname)).first->second;
}

}  // namespace tbeam::cups
