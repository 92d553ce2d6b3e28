// Compiled as C++17: libqpdf 11's headers do not build as C++20 with clang 14.
#include "pdf_check.h"

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>

namespace {

// Judges content streams as qpdf hands over their objects one by one; `sound` can only go from
// true to false, so one instance can cover several pages.
class ContentCheck : public QPDFObjectHandle::ParserCallbacks {
public:
    explicit ContentCheck(const std::set<std::string>& operators) : operators_(operators) {}
    void handleObject(QPDFObjectHandle object) override
    {
        if (object.isOperator()) {
            sound = sound && operators_.count(object.getOperatorValue()) > 0;
        } else if (object.isNumber()) {
            sound = sound && std::isfinite(object.getNumericValue());
        }
    }
    void handleEOF() override {}
    bool sound = true;

private:
    // Only a reference: the caller's set must outlive the checker.
    const std::set<std::string>& operators_;
};

}  // namespace

bool pdf_is_sound(const std::string& pdf, const std::set<std::string>& operators)
{
    try {
        QPDF doc;
        // Silences the printing only; warnings are still recorded for anyWarnings() below.
        doc.setSuppressWarnings(true);
        doc.processMemoryFile("page", pdf.data(), pdf.size());
        const auto pages = QPDFPageDocumentHelper(doc).getAllPages();
        // A case's page, and a second where its drawing has a page of its own.
        if (pages.empty() || pages.size() > 2) return false;
        ContentCheck content(operators);
        for (auto page : pages) page.parseContents(&content);
        QPDFWriter writer(doc);
        // The bytes are dropped; writing makes qpdf walk objects that the page contents never
        // touch.
        Pl_Discard discard;
        writer.setOutputPipeline(&discard);
        writer.write();
        // Asked after the write, so warnings raised by writing count too.
        return content.sound && !doc.anyWarnings();
    } catch (const std::exception&) {
        // A file that qpdf throws on counts as unsound.
        return false;
    }
}
