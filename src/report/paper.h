// The sheets a page is laid out for.
#pragma once

namespace tbeam {

enum class Paper { a4, letter };

// Width and height in points (1/72 inch).
struct PaperSize {
    float width;
    float height;
};

inline PaperSize paper_size(Paper paper)
{
    return paper == Paper::letter ? PaperSize{612.0f, 792.0f} : PaperSize{595.28f, 841.89f};
}

}  // namespace tbeam
