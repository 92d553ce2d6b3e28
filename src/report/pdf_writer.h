// PDF 1.4 documents: a page of text in the standard Type 1 fonts (not
// embedded, so any reader has them), lines, outlines and dots, written as a
// file of its own or as one page of a book. The only part of the program
// that knows PDF syntax.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tbeam {

enum class Font { courier, helvetica, helvetica_bold };

// What a page holds, as its writer placed it, for the layout to be checked
// against: each text's box (from its font's ascender to its descender,
// its advance long, turned with the text) and each stroke as straight
// segments, in the page's coordinates.
struct TextBox {
    float left, top, right, bottom;
    std::string text;
};
struct Segment {
    float x1, y1, x2, y2;
};

class PdfPage {
public:
    // Points (1/72 inch); the origin is the top left corner and y grows
    // downwards, as a page is read.
    PdfPage(float width, float height) : width_(width), height_(height) {}

    float width() const { return width_; }
    float height() const { return height_; }

    // `text` is Windows-1252 (WinAnsi), the encoding of the standard fonts:
    // "\xb7" is the middle dot. (x, y) is the start of its baseline.
    void text(float x, float y, Font font, float size, std::string_view text);
    // The same, read from bottom to top: (x, y) is the start of a baseline
    // that runs upwards, the letters standing to its left.
    void text_up(float x, float y, Font font, float size, std::string_view text);
    void line(float x1, float y1, float x2, float y2, float width);
    // A line of `dash` points drawn, `gap` points left out, and so on.
    void dashed_line(float x1, float y1, float x2, float y2, float width, float dash, float gap);
    // A closed outline, filled in grey (0 black to 1 white) under it.
    void polygon(const std::vector<std::pair<float, float>>& points, float width, float fill_grey);
    // A filled circle, as four Bezier quarters.
    void dot(float x, float y, float radius);

    // What `other` (a page of the same size) has drawn, drawn here after
    // what this page has: a drawing tried on a page of its own is kept
    // without drawing it again.
    void append(const PdfPage& other);

    // The document's title, which viewers and print queues show for it:
    // UTF-8, any character.
    void set_title(std::string title) { title_ = std::move(title); }

    // The whole file: same page, same bytes (no dates, no random ids).
    // Empty when a number that is not finite was given to any call above:
    // that is a fault of the layout, and such a page is never written.
    std::string document() const;
    // The document of several pages, in order, the first's title its own;
    // of one, that page's document.
    static std::string document(const std::vector<PdfPage>& pages);
    bool sound() const { return sound_; }
    // Whether every point drawn so far lies within the rectangle.
    bool inside(float left, float top, float right, float bottom) const;
    // The lowest point drawn so far (of a text, its baseline's start).
    float lowest() const { return high_y_; }

    // The advance of text in Courier, every character the same.
    static float courier_width(float size, std::size_t characters) { return 0.6f * size * static_cast<float>(characters); }
    // The advance of a Windows-1252 text in any of the page's fonts.
    static float text_width(Font font, float size, std::string_view text);

    const std::vector<TextBox>& text_boxes() const { return text_boxes_; }
    // The lines, the outlines' edges and the dots' enclosing squares.
    const std::vector<Segment>& segments() const { return segments_; }

private:
    friend class PdfBook;
    void put(std::initializer_list<std::string_view> pieces);
    void point(float x, float y);
    std::string figure(float value);

    float width_;
    float height_;
    std::string content_;
    std::string title_;
    std::vector<TextBox> text_boxes_;
    std::vector<Segment> segments_;
    bool sound_ = true;
    float low_x_ = std::numeric_limits<float>::infinity();
    float high_x_ = -std::numeric_limits<float>::infinity();
    float low_y_ = std::numeric_limits<float>::infinity();
    float high_y_ = -std::numeric_limits<float>::infinity();
};

// A document of many pages, written to a file as the pages come, so that
// only where each object lies is kept in memory: pages come in parts (the
// summary 0, the cases 1) and stand part after part, each in the order it
// came; every page's foot is drawn at the end, when the count is known.
class PdfBook {
public:
    explicit PdfBook(std::FILE* out);
    PdfBook(const PdfBook&) = delete;
    PdfBook& operator=(const PdfBook&) = delete;

    void set_title(std::string title) { title_ = std::move(title); }
    void add(const PdfPage& page, int part);
    // Draws each page's foot on an empty page of its size (numbers from
    // 1), then writes the rest of the file. False when a page was refused
    // (a number not finite) or the file could not be written.
    bool finish(const std::function<void(PdfPage& foot, std::size_t number, std::size_t total)>& foot);

private:
    struct Page {
        std::uint32_t content;
        std::uint8_t part;
        float width;
        float height;
    };
    void write(std::string_view bytes);
    std::size_t write_object(const std::string& object);

    std::FILE* out_;
    std::uint64_t written_ = 0;
    std::vector<std::uint64_t> offsets_;  // of objects 1, 2, ...
    std::vector<Page> pages_;
    std::string title_;
    bool failed_ = false;
};

}  // namespace tbeam
