#include "report/pdf_writer.h"

#include "font_widths.h"
#include "format/utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>
#include <zlib.h>

namespace tbeam {

namespace {

// Lengths are written in hundredths of a point. A float times 100 is
// exact in double (24 bits and 7), so the nearest whole number of
// hundredths, ties to even, is the correctly rounded decimal that printf's
// "%.2f" gives, at a fraction of its cost: the page's every coordinate goes
// through here.
long long hundredths_of(float value) { return std::llrint(static_cast<double>(value) * 100.0); }

// Past this a length is no place on a page.
constexpr float max_length = 1e15f;

// Hundredths as a decimal, without trailing zeros ("56.7", "13", "-0.05"),
// into `buffer` (of 32 bytes at least); returns the length.
std::size_t write_hundredths(char* buffer, long long h)
{
    const unsigned long long magnitude = h < 0 ? 0ull - static_cast<unsigned long long>(h) : static_cast<unsigned long long>(h);
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    unsigned long long rest = magnitude;
    for (int digit = 0; digit < 3 || rest > 0; ++digit) {
        if (digit == 2) *--at = '.';
        *--at = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    // The decimals only as far as they say something.
    if (end[-1] == '0') {
        end -= end[-2] == '0' ? 3 : 1;
    }
    std::size_t n = 0;
    if (h < 0) buffer[n++] = '-';
    for (; at < end; ++at) buffer[n++] = *at;
    return n;
}

// Fixed two decimals, for the page's size in its dictionary.
std::string number(float value)
{
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 2);
    std::string s(buffer, written.ptr);
    if (s == "-0.00") s = "0.00";
    return s;
}

// The page's fonts: the name the content stream uses, the standard font.
struct FontEntry {
    Font font;
    const char* resource;
    const char* base_font;
};
constexpr FontEntry fonts[] = {
    {Font::courier, "/F1", "Courier"},
    {Font::helvetica, "/F2", "Helvetica"},
    {Font::helvetica_bold, "/F3", "Helvetica-Bold"},
};

const char* font_resource(Font font)
{
    for (const FontEntry& f : fonts) {
        if (f.font == font) return f.resource;
    }
    return fonts[0].resource;
}

// Above and below the baseline, in thousandths of the size: the fonts'
// ascender and descender.
struct Extent {
    float ascent, descent;
};
Extent extent_of(Font font)
{
    return font == Font::courier ? Extent{0.629f, 0.157f} : Extent{0.718f, 0.207f};
}

// The file's objects, numbered by what they are; the fonts follow in the
// order of their table.
namespace object {
constexpr std::size_t catalog = 1;
constexpr std::size_t pages = 2;
constexpr std::size_t page = 3;
constexpr std::size_t contents = 4;
constexpr std::size_t info = 5;
constexpr std::size_t first_font = 6;
constexpr std::size_t count = first_font + std::size(fonts) - 1;
}  // namespace object

std::string ref(std::size_t number) { return std::to_string(number) + " 0 R"; }

// The circle of radius 1 about the origin, as four cubic Bezier quarters:
// the control points lie 4/3 (sqrt 2 - 1) = 0.5522847 along the tangents, so
// that each quarter passes through the circle at 45 degrees. A dot is
// this, scaled and moved.
constexpr const char* unit_circle = "1 0 m 1 .5522847 .5522847 1 0 1 c -.5522847 1 -1 .5522847 -1 0 c "
                                    "-1 -.5522847 -.5522847 -1 0 -1 c .5522847 -1 1 -.5522847 1 0 c";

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
    std::string& to = out();
    for (std::string_view piece : pieces) to += piece;
}

long long PdfPage::hundredths(float value)
{
    // A number that is not finite is no number in PDF, and one of 10^15
    // points (350 million kilometres) no place on a page: the page is
    // refused whole rather than written wrong.
    if (!std::isfinite(value) || std::fabs(value) > max_length) {
        sound_ = false;
        return 0;
    }
    return hundredths_of(value);
}

void PdfPage::put_number(long long h)
{
    char buffer[32];
    std::string& to = out();
    to.append(buffer, write_hundredths(buffer, h));
}

void PdfPage::point_seen(float x, float y)
{
    if (std::isfinite(x) && std::isfinite(y)) {
        low_x_ = std::min(low_x_, x);
        high_x_ = std::max(high_x_, x);
        low_y_ = std::min(low_y_, y);
        high_y_ = std::max(high_y_, y);
    }
}

void PdfPage::point(float x, float y)
{
    point_seen(x, y);
    put_number(hundredths(x) - origin_x());
    put({" "});
    put_number(hundredths(height_ - y) - origin_y());
    put({" "});
}

long long PdfPage::origin_x() const { return in_shared_ ? shared_.back().x : 0; }
long long PdfPage::origin_y() const { return in_shared_ ? shared_.back().y : 0; }

void PdfPage::set_font(Font font, float size)
{
    const long long h = hundredths(size);
    if (state_.font == static_cast<int>(font) && state_.font_size == h) return;
    put({font_resource(font), " "});
    put_number(h);
    put({" Tf "});
    state_.font = static_cast<int>(font);
    state_.font_size = h;
}

void PdfPage::set_state(long long& held, float value, std::string_view op)
{
    const long long h = hundredths(value);
    if (held == h) return;
    put_number(h);
    put({op});
    held = h;
}

void PdfPage::set_line_width(float width) { set_state(state_.line_width, width, " w "); }

void PdfPage::set_fill(float grey) { set_state(state_.fill, grey, " g "); }

void PdfPage::set_dash(float dash, float gap)
{
    const long long d = hundredths(dash);
    const long long g = hundredths(gap);
    if (state_.dash == d && state_.gap == g) return;
    if (d == 0 && g == 0) {
        put({"[] 0 d "});
    } else {
        put({"["});
        put_number(d);
        put({" "});
        put_number(g);
        put({"] 0 d "});
    }
    state_.dash = d;
    state_.gap = g;
}

std::string PdfPage::back_to_defaults(const State& state)
{
    const State defaults;
    std::string resets;
    if (state.fill != defaults.fill) resets += "0 g ";
    if (state.line_width != defaults.line_width) resets += "1 w ";
    if (state.dash != defaults.dash || state.gap != defaults.gap) resets += "[] 0 d ";
    if (!resets.empty()) resets += "\n";
    return resets;
}

void PdfPage::restore_defaults()
{
    put({back_to_defaults(state_)});
    const int font = state_.font;
    const long long font_size = state_.font_size;
    state_ = State{};
    state_.font = font;
    state_.font_size = font_size;
}

void PdfPage::begin_shared(float x, float y)
{
    if (in_shared_) {
        sound_ = false;
        return;
    }
    restore_defaults();
    page_state_ = state_;
    const long long origin_x = hundredths(x);
    const long long origin_y = hundredths(height_ - y);
    shared_.push_back({content_.size(), origin_x, origin_y, 100, {}});
    in_shared_ = true;
    // The part starts where the page stands at the defaults, in a form
    // as in place; the font it finds is not to be relied on: it sets its
    // own.
    state_ = State{};
}

void PdfPage::end_shared()
{
    if (!in_shared_) {
        sound_ = false;
        return;
    }
    in_shared_ = false;
    // The part is drawn within a saved state, so the page's is as before.
    state_ = page_state_;
}

void PdfPage::append(const PdfPage& other)
{
    // `other` was written from the default state.
    if (other.in_shared_ || in_shared_) sound_ = false;
    restore_defaults();
    for (const SharedPart& part : other.shared_) {
        shared_.push_back({content_.size() + part.at, part.x, part.y, part.scale, part.content});
    }
    content_ += other.content_;
    state_ = other.state_;
    text_boxes_.insert(text_boxes_.end(), other.text_boxes_.begin(), other.text_boxes_.end());
    segments_.insert(segments_.end(), other.segments_.begin(), other.segments_.end());
    sound_ = sound_ && other.sound_;
    low_x_ = std::min(low_x_, other.low_x_);
    high_x_ = std::max(high_x_, other.high_x_);
    low_y_ = std::min(low_y_, other.low_y_);
    high_y_ = std::max(high_y_, other.high_y_);
}

bool PdfPage::inside(float left, float top, float right, float bottom) const
{
    return low_x_ >= left && high_x_ <= right && low_y_ >= top && high_y_ <= bottom;
}

float PdfPage::text_width(Font font, float size, std::string_view text)
{
    if (font == Font::courier) return courier_width(size, text.size());
    const auto& widths = font == Font::helvetica ? font_widths::helvetica : font_widths::helvetica_bold;
    unsigned thousandths = 0;
    for (const char c : text) thousandths += widths[static_cast<unsigned char>(c)];
    return static_cast<float>(thousandths) / 1000.0f * size;
}

void PdfPage::text(float x, float y, Font font, float size, std::string_view text)
{
    const Extent e = extent_of(font);
    text_boxes_.push_back({x, y - e.ascent * size, x + text_width(font, size, text), y + e.descent * size, std::string(text)});
    // A text object for each text, as ever: readers that take text out of
    // a page (pdftotext) read a table by its objects, and would put the
    // summary's columns in another order were its texts one object.
    set_fill(0.0f);
    put({"BT "});
    set_font(font, size);
    point(x, y);
    put({"Td ", literal(text), " Tj ET\n"});
}

void PdfPage::text_up(float x, float y, Font font, float size, std::string_view text)
{
    const Extent e = extent_of(font);
    text_boxes_.push_back({x - e.ascent * size, y - text_width(font, size, text), x + e.descent * size, y, std::string(text)});
    // The text matrix turns the text a quarter left about its start.
    set_fill(0.0f);
    put({"BT "});
    set_font(font, size);
    put({"0 1 -1 0 "});
    point(x, y);
    put({"Tm ", literal(text), " Tj ET\n"});
}

void PdfPage::line(float x1, float y1, float x2, float y2, float width)
{
    segments_.push_back({x1, y1, x2, y2});
    set_dash(0.0f, 0.0f);
    set_line_width(width);
    point(x1, y1);
    put({"m "});
    point(x2, y2);
    put({"l S\n"});
}

void PdfPage::dashed_line(float x1, float y1, float x2, float y2, float width, float dash, float gap)
{
    segments_.push_back({x1, y1, x2, y2});
    set_dash(dash, gap);
    set_line_width(width);
    point(x1, y1);
    put({"m "});
    point(x2, y2);
    put({"l S\n"});
}

void PdfPage::polygon(const std::vector<std::pair<float, float>>& points, float width, float fill_grey)
{
    if (points.empty()) return;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& [x1, y1] = points[i];
        const auto& [x2, y2] = points[(i + 1) % points.size()];
        segments_.push_back({x1, y1, x2, y2});
    }
    set_dash(0.0f, 0.0f);
    set_fill(fill_grey);
    set_line_width(width);
    point(points.front().first, points.front().second);
    put({"m "});
    for (std::size_t i = 1; i < points.size(); ++i) {
        point(points[i].first, points[i].second);
        put({"l "});
    }
    put({"b\n"});  // close, fill, stroke
}

