#pragma once

#include "Network/AsyncTask.h"

#include <string>
#include <variant>
#include <vector>

namespace brivant {

// Another app that can open a PDF: its identifier towards the task service and the name shown to the user.
struct PDFExternalApp {
    std::string appId;
    std::string appName;
    bool operator==(const PDFExternalApp&) const = default;
};

// The step's own screen.
struct PDFInApp {
    bool operator==(const PDFInApp&) const = default;
};

// Where a PDF may be opened.
using PDFAppOption = std::variant<PDFExternalApp, PDFInApp>;

// Lists the ways in which the user may open a PDF, in the order they are to be offered.
class PDFListAppsTask : public AsyncTask {
public:
    using Response = std::vector<PDFAppOption>;
    using Input = std::monostate;

    const Input& input() const { return input_; }

private:
    Input input_;
};

struct PDFViewInput {
    std::string filePath;
    std::string appId;
};

// Opens the local file in the app named by the input; success carries nothing.
class PDFViewerTask : public AsyncTask {
public:
    using Response = std::monostate;
    using Input = PDFViewInput;

    explicit PDFViewerTask(PDFViewInput input) : input_(std::move(input)) {}
    const Input& input() const { return input_; }

private:
    Input input_;
};

} // namespace brivant
