// The page on any case the program can hold and any title: it is always
// written, a sound PDF as qpdf reads it, every operator one the writer
// uses and every number finite.
//   input: the eleven quantities as floats (one not finite stands for 0:
//   no entry gives one), a byte of flags (title, paper), the identifier's
//   length, then the identifier and the title.
#include "report/report_page.h"

#include "pdf_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using namespace tbeam;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t values = item::count * sizeof(float);
    if (size < values + 2) return 0;
    CaseRecord record;
    for (int i = 0; i < item::count; ++i) {
        float v;
        std::memcpy(&v, data + static_cast<std::size_t>(i) * sizeof v, sizeof v);
        record.set(i, std::isfinite(v) ? v : 0.0f);
    }
    const std::uint8_t flags = data[values];
    const std::size_t id_length = std::min<std::size_t>(data[values + 1] % 11, size - values - 2);
    const char* text = reinterpret_cast<const char*>(data + values + 2);
    record.set_identifier(std::string(text, id_length));
    record.set_print_title(std::string(text + id_length, size - values - 2 - id_length));

    // The same bytes as the job's heading, when the flag says so.
    const std::string heading = (flags & 1) != 0 ? record.print_title() : std::string();
    const std::string pdf = build_page(record, check(record), heading, (flags & 2) != 0 ? Paper::letter : Paper::a4);
    if (pdf.empty()) std::abort();

    // The operators the page's writer uses.
    static const std::set<std::string> operators{"BT", "ET", "Tf", "Td", "Tm", "Tj", "m", "l", "c", "S", "b", "f", "g", "w", "d",
                                                 "q", "Q", "cm"};
    if (!pdf_is_sound(pdf, operators)) std::abort();
    return 0;
}