void PdfPage::dot(float x, float y, float radius)
{
    for (const auto& [dx1, dy1, dx2, dy2] : {std::array{-1, -1, 1, -1}, std::array{1, -1, 1, 1}, std::array{1, 1, -1, 1},
                                             std::array{-1, 1, -1, -1}}) {
        segments_.push_back({x + static_cast<float>(dx1) * radius, y + static_cast<float>(dy1) * radius,
                             x + static_cast<float>(dx2) * radius, y + static_cast<float>(dy2) * radius});
    }
    set_fill(0.0f);
    const long long r = hundredths(radius);
    // Smaller than the figures can say, it would scale the unit circle
    // to nothing, a matrix no reader can invert: nothing to see either.
    if (r <= 0) return;
    point_seen(x - radius, y - radius);
    point_seen(x + radius, y + radius);
    if (in_shared_) {
        put({"q "});
        put_number(r);
        put({" 0 0 "});
        put_number(r);
        put({" "});
        point(x, y);
        put({"cm ", unit_circle, " f Q\n"});
        return;
    }
    // Every dot the same circle, scaled and moved: a part shared by all.
    restore_defaults();
    shared_.push_back({content_.size(), hundredths(x), hundredths(height_ - y), r, std::string(unit_circle) + " f\n"});
}

