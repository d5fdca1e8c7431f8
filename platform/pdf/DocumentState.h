#pragma once

// The libraries behind a document; included by this area's sources only.

#include "foundation/Data.h"
#include "pdf/Page.h"

#include <poppler.h>
#include <qpdf/QPDF.hh>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pdf {

struct GObjectRelease {
    void operator()(gpointer object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
using PopplerDocumentPtr = std::unique_ptr<PopplerDocument, GObjectRelease>;
using PopplerPagePtr = std::unique_ptr<PopplerPage, GObjectRelease>;

// Every call into poppler or qpdf for one document holds `mutex`.
struct DocumentState {
    std::recursive_mutex mutex;
    fnd::Data original;
    std::string password;
    bool encrypted = false;
    bool locked = false;
    // The file's structure as read; its input is `original`, which must outlive it.
    std::unique_ptr<QPDF> structure;
    // What is drawn and searched: the original, or the written file once annotations changed.
    PopplerDocumentPtr rendering;
    bool renderingStale = false;

    // Opens both readers with the password; false when it does not open the document or its content passes the
    // limits.
    bool open(const std::string& password);
    // Replaces what is drawn by these bytes.
    bool render(const fnd::Data& bytes);
    PopplerPagePtr popplerPage(int index) const;
    // Opens `bytes` with the document's password for writing; none (and whether a password is what it lacks) when
    // qpdf cannot read them.
    std::unique_ptr<QPDF> reader(const fnd::Data& bytes, bool* needsPassword = nullptr) const;
};

// A page's box in page space (missing boxes fall back as DisplayBox says) and its rotation, read with qpdf.
ui::Rect pageBox(QPDF& pdf, int index, DisplayBox box);
int pageRotation(QPDF& pdf, int index);

} // namespace pdf
