// The floor for the batch mode: what any program that reads the same
// table and writes a results table of the same shape must do, and nothing
// more. It reads the file in large blocks, splits each line on ';', parses
// the ten figures with std::from_chars (a decimal comma made a point),
// copies the line and writes six figures and an empty note with
// std::to_chars. No check, no quoting, no encodings.
//   batch_floor TABLE > OUT
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) return 1;
    std::vector<char> buffer(1 << 16);
    std::string line, out;
    float sink = 0.0f;
    auto row = [&](bool header) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out = line;
        if (!header) {
            float figures[10] = {};
            std::size_t field = 0, start = 0;
            for (std::size_t i = 0; i <= line.size(); ++i) {
                if (i < line.size() && line[i] != ';') continue;
                if (field >= 1 && field <= 10) {
                    char number[64];
                    const std::size_t n = std::min<std::size_t>(i - start, sizeof number);
                    std::memcpy(number, line.data() + start, n);
                    for (std::size_t k = 0; k < n; ++k) number[k] = number[k] == ',' ? '.' : number[k];
                    std::from_chars(number, number + n, figures[field - 1]);
                }
                ++field;
                start = i + 1;
            }
            for (int k = 0; k < 6; ++k) {
                char text[32];
                const float v = figures[k] * figures[k + 1] + static_cast<float>(k);
                const auto end = std::to_chars(text, text + sizeof text, v).ptr;
                out += ';';
                out.append(text, end);
                sink += v;
            }
            out += ';';
        } else {
            out += ";X;SIGMA cls;Tau cls;SIGMA Af';SIGMA Af;Tau z=I/Sn;NOTE";
        }
        out += "\r\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
    };
    bool header = true;
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
        for (std::size_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            row(header);
            header = false;
            line.clear();
        }
    }
    std::fclose(in);
    return sink == 12345.678f ? 3 : 0;
}