namespace {

// A binary comment after the header tells transfer programs the file is
// not text to be converted.
constexpr std::string_view file_header = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";

std::string font_object(std::size_t i)
{
    return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + fonts[i].base_font + " /Encoding /WinAnsiEncoding >>";
}

// The page's resources: the fonts, numbered from `first_font`.
std::string page_object(std::size_t parent, float width, float height, std::size_t first_font, const std::string& contents)
{
    std::string resources;
    for (std::size_t i = 0; i < std::size(fonts); ++i) resources += std::string(fonts[i].resource) + " " + ref(first_font + i) + " ";
    return "<< /Type /Page /Parent " + ref(parent) + " /MediaBox [0 0 " + number(width) + " " + number(height)
           + "] /Resources << /Font << " + resources + ">> >> /Contents " + contents + " >>";
}

// A content stream, Flate-compressed: a page's operators shrink to a
// fourth or less, and every reader inflates them. One deflater for every
// stream, reset between them: making one anew (what compress2 does) clears
// its quarter of a megabyte each time, which cost more than the page.
class Deflater {
public:
    Deflater() { ready_ = deflateInit(&z_, 4) == Z_OK; }
    ~Deflater()
    {
        if (ready_) deflateEnd(&z_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The stream deflated into `out`; false where zlib could not.
    bool deflate_all(const std::string& in, std::string& out)
    {
        if (!ready_ || deflateReset(&z_) != Z_OK) return false;
        out.resize(deflateBound(&z_, static_cast<uLong>(in.size())));
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = static_cast<uInt>(in.size());
        z_.next_out = reinterpret_cast<Bytef*>(out.data());
        z_.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
        out.resize(out.size() - z_.avail_out);
        return true;
    }

    // A stream deflated a piece at a time, into `out`: start, then each
    // piece, the last one `last`; false where zlib could not.
    bool start() { return ready_ && deflateReset(&z_) == Z_OK; }
    bool feed(std::string_view in, bool last, std::string& out)
    {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = static_cast<uInt>(in.size());
        for (;;) {
            unsigned char buffer[16384];
            z_.next_out = buffer;
            z_.avail_out = sizeof buffer;
            const int status = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR) return false;
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z_.avail_out);
            if (last ? status == Z_STREAM_END : z_.avail_out != 0) return true;
        }
    }

private:
    z_stream z_{};
    bool ready_ = false;
};

// One deflater a thread, for every stream.
Deflater& deflater()
{
    thread_local Deflater one;
    return one;
}

// A stream and its dictionary, `entries` before its length. As it is
// where deflating saves less than naming the filter costs (a page's foot),
// or where zlib could not have its memory: still a page.
std::string stream_object(const std::string& content, const std::string& entries = {})
{
    std::string packed;
    constexpr std::string_view filter = " /Filter /FlateDecode";
    if (!deflater().deflate_all(content, packed) || packed.size() + filter.size() >= content.size()) {
        return "<< " + entries + "/Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    }
    return "<< " + entries + "/Length " + std::to_string(packed.size()) + std::string(filter) + " >>\nstream\n" + packed
           + "\nendstream";
}

// A text string of the document's information: plain ASCII as a literal,
// anything else as UTF-16BE with its byte-order mark, which every reader
// takes (bytes that are not UTF-8 as U+FFFD).
std::string text_string(std::string_view utf8)
{
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) return literal(utf8);
    std::string out = "<FEFF";
    auto unit = [&](unsigned u) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", u & 0xffffu);
        out += hex;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char next = next_utf8(utf8, i);
        i += next.length;
        char32_t code = next.valid ? next.code : 0xfffd;
        if (code < 0x20) code = ' ';
        if (code >= 0x10000) {
            unit(0xd800 + ((code - 0x10000) >> 10));
            unit(0xdc00 + ((code - 0x10000) & 0x3ff));
        } else {
            unit(code);
        }
    }
    return out + ">";
}

