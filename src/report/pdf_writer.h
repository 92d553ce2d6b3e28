// PDF documents: a page of text in the standard Type 1 fonts (not
// embedded, so any reader has them), lines, outlines and dots, written as a
// file of its own (PDF 1.4) or as one page of a book (PDF 1.5). The only
// part of the program that knows PDF syntax.
//
// The content is written small, since a booklet has thousands of pages:
// a state (font, line width, grey, dash) is set only where it changes,
// numbers lose their trailing zeros, and a dot is the unit circle scaled.
// A book writes a page's shared parts once (below).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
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

    // A shared part: what is drawn between these two calls (in the page's
    // coordinates, as ever) stands alike on many pages of a book, the same
    // labels and headings, perhaps elsewhere on the page. A book writes it
    // once, as a form, and places it on every page that has it; a
    // document of its own draws it in place. It starts from the default
    // state and cannot change the page's. States:
    //   drawing -- begin_shared(x, y) --> in a shared part, (x, y) its
    //   origin -- end_shared() --> drawing.
    // A call out of turn (a part begun in a part, ended outside one, or a
    // page written with one open) makes the page unsound: it is a fault of
    // the layout, and such a page is never written.
    void begin_shared(float x, float y);
    void end_shared();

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
    bool sound() const { return sound_ && !in_shared_; }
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

    // What the operators written so far have set, so that each is written
    // only where it changes; lengths in hundredths of a point, as written.
    struct State {
        int font = -1;  // none set yet
        long long font_size = 0;
        long long line_width = 100;  // the defaults of a page and of a form
        long long fill = 0;
        long long dash = 0;  // 0: solid
        long long gap = 0;
    };
    // A shared part: its operators, its origin, its scale (in hundredths,
    // 100 as drawn) and where it stands in the page's own content.
    struct SharedPart {
        std::size_t at;
        long long x, y;
        long long scale;
        std::string content;
    };

    std::string& out() { return in_shared_ ? shared_.back().content : content_; }
    void put(std::initializer_list<std::string_view> pieces);
    // A length in hundredths; a number not finite or beyond any page makes
    // the page unsound, and counts 0.
    long long hundredths(float value);
    void put_number(long long hundredths);
    void point(float x, float y);
    // A point's place in the page's extent, written or not.
    void point_seen(float x, float y);
    void set_font(Font font, float size);
    // A state of one number, written with `op` where it changes.
    void set_state(long long& held, float value, std::string_view op);
    void set_line_width(float width);
    void set_fill(float grey);
    void set_dash(float dash, float gap);
    // Back to the default state: before a shared part, and at the end of
    // a stream, which the next stream of the same page carries on.
    void restore_defaults();
    // The operators that set the defaults again after `state`.
    static std::string back_to_defaults(const State& state);
    long long origin_x() const;
    long long origin_y() const;
    // The content stream whole, each shared part as `place` writes it
    // given the part; ending in the default state.
    template <class Place>
    std::string stream(Place&& place) const;
    std::string inline_stream() const;

    float width_;
    float height_;
    std::string content_;
    std::vector<SharedPart> shared_;
    bool in_shared_ = false;
    State state_;
    State page_state_;  // the page's, kept while a shared part is drawn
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
// PDF 1.5: the objects that are not streams (each page's dictionary, the
// fonts, the catalog) are packed, a hundred at a time, into compressed
// object streams, and the cross-reference is a compressed stream too; a
// page then costs little more than its content.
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
    // A number for an object written later.
    std::size_t reserve();
    // Writes an object where the file now ends, under a reserved number or
    // a new one; returns the number.
    std::size_t write_object(const std::string& object, std::size_t number = 0);
    // Puts an object that is not a stream into the object stream being
    // filled, under a reserved number or a new one; returns the number.
    std::size_t pack_object(const std::string& object, std::size_t number = 0);
    // Writes the object stream being filled, if it holds any.
    void write_object_stream();
    void write_cross_reference(std::size_t root, std::size_t info);
    // The name of the form of a shared part, written at its first use;
    // empty past a bound on how many there are, the part then drawn in
    // place (pages that share nothing would fill memory with forms).
    std::string form_of(const PdfPage::SharedPart& part, float extent);

    std::FILE* out_;
    std::unordered_map<std::string, std::string> forms_;  // a part's operators, its form's name
    std::vector<std::size_t> form_objects_;
    std::uint64_t written_ = 0;
    // Where each object of 1, 2, ... lies, as its cross-reference entry:
    // the kind in the top two bits (0 not yet written, 1 at an offset, 2
    // in an object stream), then the offset, or the object stream's number
    // and the place in it in the low 16 bits.
    std::vector<std::uint64_t> entries_;
    // The object stream being filled: its number (0 none yet), the numbers
    // and offsets of its objects, the objects.
    struct Packing {
        std::size_t number = 0;
        std::size_t count = 0;
        std::string index;
        std::string objects;
    } packing_;
    std::vector<Page> pages_;
    std::string title_;
    bool failed_ = false;
};

}  // namespace tbeam
