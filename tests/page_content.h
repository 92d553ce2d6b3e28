// A page's content stream read back: every text with its font, size and
// baseline, every stroked line and every filled outline, in the page's own
// coordinates (points from the top left corner, y downwards), so that
// tests speak of the layout's names rather than of PDF operators.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace tbeam::testing {

struct PageText {
    std::string font;  // "/F1"...
    float size;
    float x;
    float y;
    std::string text;  // as written, escapes left in
    bool upwards = false;  // read from bottom to top
    float grey = 0;  // the fill it is drawn in, 0 black
};

struct PagePath {
    std::vector<std::pair<float, float>> points;
    std::string paint;  // "S" a stroked line, "b" a filled outline, "f" a dot
    bool dashed = false;
    float width = 1;  // of the line, in points as drawn
    float grey = 0;  // the fill

    // Of a dot: half its width, and its centre.
    float radius() const
    {
        float low = points.front().first, high = low;
        for (const auto& p : points) {
            low = std::min(low, p.first);
            high = std::max(high, p.first);
        }
        return (high - low) / 2;
    }
    std::pair<float, float> centre() const
    {
        return {points.front().first - radius(), points.front().second};
    }
};

struct PageContent {
    float height = 0;
    std::vector<PageText> texts;
    std::vector<PagePath> paths;

    std::vector<PageText> texts_at(float x) const
    {
        std::vector<PageText> found;
        for (const PageText& t : texts) {
            if (std::abs(t.x - x) < 0.01f) found.push_back(t);
        }
        return found;
    }
    std::vector<PagePath> dots() const
    {
        std::vector<PagePath> found;
        for (const PagePath& p : paths) {
            if (p.paint == "f") found.push_back(p);
        }
        return found;
    }
    const PageText* text_starting(const std::string& start) const
    {
        for (const PageText& t : texts) {
            if (t.text.rfind(start, 0) == 0) return &t;
        }
        return nullptr;
    }
};

// A PDF with every Flate-compressed stream inflated in place, its filter
// dropped: the page's operators as text, to be read or searched (the
// cross-reference no longer fits it: it is for reading only).
inline std::string inflated(const std::string& pdf)
{
    const std::string filtered = " /Filter /FlateDecode >>\nstream\n";
    std::string out;
    std::size_t at = 0;
    for (std::size_t found; (found = pdf.find(filtered, at)) != std::string::npos;) {
        const std::size_t length_at = pdf.rfind("/Length ", found);
        const std::size_t length = std::stoul(pdf.substr(length_at + 8, found - length_at - 8));
        const std::size_t data = found + filtered.size();
        out.append(pdf, at, found - at);
        out += " >>\nstream\n";
        z_stream z{};
        inflateInit(&z);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.data() + data));
        z.avail_in = static_cast<uInt>(length);
        char buffer[16384];
        int status = Z_OK;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            status = inflate(&z, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (status == Z_OK);
        inflateEnd(&z);
        at = data + length;
    }
    out.append(pdf, at, std::string::npos);
    return out;
}

// The content stream's tokens: numbers, names, strings (kept as written,
// escapes and all), arrays' brackets and operators.
struct ContentToken {
    enum Kind { number, name, string, open_array, close_array, op } kind;
    std::string text;
    float value = 0;
};

inline std::vector<ContentToken> content_tokens(const std::string& content)
{
    std::vector<ContentToken> tokens;
    std::size_t i = 0;
    auto delimiter = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == '[' || c == ']' || c == '/'; };
    while (i < content.size()) {
        const char c = content[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '(') {
            std::size_t depth = 0, j = i;
            std::string text;
            for (; j < content.size(); ++j) {
                if (content[j] == '\\') {
                    text += content[j];
                    text += content[++j];
                    continue;
                }
                if (content[j] == '(' && depth++ == 0) continue;
                if (content[j] == ')' && --depth == 0) break;
                text += content[j];
            }
            tokens.push_back({ContentToken::string, text});
            i = j + 1;
        } else if (c == '[' || c == ']') {
            tokens.push_back({c == '[' ? ContentToken::open_array : ContentToken::close_array, std::string(1, c)});
            ++i;
        } else {
            std::size_t j = i + 1;
            while (j < content.size() && !delimiter(content[j])) ++j;
            ContentToken t{ContentToken::op, content.substr(i, j - i)};
            char* end = nullptr;
            const float v = std::strtof(t.text.c_str(), &end);
            if (c == '/') t.kind = ContentToken::name;
            else if (end != t.text.c_str() && *end == '\0') {
                t.kind = ContentToken::number;
                t.value = v;
            }
            tokens.push_back(t);
            i = j;
        }
    }
    return tokens;
}