std::string info_object(const std::string& title) { return "<< /Title " + text_string(title) + " /Producer (tbeam) >>"; }

std::string numbered(std::size_t number, const std::string& object)
{
    return std::to_string(number) + " 0 obj\n" + object + "\nendobj\n";
}

// The cross-reference table of objects 1 to offsets.size() and the trailer,
// to `put` a piece at a time: a booklet's table is as long as its pages.
template <class Put>
void put_xref_and_trailer(const std::vector<std::uint64_t>& offsets, std::uint64_t xref, std::size_t root, std::size_t info,
                          Put&& put)
{
    put("xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (const std::uint64_t offset : offsets) {
        char entry[32];
        const int length = std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        put(std::string_view(entry, static_cast<std::size_t>(length)));
    }
    put("trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root " + ref(root) + " /Info " + ref(info)
        + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
}

}  // namespace

template <class Place>
std::string PdfPage::stream(Place&& place) const
{
    std::string s;
    s.reserve(content_.size() + 64);
    std::size_t from = 0;
    for (const SharedPart& part : shared_) {
        s.append(content_, from, part.at - from);
        from = part.at;
        // The part at its origin and to its scale, in a state saved and
        // given back.
        char buffer[32];
        s += "q ";
        s.append(buffer, write_hundredths(buffer, part.scale));
        s += " 0 0 ";
        s.append(buffer, write_hundredths(buffer, part.scale));
        s += ' ';
        s.append(buffer, write_hundredths(buffer, part.x));
        s += ' ';
        s.append(buffer, write_hundredths(buffer, part.y));
        s += " cm\n";
        place(s, part);
        s += "Q\n";
    }
    s.append(content_, from, std::string::npos);
    return s + back_to_defaults(state_);
}

