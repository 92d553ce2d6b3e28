// A page's content stream read back: every text with its font, size and
// baseline, every stroked line and every filled outline, in the page's own
// coordinates (points from the top left corner, y downwards), so that
// tests speak of the layout's names rather than of PDF operators.
#pragma once

#include <algorithm>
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
};

struct PagePath {
    std::vector<std::pair<float, float>> points;
    std::string paint;  // "S" a stroked line, "b" a filled outline, "f" a dot
    bool dashed = false;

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

    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("BT ", 0) == 0) {
            PageText t;
            std::istringstream in(line.substr(3));
            std::string tf;
            float x = 0, y = 0;
            in >> t.font >> t.size >> tf;
            if (line.find(" Tm ") != std::string::npos) {
                float a = 0, b = 0, c = 0, d = 0;
                in >> a >> b >> c >> d;
                t.upwards = b > 0;
            }
            in >> x >> y;
            t.x = x;
            t.y = page.height - y;
            const std::size_t open = line.find('(');
            t.text = line.substr(open + 1, line.rfind(") Tj") - open - 1);
            page.texts.push_back(t);
            continue;
        }
        PagePath path;
        path.dashed = line.find("] 0 d ") != std::string::npos && line.rfind("[] 0 d", 0) != 0;
        std::istringstream in(line);
        std::vector<float> numbers;
        std::string word;
        while (in >> word) {
            char* end = nullptr;
            const float v = std::strtof(word.c_str(), &end);
            if (end != word.c_str() && *end == '\0') {
                numbers.push_back(v);
            } else if (word == "m" || word == "l" || word == "c") {
                for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
                    path.points.emplace_back(numbers[i], page.height - numbers[i + 1]);
                }
                numbers.clear();
            } else if (word == "S" || word == "b" || word == "f") {
                path.paint = word;
            } else {
                numbers.clear();  // operands of w, g, d
            }
        }
        if (!path.paint.empty()) page.paths.push_back(path);
    }
    return page;
}

}  // namespace tbeam::testing
