/*
 * Checks the localized texts against the English strings file itself. That table is parsed once,
 * apart from the lookups under test, and serves as the expected side: plain accessors must return
 * its texts, formatted keys must put their argument where the placeholder stands, and unknown keys
 * must fall back to the default or to the key. The comparisons hold only while the lookups answer
 * in English, because the expected texts come from en.lproj alone.
 */
#include "Configuration/Localizations.h"

#include "foundation/Bundle.h"
#include "foundation/StringsTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using brivant::localizedFormat;
using brivant::localizedString;

namespace {

// The English table as it ships, read without the bundle.
const fnd::StringsTable& englishTable() {
    // The initialiser runs on the first call only and later calls return the same object. The
    // tests depend on this when they compare an iterator from one call with the end iterator from
    // another.
    static const fnd::StringsTable table = [] {
        // A file that cannot be opened raises nothing here: the stream copy adds no characters and
        // the parser gets an empty text.
        std::ifstream file(fnd::Bundle::framework()->bundlePath() / "en.lproj" / "Localizations.strings");
        std::stringstream text;
        text << file.rdbuf();
        return fnd::parseStringsTable(text.str()).value();
    }();
    return table;
}

// Counts percent signs, not valid conversions: "%@" gives 1, "%@ of %@" gives 2, and an escaped
// "%%" also gives 2.
std::size_t placeholders(const std::string& text) {
    std::size_t count = 0;
    // Each search starts one past the last hit. When the hit is the final character, the start
    // equals the length, which find accepts and answers with npos, so the loop ends.
    for (auto at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

// Each row pairs an accessor with its key written out by hand, so an accessor wired to another key
// fails wherever the two texts differ.
TEST(Localizations, EveryPlainKeyHasItsAccessorAndATableText) {
    using namespace brivant::localizations;
    const struct {
        // The pointer type demands a reference as the result, which the address comparison at the
        // end of the loop needs.
        const std::string& (*accessor)();
        const char* key;
    } texts[] = {
        {&alert::errorTitle, "alert.errorTitle"},
        {&alert::okTitle, "alert.okTitle"},
        {&alert::cancelTitle, "alert.cancelTitle"},
        {&alert::confirmTitle, "alert.confirmTitle"},
        {&alert::retryTitle, "alert.retryTitle"},
        {&alert::genericItemName, "alert.genericItemName"},
        {&alert::yesTitle, "alert.yesTitle"},
        {&alert::noTitle, "alert.noTitle"},
        {&alert::unauthorizedTitle, "alert.unauthorizedTitle"},
        {&alert::deleteAppTitle, "alert.deleteAppTitle"},
        {&alert::deleteAppMessage, "alert.deleteAppMessage"},
        {&alert::deleteTitle, "alert.deleteTitle"},
        {&step::verifyStepConfiguration, "step.verifyStepConfiguration"},
        {&step::nextButtonTitle, "step.nextButtonTitle"},
        {&step::skipButtonTitle, "step.skipButtonTitle"},
        {&step::doneButtonTitle, "step.doneButtonTitle"},
        {&listStep::defaultEmptyText, "listStep.defaultEmptyText"},
        {&listSort::title, "listSort.title"},
        {&listSort::message, "listSort.message"},
        {&listSort::resetTitle, "listSort.resetTitle"},
        {&stackStep::urlActionsUnsupportedTitle, "stackStep.urlActionsUnsupportedTitle"},
        {&stackStep::urlActionsUnsupportedError, "stackStep.urlActionsUnsupportedError"},
        {&stackStep::nullStackStepItemError, "stackStep.nullStackStepItemError"},
        {&stackStep::stackStepItemTypeNotFound, "stackStep.stackStepItemTypeNotFound"},
        {&binaryConversion::generalError, "binaryConversion.generalError"},
        {&binaryConversion::invalidFileTypeError, "binaryConversion.invalidFileTypeError"},
        {&binaryConversion::fileURLNotProvidedError, "binaryConversion.fileURLNotProvidedError"},
        {&binaryConversion::unableToRemovePreviousError, "binaryConversion.unableToRemovePreviousError"},
        {&binaryConversion::unableToReplaceOriginalError, "binaryConversion.unableToReplaceOriginalError"},
        {&pdfImageRender::generalError, "pdfImageRender.generalError"},
        {&pdfStep::generalError, "pdfStep.generalError"},
        {&pdfStep::invalidUrlError, "pdfStep.invalidUrlError"},
        {&pdfStep::inAppName, "pdfStep.inAppName"},
        {&pdfStep::openPDF::title, "pdfStep.openPDF.title"},
        {&pdfStep::openPDF::message, "pdfStep.openPDF.message"},
        {&pdfStep::reopenTitle, "pdfStep.reopenTitle"},
        {&pdfStep::reopenSubtitle, "pdfStep.reopenSubtitle"},
        {&pdfStep::reopenButton, "pdfStep.reopenButton"},
        {&pdfOverlayStep::unableToSaveError, "pdfOverlayStep.unableToSaveError"},
        {&pdfOverlayStep::pageForOverlayNotFound, "pdfOverlayStep.pageForOverlayNotFound"},
        {&pdfOverlayStep::unableToAddSignature, "pdfOverlayStep.unableToAddSignature"},
        {&email::instructions, "email.instructions"},
        {&email::buttonTitle, "email.buttonTitle"},
        {&email::notConfiguredError, "email.notConfiguredError"},
        {&email::invalidAttachmentError, "email.invalidAttachmentError"},
        {&services::noServiceCanPerformTaskError, "services.noServiceCanPerformTaskError"},
        {&locationService::significantLocationChangeMonitoringUnavailableError,
         "locationService.significantLocationChangeMonitoringUnavailableError"},
        {&unsupportedStep::errorTitle, "unsupportedStep.errorTitle"},
        {&unsupportedStep::detailText, "unsupportedStep.detailText"},
        {&unsupportedStep::continueButtonTitle, "unsupportedStep.continueButtonTitle"},
        {&networkStep::enqueuedTitle, "networkStep.enqueuedTitle"},
        {&networkStep::enqueuedMessage, "networkStep.enqueuedMessage"},
        {&workflow::confirmCancelMessage, "workflow.confirmCancelMessage"},
        {&barcodeScanner::videoRecordingUnsupportedError, "barcodeScanner.videoRecordingUnsupportedError"},
        {&barcodeScanner::requiredBarcodesUnsupportedError, "barcodeScanner.requiredBarcodesUnsupportedError"},
        {&barcodeScanner::cameraPermissionDeniedError, "barcodeScanner.cameraPermissionDeniedError"},
        {&qrScanner::instructions, "qrScanner.instructions"},
        {&completion::checkboxAccessibility, "completion.checkboxAccessibility"},
    };
    // Pins the number of rows, so adding or dropping a key means changing this figure as well.
    ASSERT_EQ(std::size(texts), 58u);
    for (const auto& text : texts) {
        SCOPED_TRACE(text.key);
        auto entry = englishTable().find(text.key);
        // Fatal because the entry is dereferenced next. It leaves the whole test, so the keys
        // after a missing one go unchecked in that run.
        ASSERT_NE(entry, englishTable().end());
        EXPECT_FALSE(entry->second.empty());
        // A lookup that misses answers with the key, so comparing with the table's text also
        // catches an accessor that finds nothing.
        EXPECT_EQ(text.accessor(), entry->second);
        // Equal addresses show that both calls refer to one stored string instead of building a
        // new one each time.
        EXPECT_EQ(&text.accessor(), &text.accessor());
    }
}

TEST(Localizations, FormattedKeysHoldOnePlaceholderThatTakesTheArgument) {
    const char* keys[] = {
        "alert.deleteConfirmationTitle",
        "alert.deleteConfirmationMessage",
        "alert.unauthorizedMessage",
        "step.unsupportedStep",
        "unsupportedStep.unableToBuildStepText",
        "listSort.ascendingFieldTitle",
        "listSort.descendingFieldTitle",
        "systemAction.cannotOpenURLError",
        "workflowPresentation.workflowNotFoundError",
        "imageCaptureStep.unableToLoadTemplateError",
    };
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        auto entry = englishTable().find(key);
        ASSERT_NE(entry, englishTable().end());
        // One percent sign in all, together with the check below that "%@" occurs, rules out any
        // further conversion in the text.
        EXPECT_EQ(placeholders(entry->second), 1u);
        // Fatal because the replacement below would throw out_of_range if it were given npos as
        // its position.
        ASSERT_NE(entry->second.find("%@"), std::string::npos);

        std::string expected = entry->second;
        // The argument looks like a format itself, to show that inserted text is not expanded
        // again. A text such as "Delete %@?" has to become "Delete %d [x]?", with the "%d" left as
        // it is.
        expected.replace(expected.find("%@"), 2, "%d [x]");
        EXPECT_EQ(localizedFormat(key, std::nullopt, {"%d [x]"}), expected);
    }
}

TEST(Localizations, MissingKeysShowAsTheKeyOrTheDefault) {
    EXPECT_EQ(localizedString("alert.noSuchTitle"), "alert.noSuchTitle");
    // Without a default the key takes the place of the text, and as it holds no placeholder the
    // argument leaves no trace.
    EXPECT_EQ(localizedFormat("alert.noSuchTitle", std::nullopt, {"map"}), "alert.noSuchTitle");
    // The default is treated as a format too: its "%@" takes "map".
    EXPECT_EQ(localizedFormat("alert.noSuchTitle", "Remove %@?", {"map"}), "Remove map?");
    // A found text wins over the default.
    EXPECT_EQ(localizedFormat("alert.okTitle", "Fine", {}), englishTable().at("alert.okTitle"));
}