std::string PdfPage::inline_stream() const
{
    return stream([](std::string& s, const SharedPart& part) { s += part.content; });
}

std::string PdfPage::document() const
{
    if (!sound()) return {};
    std::vector<std::string> objects(object::count + 1);
    objects[object::catalog] = "<< /Type /Catalog /Pages " + ref(object::pages) + " >>";
    objects[object::pages] = "<< /Type /Pages /Kids [" + ref(object::page) + "] /Count 1 >>";
    for (std::size_t i = 0; i < std::size(fonts); ++i) objects[object::first_font + i] = font_object(i);
    objects[object::page] = page_object(object::pages, width_, height_, object::first_font, ref(object::contents));
    objects[object::info] = info_object(title_);
    objects[object::contents] = stream_object(inline_stream());

    std::string pdf(file_header);
    std::vector<std::uint64_t> offsets;
    for (std::size_t i = 1; i <= object::count; ++i) {
        offsets.push_back(pdf.size());
        pdf += numbered(i, objects[i]);
    }
    put_xref_and_trailer(offsets, pdf.size(), object::catalog, object::info, [&](std::string_view piece) { pdf += piece; });
    return pdf;
}

std::string PdfPage::document(const std::vector<PdfPage>& pages)
{
    if (pages.size() == 1) return pages.front().document();
    if (pages.empty()) return {};
    for (const PdfPage& page : pages) {
        if (!page.sound()) return {};
    }
    // The catalog, the page tree, the information, the fonts, then a page
    // and its contents for each page.
    const std::size_t info = 3;
    const std::size_t first_font = 4;
    const std::size_t first_page = first_font + std::size(fonts);
    std::vector<std::string> objects(first_page + 2 * pages.size());
    objects[object::catalog] = "<< /Type /Catalog /Pages " + ref(object::pages) + " >>";
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::size_t number = first_page + 2 * i;
        if (i > 0) kids += ' ';
        kids += ref(number);
        objects[number] = page_object(object::pages, pages[i].width_, pages[i].height_, first_font, ref(number + 1));
        objects[number + 1] = stream_object(pages[i].inline_stream());
    }
    objects[object::pages] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    objects[info] = info_object(pages.front().title_);
    for (std::size_t i = 0; i < std::size(fonts); ++i) objects[first_font + i] = font_object(i);

    std::string pdf(file_header);
    std::vector<std::uint64_t> offsets;
    for (std::size_t i = 1; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += numbered(i, objects[i]);
    }
    put_xref_and_trailer(offsets, pdf.size(), object::catalog, info, [&](std::string_view piece) { pdf += piece; });
    return pdf;
}

namespace {

// The book's resources, which every page inherits from the page tree and
// every form names: object 1, written last, when all its forms are known;
// the page tree is object 2, which each page names before it is written.
constexpr std::size_t book_resources = 1;
constexpr std::size_t book_tree = 2;

// More forms than this and a part is drawn in place: a realistic book has
// a few dozen, a table whose every page differs would have a form a page.
constexpr std::size_t max_forms = 256;

// Objects in an object stream: as many as readers are used to finding.
constexpr std::size_t objects_a_stream = 100;

constexpr std::string_view book_header = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";

// A cross-reference entry as the book keeps it.
constexpr unsigned entry_shift = 62;
constexpr std::uint64_t at_offset = 1;
constexpr std::uint64_t in_stream = 2;
std::uint64_t entry(std::uint64_t kind, std::uint64_t field, std::uint64_t index = 0)
{
    return kind << entry_shift | field << 16 | index;
}

}  // namespace

