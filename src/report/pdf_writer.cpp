#include "report/pdf_writer.h"

#include <cstdio>

namespace tbeam {

namespace {

// Fixed decimals, so that the bytes depend on the values only.
std::string number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    std::string s(buffer);
    if (s == "-0.00") s = "0.00";
    return s;
}

const char* font_name(Font font)
{
    switch (font) {
    case Font::courier: return "/F1";
    case Font::helvetica: return "/F2";
    case Font::helvetica_bold: return "/F3";
    }
    return "/F1";
}

// A literal string: the delimiters and the backslash escaped, anything not
// printable ASCII as an octal escape, so the file stays plain text.
std::string literal(std::string_view text)
{
    std::string out(1, '(');
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '(' || ch == ')' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 32 || byte > 126) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
            out += escaped;
        } else {
            out += ch;
        }
    }
    out += ')';
    return out;
}

}  // namespace

void PdfPage::put(std::initializer_list<std::string_view> pieces)
{
    for (std::string_view piece : pieces) content_ += piece;
}

void PdfPage::point(float x, float y) { put({number(x), " ", number(height_ - y), " "}); }

void PdfPage::text(float x, float y, Font font, float size, std::string_view text)
{
    put({"BT ", font_name(font), " ", number(size), " Tf "});
    point(x, y);
    put({"Td ", literal(text), " Tj ET\n"});
}

void PdfPage::line(float x1, float y1, float x2, float y2, float width)
{
    put({number(width), " w "});
    point(x1, y1);
    put({"m "});
    point(x2, y2);
    put({"l S\n"});
}

void PdfPage::dashed_line(float x1, float y1, float x2, float y2, float width, float dash, float gap)
{
    put({"[", number(dash), " ", number(gap), "] 0 d "});
    line(x1, y1, x2, y2, width);
    put({"[] 0 d\n"});
}

void PdfPage::polygon(const std::vector<std::pair<float, float>>& points, float width, float fill_grey)
{
    if (points.empty()) return;
    put({number(fill_grey), " g ", number(width), " w "});
    point(points.front().first, points.front().second);
    content_ += "m ";
    for (std::size_t i = 1; i < points.size(); ++i) {
        point(points[i].first, points[i].second);
        content_ += "l ";
    }
    content_ += "b 0 g\n";  // close, fill, stroke; back to black
}

void PdfPage::dot(float x, float y, float radius)
{
    // A circle as four Bezier quarters.
    const float k = 0.5523f * radius;
    point(x + radius, y);
    content_ += "m ";
    point(x + radius, y - k);
    point(x + k, y - radius);
    point(x, y - radius);
    content_ += "c ";
    point(x - k, y - radius);
    point(x - radius, y - k);
    point(x - radius, y);
    content_ += "c ";
    point(x - radius, y + k);
    point(x - k, y + radius);
    point(x, y + radius);
    content_ += "c ";
    point(x + k, y + radius);
    point(x + radius, y + k);
    point(x + radius, y);
    content_ += "c f\n";
}

std::string PdfPage::document() const
{
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(width_) + " " + number(height_)
            + "] /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content_.size()) + " >>\nstream\n" + content_ + "\nendstream",
    };
    for (const char* base : {"Courier", "Helvetica", "Helvetica-Bold"}) {
        objects.push_back(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + base
                          + " /Encoding /WinAnsiEncoding >>");
    }

    // A binary comment after the header tells transfer programs the file is
    // not text to be converted.
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace tbeam