// An affine matrix [a b c d e f], as PDF writes one.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // This one, then `then`: a point goes through this first.
    Matrix times(const Matrix& then) const
    {
        return {a * then.a + b * then.c,         a * then.b + b * then.d,         c * then.a + d * then.c,
                c * then.b + d * then.d,         e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
    }
    std::pair<double, double> apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
};

// The page's operators carried out as a reader does: the current matrix
// saved and restored, each text at its text matrix's origin, each path's
// points through the matrix of its time.
inline PageContent read_page(const std::string& compressed)
{
    const std::string pdf = inflated(compressed);
    PageContent page;
    const std::size_t box = pdf.find("/MediaBox [0 0 ");
    std::istringstream size(pdf.substr(box + 15));
    float width = 0;
    size >> width >> page.height;
    const std::size_t start = pdf.find("stream\n") + 7;
    const std::string content = pdf.substr(start, pdf.find("\nendstream") - start);

    // What q saves and Q restores.
    struct Graphics {
        Matrix ctm;
        bool dashed = false;
        float width = 1;
        float grey = 0;
        std::string font;
        float font_size = 0;
    };
    std::vector<Graphics> saved;
    Graphics g;
    Matrix& ctm = g.ctm;
    Matrix text_matrix, line_matrix;
    PagePath path;
    std::vector<ContentToken> operands;
    bool in_array = false;
    std::size_t array_length = 0;
    for (const ContentToken& t : content_tokens(content)) {
        if (t.kind == ContentToken::open_array) {
            in_array = true;
            array_length = 0;
            continue;
        }
        if (t.kind == ContentToken::close_array) {
            in_array = false;
            operands.push_back({ContentToken::number, "array", static_cast<float>(array_length)});
            continue;
        }
        if (in_array) {
            ++array_length;
            continue;
        }
        if (t.kind != ContentToken::op) {
            operands.push_back(t);
            continue;
        }
        auto number = [&](std::size_t i) { return static_cast<double>(operands.at(i).value); };
        const std::string& op = t.text;
        if (op == "q") {
            saved.push_back(g);
        } else if (op == "Q") {
            g = saved.back();
            saved.pop_back();
        } else if (op == "cm") {
            ctm = Matrix{number(0), number(1), number(2), number(3), number(4), number(5)}.times(ctm);
        } else if (op == "BT") {
            text_matrix = line_matrix = Matrix{};
        } else if (op == "Tf") {
            g.font = operands.at(0).text;
            g.font_size = operands.at(1).value;
        } else if (op == "w") {
            g.width = operands.at(0).value;
        } else if (op == "g") {
            g.grey = operands.at(0).value;
        } else if (op == "Td") {
            line_matrix = Matrix{1, 0, 0, 1, number(0), number(1)}.times(line_matrix);
            text_matrix = line_matrix;
        } else if (op == "Tm") {
            line_matrix = text_matrix = Matrix{number(0), number(1), number(2), number(3), number(4), number(5)};
        } else if (op == "Tj") {
            const Matrix at = text_matrix.times(ctm);
            PageText text;
            text.font = g.font;
            text.size = g.font_size;
            text.grey = g.grey;
            text.x = static_cast<float>(at.e);
            text.y = page.height - static_cast<float>(at.f);
            text.upwards = at.b > 0;
            text.text = operands.at(0).text;
            page.texts.push_back(text);
        } else if (op == "d") {
            g.dashed = operands.at(0).value > 0;  // the array's length
        } else if (op == "m" || op == "l" || op == "c") {
            for (std::size_t i = 0; i + 1 < operands.size(); i += 2) {
                const auto [x, y] = ctm.apply(number(i), number(i + 1));
                path.points.emplace_back(static_cast<float>(x), page.height - static_cast<float>(y));
            }
        } else if (op == "S" || op == "b" || op == "f") {
            path.paint = op;
            path.dashed = g.dashed;
            // The width as it stands on the page: through the matrix's scale.
            path.width = g.width * static_cast<float>(std::sqrt(std::abs(ctm.a * ctm.d - ctm.b * ctm.c)));
            path.grey = g.grey;
            page.paths.push_back(path);
            path = PagePath{};
        }
        operands.clear();
    }
    return page;
}

}  // namespace tbeam::testing