PdfBook::PdfBook(std::FILE* out) : out_(out)
{
    write(book_header);
    reserve();  // the resources
    reserve();  // the page tree
}

void PdfBook::write(std::string_view bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) failed_ = true;
    written_ += bytes.size();
}

std::size_t PdfBook::reserve()
{
    entries_.push_back(0);
    return entries_.size();
}

std::size_t PdfBook::write_object(const std::string& object, std::size_t number)
{
    if (number == 0) number = reserve();
    entries_[number - 1] = entry(at_offset, written_);
    write(numbered(number, object));
    return number;
}

std::size_t PdfBook::pack_object(const std::string& object, std::size_t number)
{
    if (number == 0) number = reserve();
    if (packing_.count == 0) packing_.number = reserve();
    entries_[number - 1] = entry(in_stream, packing_.number, packing_.count);
    packing_.index += std::to_string(number) + " " + std::to_string(packing_.objects.size()) + " ";
    packing_.objects += object;
    packing_.objects += '\n';
    if (++packing_.count == objects_a_stream) write_object_stream();
    return number;
}

void PdfBook::write_object_stream()
{
    if (packing_.count == 0) return;
    const std::string entries = "/Type /ObjStm /N " + std::to_string(packing_.count) + " /First "
                                + std::to_string(packing_.index.size()) + " ";
    write_object(stream_object(packing_.index + packing_.objects, entries), packing_.number);
    packing_ = Packing{};
}

std::string PdfBook::form_of(const PdfPage::SharedPart& part, float extent)
{
    const auto found = forms_.find(part.content);
    if (found != forms_.end()) return found->second;
    if (forms_.size() >= max_forms) return {};
    // Its box: anywhere a page could hold it, from any origin on the page.
    const std::string reach = number(2.0f * extent);
    const std::string entries = "/Type /XObject /Subtype /Form /BBox [-" + reach + " -" + reach + " " + reach + " " + reach
                                + "] /Resources " + ref(book_resources) + " ";
    form_objects_.push_back(write_object(stream_object(part.content, entries)));
    std::string name = "/X" + std::to_string(form_objects_.size());
    forms_.emplace(part.content, name);
    return name;
}

void PdfBook::add(const PdfPage& page, int part)
{
    if (!page.sound()) {
        failed_ = true;
        return;
    }
    // A shared part's form and its scale: a dot's circle scaled down
    // reaches no further than the page either.
    const float extent = std::max(page.width_, page.height_);
    const std::string content = page.stream([&](std::string& s, const PdfPage::SharedPart& shared) {
        const std::string form = form_of(shared, extent);
        if (form.empty()) {
            s += shared.content;
        } else {
            s += form;
            s += " Do\n";
        }
    });
    const std::size_t stream = write_object(stream_object(content));
    pages_.push_back({static_cast<std::uint32_t>(stream), static_cast<std::uint8_t>(part), page.width_, page.height_});
}

void PdfBook::write_cross_reference(std::size_t root, std::size_t info)
{
    // Its own entry is in it, as every object's.
    const std::size_t number = reserve();
    const std::uint64_t offset = written_;
    entries_[number - 1] = entry(at_offset, offset);
    // Each field as wide as its largest value needs; the first entry is
    // the free list's head, generation 65535.
    std::uint64_t largest = 0;
    for (const std::uint64_t e : entries_) largest = std::max(largest, (e >> 16) & ((std::uint64_t{1} << 46) - 1));
    int width = 1;
    while (width < 8 && (largest >> (8 * width)) != 0) ++width;
    const int row = 1 + width + 2;
    // Each row as its difference from the one above (the PNG predictor
    // "Up"), so that the high bytes the rows share deflate to nothing;
    // deflated as they come, a booklet's table being as long as its pages.
    std::string rows;
    std::string packed;
    bool deflated = deflater().start();
    std::vector<unsigned char> above(static_cast<std::size_t>(row), 0), current(static_cast<std::size_t>(row));
    auto put_row = [&](std::uint64_t kind, std::uint64_t field, std::uint64_t index) {
        current[0] = static_cast<unsigned char>(kind);
        for (int i = 0; i < width; ++i) current[static_cast<std::size_t>(1 + i)] = static_cast<unsigned char>(field >> (8 * (width - 1 - i)));
        current[static_cast<std::size_t>(row - 2)] = static_cast<unsigned char>(index >> 8);
        current[static_cast<std::size_t>(row - 1)] = static_cast<unsigned char>(index);
        rows += '\x02';
        for (std::size_t i = 0; i < current.size(); ++i) rows += static_cast<char>(static_cast<unsigned char>(current[i] - above[i]));
        above = current;
        if (rows.size() >= 16384) {
            deflated = deflated && deflater().feed(rows, false, packed);
            rows.clear();
        }
    };
    put_row(0, 0, 65535);
    for (const std::uint64_t e : entries_) {
        if (e >> entry_shift == 0) failed_ = true;  // a number given and never written
        put_row(e >> entry_shift, (e >> 16) & ((std::uint64_t{1} << 46) - 1), e & 0xffff);
    }
    if (!deflated || !deflater().feed(rows, true, packed)) {
        failed_ = true;
        return;
    }
    const std::string size = std::to_string(entries_.size() + 1);
    const std::string dictionary = "/Type /XRef /Size " + size + " /W [1 " + std::to_string(width) + " 2] /Root " + ref(root)
                                   + " /Info " + ref(info) + " /DecodeParms << /Columns " + std::to_string(row)
                                   + " /Predictor 12 >> ";
    write(numbered(number, "<< " + dictionary + "/Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n"
                               + packed + "\nendstream"));
    write("startxref\n" + std::to_string(offset) + "\n%%EOF\n");
}

bool PdfBook::finish(const std::function<void(PdfPage& foot, std::size_t number, std::size_t total)>& foot)
{
    std::string resources = "<< /Font << ";
    for (std::size_t i = 0; i < std::size(fonts); ++i) {
        resources += std::string(fonts[i].resource) + " " + ref(pack_object(font_object(i))) + " ";
    }
    resources += ">>";
    if (!form_objects_.empty()) {
        resources += " /XObject << ";
        for (std::size_t i = 0; i < form_objects_.size(); ++i) resources += "/X" + std::to_string(i + 1) + " " + ref(form_objects_[i]) + " ";
        resources += ">>";
    }
    resources += " >>";
    pack_object(resources, book_resources);
    const std::size_t info = pack_object(info_object(title_));
    // The parts in order, each page where it came in its part.
    std::stable_sort(pages_.begin(), pages_.end(), [](const Page& a, const Page& b) { return a.part < b.part; });
    // The size most pages have is the tree's, which they inherit.
    std::map<std::pair<float, float>, std::size_t> sizes;
    for (const Page& p : pages_) ++sizes[{p.width, p.height}];
    std::pair<float, float> common{0.0f, 0.0f};
    std::size_t most = 0;
    for (const auto& [size, n] : sizes) {
        if (n > most) {
            most = n;
            common = size;
        }
    }
    std::vector<std::uint32_t> kids;
    kids.reserve(pages_.size());
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        PdfPage feet(pages_[i].width, pages_[i].height);
        foot(feet, i + 1, pages_.size());
        if (!feet.sound()) failed_ = true;
        const std::size_t foot_stream = write_object(stream_object(feet.inline_stream()));
        std::string object = "<< /Type /Page /Parent " + ref(book_tree);
        if (pages_[i].width != common.first || pages_[i].height != common.second) {
            object += " /MediaBox [0 0 " + number(pages_[i].width) + " " + number(pages_[i].height) + "]";
        }
        object += " /Contents [" + ref(pages_[i].content) + " " + ref(foot_stream) + "] >>";
        kids.push_back(static_cast<std::uint32_t>(pack_object(object)));
    }
    const std::size_t catalog = pack_object("<< /Type /Catalog /Pages " + ref(book_tree) + " >>");
    write_object_stream();
    // The page tree a kid at a time, as write_object would write it whole.
    entries_[book_tree - 1] = entry(at_offset, written_);
    write(std::to_string(book_tree) + " 0 obj\n<< /Type /Pages /MediaBox [0 0 " + number(common.first) + " "
          + number(common.second) + "] /Resources " + ref(book_resources) + " /Kids [");
    for (const std::uint32_t kid : kids) write(ref(kid) + " ");
    write("] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n");
    write_cross_reference(catalog, info);
    return !failed_;
}

}  // namespace tbeam
