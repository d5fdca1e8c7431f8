// Runs the example host program as a user would from the command line.

#include "HostBundle.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct HostRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string exampleFileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The host built beside these tests, or another build of it that BRIVANT_EXAMPLE_HOST names: CI also runs these
// tests through a build without sanitizers, whose faults (a library writing past our buffer) sanitizers hide.
std::string exampleHostProgram() {
    const char* other = std::getenv("BRIVANT_EXAMPLE_HOST");
    return other != nullptr && *other != '\0' ? other : BRIVANT_EXAMPLE_HOST;
}

// The host program with the arguments, its output streams kept in the directory.
HostRun runExampleHost(const std::filesystem::path& directory, const std::vector<std::string>& arguments) {
    std::string command = "'" + exampleHostProgram() + "'";
    for (const auto& argument : arguments) {
        command += " '" + argument + "'";
    }
    auto out = directory / "out.txt";
    auto err = directory / "err.txt";
    command += " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    int raw = std::system(command.c_str());
    HostRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = exampleFileText(out);
    run.err = exampleFileText(err);
    return run;
}

std::filesystem::path writeExampleFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The container is the user's alone, as a phone's app container is: its folders 0700, its files 0600.
void expectPrivateContainer(const std::filesystem::path& home) {
    std::vector<std::filesystem::path> entries{home};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        entries.push_back(entry.path());
    }
    for (const auto& path : entries) {
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, S_ISDIR(info.st_mode) ? 0700u : 0600u) << path;
    }
}

// The run's transcript against the committed one (re-recorded on request).
void expectTranscript(const HostRun& run, const std::filesystem::path& committed) {
    auto expected = exampleFileText(committed);
    if (std::getenv("BRIVANT_UPDATE_REFERENCE_IMAGES") != nullptr) {
        writeExampleFile(committed, run.out);
        expected = run.out;
    }
    EXPECT_EQ(run.out, expected);
}

// Looks at one drawn screen beyond its reference picture: its file's stem and its pixels.
using ScreenCheck = std::function<void(const std::string& name, const ui::Bitmap& pixels)>;

// Every screen drawn against its reference picture.
void expectScreens(const std::filesystem::path& screens, const std::filesystem::path& references,
                   const ScreenCheck& check = {}) {
    std::vector<std::filesystem::path> drawn;
    for (const auto& entry : std::filesystem::directory_iterator(screens)) {
        drawn.push_back(entry.path());
    }
    std::sort(drawn.begin(), drawn.end());
    ASSERT_FALSE(drawn.empty());
    for (const auto& file : drawn) {
        SCOPED_TRACE(file.filename().string());
        auto image = ui::Image::fromFile(file);
        ASSERT_NE(image, nullptr);
        testsupport::expectMatchesReference(*image, references, file.stem().string());
        if (check) {
            check(file.stem().string(), image->bitmap());
        }
    }
}

// A definition of an example folder ("app", "gallery") run through a script beside it, its transcript and every screen
// drawn against the committed ones.
void expectRecordedTour(const std::string& folder, const std::string& definition, const std::string& script,
                        const std::string& transcript, const std::string& references,
                        const std::vector<std::string>& options = {}, const ScreenCheck& check = {}) {
    testsupport::TempDirectory work;
    auto app = testsupport::sourcePath("examples/" + folder);
    auto screens = work.path() / "screens";
    std::vector<std::string> arguments{(app / definition).string(),
                                       "--home",
                                       (work.path() / "home").string(),
                                       "--fresh",
                                       "--script",
                                       (app / script).string(),
                                       "--screens",
                                       screens.string(),
                                       "--language",
                                       "en",
                                       "--example-server"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    auto run = runExampleHost(work.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    expectTranscript(run, app / transcript);
    expectScreens(screens, app / references, check);
}

double relativeLuminance(const ui::Bitmap::Pixel& pixel) {
    auto linear = [](std::uint8_t channel) {
        double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(pixel.red) + 0.7152 * linear(pixel.green) + 0.0722 * linear(pixel.blue);
}

// The colour most pixels of the band of rows have: a bar's background, whatever its texts and buttons.
ui::Bitmap::Pixel dominantColour(const ui::Bitmap& pixels, int top, int bottom) {
    std::map<std::uint32_t, int> counts;
    for (int y = top; y < bottom && y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            auto p = pixels.pixel(x, y);
            ++counts[(std::uint32_t(p.red) << 16) | (std::uint32_t(p.green) << 8) | p.blue];
        }
    }
    auto most = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most == counts.end()) {
        return {};
    }
    return {std::uint8_t(most->first >> 16), std::uint8_t(most->first >> 8), std::uint8_t(most->first), 255};
}

// The top 44 points of a phone screen (390 points wide) hold its navigation bar, which in the dark is no lighter
// than a contrast of 1.5 to the theme's dark bar colour: a light bar (or a light card's bar) stands out at more than
// 10. Screens without a bar (the scanner's camera) are named.
ScreenCheck darkNavigationBar(std::vector<std::string> withoutBar, ui::Bitmap::Pixel darkBar) {
    return [withoutBar = std::move(withoutBar), darkBar](const std::string& name, const ui::Bitmap& pixels) {
        for (const auto& screen : withoutBar) {
            if (name.ends_with(screen)) {
                return;
            }
        }
        const double scale = pixels.width() / 390.0;
        auto bar = dominantColour(pixels, 0, int(44 * scale));
        double lighter = std::max(relativeLuminance(bar), relativeLuminance(darkBar));
        double darker = std::min(relativeLuminance(bar), relativeLuminance(darkBar));
        EXPECT_LT((lighter + 0.05) / (darker + 0.05), 1.5)
            << name << ": the navigation bar is #" << std::hex << std::setfill('0') << std::setw(2) << int(bar.red)
            << std::setw(2) << int(bar.green) << std::setw(2) << int(bar.blue);
    };
}

} // namespace

TEST(ExampleApp, Tour) {
    testsupport::TempDirectory work;
    auto app = testsupport::sourcePath("examples/app");
    auto screens = work.path() / "screens";
    auto home = work.path() / "home";
    auto run = runExampleHost(work.path(), {(app / "app.json").string(), "--home", home.string(), "--fresh", "--script",
                                            (app / "tour.script").string(), "--screens", screens.string(), "--language",
                                            "en", "--example-server"});
    ASSERT_EQ(run.status, 0) << run.err;
    expectTranscript(run, app / "tour.transcript");

    // What the network steps sent reached the example server: the typed account (its password, under a name that
    // says nothing, masked by its secure entry where it is kept), the signature the inspection's upload asked for,
    // the photo of the posted notice and the recorded film, converted to MP4.
    std::string signIn;
    bool signature = false;
    bool noticePhoto = false;
    bool film = false;
    for (const auto& entry : std::filesystem::directory_iterator(home / "example-server" / "uploads")) {
        auto name = entry.path().filename().string();
        auto text = exampleFileText(entry.path());
        if (name.find("POST_session") != std::string::npos) {
            signIn = text;
        }
        signature = signature || (name.find("PUT_uploads_inspector-signature_jpg") != std::string::npos &&
                                  text.size() > 2 && text.substr(0, 2) == "\xff\xd8");
        noticePhoto = noticePhoto || (name.find("PUT_uploads_posted-notice_jpg") != std::string::npos &&
                                      text.size() > 2 && text.substr(0, 2) == "\xff\xd8");
        film = film || (name.find("PUT_uploads_quay-walk_mp4") != std::string::npos && text.size() > 8 &&
                        text.substr(4, 4) == "ftyp");
    }
    EXPECT_NE(signIn.find("\"harbourmaster-7\""), std::string::npos) << signIn;
    EXPECT_NE(signIn.find("\"***\""), std::string::npos) << signIn;
    EXPECT_EQ(signIn.find("quay-secret"), std::string::npos) << "the password is never kept in the clear";
    EXPECT_EQ(run.err.find("quay-secret"), std::string::npos) << "nor logged";
    EXPECT_EQ(run.err.find("\"quay-map\""), std::string::npos)
        << "the intro's picture is the host's own, never requested";
    EXPECT_TRUE(signature) << "the signature's JPEG was sent where the server asked";
    EXPECT_TRUE(noticePhoto) << "the photo taken under the served template was sent too";
    EXPECT_TRUE(film) << "the film was converted and sent";
    expectPrivateContainer(home);

    // The harbour rules handed to the phone's Files app are the served document.
    std::vector<std::string> handedOver;
    for (const auto& entry : std::filesystem::directory_iterator(home / "Files")) {
        handedOver.push_back(exampleFileText(entry.path()));
    }
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver.front(),
              exampleFileText(testsupport::sourcePath("examples/server/files/documents/harbour-rules.pdf")));

    expectScreens(screens, app / "screens");
}

// The inspection is sent once: its completion page, in a tab, offers no way back to the upload step, which would
// send the report again when it reappeared.
TEST(ExampleApp, ARecordedInspectionIsNotSentAgain) {
    testsupport::TempDirectory work;
    auto home = work.path() / "home";
    auto app = testsupport::sourcePath("examples/app/app.json");
    auto script = writeExampleFile(work.path() / "script.txt", "tap \"Next\"\n"
                                                               "wait 2\n"
                                                               "tap \"Next\"\n"
                                                               "tap \"South quay\"\n"
                                                               "tap \"Next\"\n"
                                                               "tap \"No\"\n"
                                                               "tap \"Next\"\n"
                                                               "draw\n"
                                                               "tap \"Next\"\n"
                                                               "expect \"The inspection has been recorded.\"\n"
                                                               "back\n");
    auto run = runExampleHost(work.path(), {app.string(), "--home", home.string(), "--fresh", "--example-server",
                                            "--script", script.string()});
    EXPECT_EQ(run.status, 1) << run.err << run.out;
    EXPECT_NE(run.err.find("no back button"), std::string::npos) << run.err;
    int reports = 0, signatures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home / "example-server" / "uploads")) {
        auto name = entry.path().filename().string();
        reports += name.find("POST_inspections") != std::string::npos;
        signatures += name.find("PUT_uploads_inspector-signature_jpg") != std::string::npos;
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(signatures, 1);
}

// The system's own screens are named in the transcript by what they are: the mail composer and the player.
TEST(ExampleApp, TheMailComposerAndThePlayerAreNamedInTheTranscript) {
    testsupport::TempDirectory work;
    auto home = work.path() / "home";
    auto app = testsupport::sourcePath("examples/app/app.json");
    auto page = testsupport::sourcePath("examples/server/files/quay-map.png");
    std::string pages = "pages \"" + page.string() + "\"\n";
    auto script = writeExampleFile(work.path() / "script.txt",
                                   "tap \"Next\"\nwait 2\ntap \"Report damage\"\ntap \"Mooring line\"\n" + pages +
                                       "tap \"Northern Light\"\ntap \"Next\"\ntap \"Write e-mail\"\nmail sent\n"
                                       "link \"harbourside://open?uuid=18\"\ntap \"The quay in a minute\"\nback\n");
    auto run = runExampleHost(work.path(), {app.string(), "--home", home.string(), "--fresh", "--example-server",
                                            "--script", script.string()});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find(": mail \"Harbourside Inspections - Report damage\"\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(": player \"\"\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(": list \"Harbourside Inspections - Report damage\""), std::string::npos) << run.out;
}

// The small list-style app, then the primary-workflow app a link downloads, its secondary workflows opened by the
// symbol-only button's label.
TEST(ExampleApp, CrewTour) {
    expectRecordedTour("app", "crew.json", "crew.script", "crew.transcript", "crew-screens");
}

// The tour on a tablet (from 768 points wide): the tabs as a sidebar beside their workflow, the welcome and the
// display steps as form sheets, the camera steps in a margin container, a button below a sheet's fold scrolled to.
TEST(ExampleApp, TabletTour) {
    expectRecordedTour("app", "app.json", "tour.script", "tablet.transcript", "tablet-screens", {"--size", "768x1024"});
}

// The list-style app on a tablet in the dark: the list and its workflows in a margin container, the secondary
// workflows of the downloaded app in a popover under their button.
TEST(ExampleApp, CrewTabletTour) {
    expectRecordedTour("app", "crew.json", "crew.script", "crew-tablet.transcript", "crew-tablet-screens",
                       {"--size", "768x1024", "--dark"});
}

// On a large tablet the list app's workflows are centred sheets narrower than the signature pad, which takes its
// width from the window: the skipper signs inside the sheet all the same, and the count goes out as a whole number.
TEST(ExampleApp, CrewSignsInsideALargeTabletSheet) {
    testsupport::TempDirectory work;
    auto app = testsupport::sourcePath("examples/app");
    auto home = work.path() / "home";
    auto run = runExampleHost(work.path(), {(app / "crew.json").string(), "--home", home.string(), "--fresh",
                                            "--script", (app / "crew.script").string(), "--language", "en",
                                            "--example-server", "--size", "1024x1366"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, exampleFileText(app / "crew-tablet.transcript"));
    auto sent = exampleFileText(home / "example-server" / "uploads" / "001-POST_crew-lists.json");
    EXPECT_NE(sent.find("\"crew\": 4\n"), std::string::npos) << sent;
}

// The phone tour in the dark: the same walk and transcript as in the light, no screen with a light navigation bar.
TEST(ExampleApp, DarkTour) {
    // The dark primary_nav_bar_background_color of the example theme.
    expectRecordedTour("app", "app.json", "tour.script", "tour.transcript", "dark-screens", {"--dark"},
                       darkNavigationBar({"qr-scanner"}, {0x0A, 0x14, 0x22, 255}));
}

// The gallery: every option a definition can set, every kind of step, row and answer, a list-style app downloaded by
// a link and a primary-workflow app loaded by the scanner.
TEST(ExampleApp, GalleryTour) {
    expectRecordedTour("gallery", "gallery.json", "tour.script", "tour.transcript", "screens");
}

// The gallery in the dark: the same walk and transcript, no screen with a light navigation bar.
TEST(ExampleApp, GalleryDarkTour) {
    // The gallery theme's dark primary_nav_bar_background_color.
    expectRecordedTour("gallery", "gallery.json", "tour.script", "tour.transcript", "dark-screens", {"--dark"},
                       darkNavigationBar({"qr-scanner"}, {0x0E, 0x1A, 0x19, 255}));
}

// The gallery on a tablet: the tabs as a sidebar, sheets as centred cards, the secondary workflows in a popover.
TEST(ExampleApp, GalleryTabletTour) {
    expectRecordedTour("gallery", "gallery.json", "tour.script", "tablet.transcript", "tablet-screens",
                       {"--size", "768x1024"});
}

// The gallery on a small phone (320x568), in the light only: controls scrolled clear of the tab bar and the footer,
// long texts wrapping and scrolling.
TEST(ExampleApp, GallerySmallPhoneTour) {
    expectRecordedTour("gallery", "gallery.json", "tour.script", "tour.transcript", "small-screens",
                       {"--size", "320x568"});
}

TEST(ExampleApp, BadInput) {
    testsupport::TempDirectory work;
    auto app = testsupport::sourcePath("examples/app");
    auto home = work.path() / "home";
    struct Case {
        const char* name;
        const char* script;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"an unknown command", "# greeting\nwave \"hello\"\n", 1, "line 2: unknown command \"wave\""},
        {"a missing target", "\ntap \"Nowhere\"\n", 1, "line 2: nothing titled \"Nowhere\""},
        {"a failed expectation", "expect \"Moon base\"\n", 1, "line 1: \"Moon base\" is not shown"},
        {"a position without longitude", "location 52.1\n", 1, "line 1: location takes a latitude and a longitude"},
        {"mail without a composer", "mail sent\n", 1, "line 1: no mail is being written"},
        {"a stroke without an area", "draw\n", 1, "line 1: no signature or drawing area"},
        {"a return key without a field", "return\n", 1, "line 1: no text is being edited"},
        {"a scan without a document camera", "pages \"page.png\"\n", 1, "line 1: no document camera is open"},
        {"a picture that is not there", "camera \"missing.png\"\n", 1, "line 1: cannot read the image missing.png"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto script = writeExampleFile(work.path() / "script.txt", row.script);
        // The example server serves what the app needs to open (its template pictures).
        auto run = runExampleHost(work.path(), {(app / "app.json").string(), "--home", home.string(), "--fresh",
                                                "--example-server", "--script", script.string()});
        EXPECT_EQ(run.status, row.status);
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("shown:"), std::string::npos) << "lists what the screen shows";
    }

    // A definition that does not load stops before the app runs, and its container is never made.
    std::filesystem::remove_all(home);
    auto broken = writeExampleFile(work.path() / "broken.json", R"({"id": 3, "servers": []})");
    auto run = runExampleHost(work.path(), {broken.string(), "--home", home.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("No name element"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(home));

    // One that parses but whose step cannot be built shows the error screen, and the run ends there.
    const std::pair<const char*, const char*> unbuildable[] = {
        {R"({"type": "pdfViewer", "identifier": "rules", "uuid": "u1", "pdfURL": 42})", "Invalid PDF URL"},
        {R"({"type": "list", "identifier": "berths", "uuid": "u1", "items": [{"text": "North quay"}]})",
         "missing required 'id'"},
    };
    for (const auto& [step, cause] : unbuildable) {
        SCOPED_TRACE(step);
        auto definition = writeExampleFile(
            work.path() / "unbuildable.json",
            std::string(R"({"id": 6, "name": "Quay", "servers": [], "navigationStyle": "list", "workflows": [)"
                        R"({"id": 1, "identifier": "rules", "name": "Rules", "steps": [)") +
                step + "]}]}");
        auto script = writeExampleFile(work.path() / "script.txt", "tap \"OK\"\n");
        run = runExampleHost(work.path(),
                             {definition.string(), "--home", home.string(), "--fresh", "--script", script.string()});
        EXPECT_EQ(run.status, 2) << run.out;
        auto errorLine = run.out.find("\nscreen 1: error \"");
        ASSERT_NE(errorLine, std::string::npos) << run.out;
        auto said = run.out.find(cause, errorLine);
        EXPECT_NE(said, std::string::npos) << run.out;
        EXPECT_EQ(run.out.find('\n', said), run.out.size() - 1) << "the error line ends the transcript";
        EXPECT_NE(run.err.find(cause), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("tap \"OK\""), std::string::npos) << "the script never runs";
    }

    // Texts of the definition cannot steer the terminal.
    auto steering = writeExampleFile(
        work.path() / "steering.json",
        R"({"id": 5, "name": "Quay\u001b[2J", "servers": [], "navigationStyle": "list", "workflows": []})");
    run = runExampleHost(work.path(), {steering.string(), "--home", home.string(), "--fresh"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("app: Quay\\x1b[2J (id 5)"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);

    // Neither a directory nor a FIFO is read.
    auto fifo = work.path() / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& path : {work.path(), fifo}) {
        run = runExampleHost(work.path(), {path.string(), "--home", home.string()});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("is not a regular file"), std::string::npos) << run.err;
    }
}

// A host without the framework bundle hears from its scene's connection, with one error naming what is missing, rather
// than running with keys for texts; it ends with its own status, having printed all it printed before.
TEST(ExampleApp, WithoutTheFrameworkBundleTheAppDoesNotStart) {
    testsupport::TempDirectory work;
    auto app = testsupport::sourcePath("examples/app/app.json");
    const auto bundle = work.path() / "resources";
    const char* given = std::getenv("BRIVANT_RESOURCES");
    const std::string kept = given ? given : "";
    ::setenv("BRIVANT_RESOURCES", bundle.c_str(), 1);
    // No folder, then one without its localisation tables.
    for (const auto& missing : {bundle, bundle / "en.lproj" / "Localizations.strings"}) {
        auto run = runExampleHost(work.path(), {app.string(), "--home", (work.path() / "home").string()});
        EXPECT_EQ(run.status, 2) << run.err;
        const std::string error = "The app cannot start: The framework bundle";
        ASSERT_NE(run.err.find(error), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(missing.string(), run.err.find(error)), std::string::npos) << run.err;
        EXPECT_EQ(run.out.rfind("app: Harbourside Inspections (id ", 0), 0u) << run.out;
        EXPECT_EQ(run.out.find("screen"), std::string::npos) << run.out;
        std::filesystem::create_directories(bundle);
        std::filesystem::copy_file(testsupport::sourcePath("resources/Info.json"), bundle / "Info.json",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    if (given) {
        ::setenv("BRIVANT_RESOURCES", kept.c_str(), 1);
    } else {
        ::unsetenv("BRIVANT_RESOURCES");
    }
}

namespace {

// A definition file changed from the example's: the same app (same id) with another text on its first row.
std::filesystem::path renamedCrewDefinition(const std::filesystem::path& directory) {
    auto text = exampleFileText(testsupport::sourcePath("examples/app/crew.json"));
    auto at = text.find("Start a shift");
    text.replace(at, std::string("Start a shift").size(), "Begin a shift");
    return writeExampleFile(directory / "renamed.json", text);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

TEST(ExampleApp, SecondRunStartsFromTheCache) {
    testsupport::TempDirectory work;
    auto home = work.path() / "home";
    auto crew = testsupport::sourcePath("examples/app/crew.json");
    auto script = writeExampleFile(work.path() / "script.txt", "expect \"Start a shift\"\n");
    auto first = runExampleHost(work.path(), {crew.string(), "--home", home.string(), "--fresh", "--script",
                                              script.string(), "--example-server"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("definition: file\nscreen 1: list"), std::string::npos) << first.out;

    // A container an earlier version left readable by others is closed, throughout: its keychain, settings and
    // documents too.
    using std::filesystem::perms;
    const auto openFolder =
        perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec;
    std::filesystem::permissions(home, openFolder);
    std::size_t loosened = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        std::filesystem::permissions(entry.path(), entry.is_directory() ? openFolder
                                                                        : perms::owner_read | perms::owner_write |
                                                                              perms::group_read | perms::others_read);
        loosened += entry.is_regular_file();
    }
    ASSERT_GT(loosened, 2u) << "the first run kept files in its container";

    // The file of the second run is not what the app shows: the cache of the first run is, at once.
    auto renamed = renamedCrewDefinition(work.path());
    auto second = runExampleHost(
        work.path(), {renamed.string(), "--home", home.string(), "--script", script.string(), "--example-server"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("definition: cache\nscreen 1: list"), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("definition: file"), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("loading"), std::string::npos) << second.out;
    expectPrivateContainer(home);

    // --fresh empties the container: the file is read again.
    auto fresh = runExampleHost(work.path(),
                                {renamed.string(), "--home", home.string(), "--fresh", "--script",
                                 writeExampleFile(work.path() / "fresh.txt", "expect \"Begin a shift\"\n").string()});
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_NE(fresh.out.find("definition: file"), std::string::npos) << fresh.out;
}

TEST(ExampleApp, AHomeIsEmptyOrAContainerOfTheHost) {
    testsupport::TempDirectory work;
    auto definition =
        writeExampleFile(work.path() / "quay.json",
                         R"({"id": 5, "name": "Quay", "servers": [], "navigationStyle": "list", "workflows": []})");
    auto foreign = work.path() / "foreign";
    std::filesystem::create_directories(foreign / "Documents");
    writeExampleFile(foreign / "notes.txt", "mine");
    std::filesystem::permissions(foreign, std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                              std::filesystem::perms::others_exec);
    auto plainFile = writeExampleFile(work.path() / "plain", "");
    for (const auto& [home, options] : std::vector<std::pair<std::filesystem::path, std::vector<std::string>>>{
             {foreign, {}}, {foreign, {"--fresh"}}, {plainFile, {}}}) {
        std::vector<std::string> arguments{definition.string(), "--home", home.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto run = runExampleHost(work.path(), arguments);
        EXPECT_EQ(run.status, 2) << home;
        EXPECT_NE(run.err.find(home.string() + " is n"), std::string::npos) << run.err;
    }
    EXPECT_EQ(exampleFileText(foreign / "notes.txt"), "mine") << "neither emptied nor changed";
    EXPECT_EQ(std::filesystem::status(foreign).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::others_read);

    // An empty folder becomes the container, and is one on the next run.
    auto empty = work.path() / "empty";
    std::filesystem::create_directories(empty);
    for (int run = 0; run < 2; ++run) {
        auto started = runExampleHost(work.path(), {definition.string(), "--home", empty.string()});
        EXPECT_EQ(started.status, 0) << started.err;
    }
    expectPrivateContainer(empty);
}

TEST(ExampleApp, AContainerServesOneHostAtATime) {
    testsupport::TempDirectory work;
    auto definition =
        writeExampleFile(work.path() / "quay.json",
                         R"({"id": 5, "name": "Quay", "servers": [], "navigationStyle": "list", "workflows": []})");
    auto home = work.path() / "home";
    ASSERT_EQ(runExampleHost(work.path(), {definition.string(), "--home", home.string()}).status, 0);
    auto kept = writeExampleFile(home / "Documents" / "kept.txt", "first host's");

    // Another host running over the container holds it as the host does, until it ends.
    int held = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    for (const auto& options :
         std::vector<std::vector<std::string>>{{}, {"--fresh"}, {"--fresh", "--example-server"}}) {
        std::vector<std::string> arguments{definition.string(), "--home", home.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto run = runExampleHost(work.path(), arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("the container " + home.string() + " is in use by another host"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("example server:"), std::string::npos) << "no second server started";
    }
    EXPECT_EQ(exampleFileText(kept), "first host's") << "a refused --fresh empties nothing";
    ::close(held);

    // Free again, the container is the next host's, and --fresh empties it without losing the lock it holds.
    auto fresh = runExampleHost(work.path(), {definition.string(), "--home", home.string(), "--fresh"});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::is_directory(home));
}

TEST(ExampleApp, LinksReachTheSceneAsOnAPhone) {
    testsupport::TempDirectory work;
    auto home = work.path() / "home";
    auto crew = testsupport::sourcePath("examples/app/crew.json");
    // A launch link names a workflow of the bundled app; a followed web link names another; an app link downloads
    // the served app and opens the workflow it names over it.
    auto script =
        writeExampleFile(work.path() / "script.txt",
                         "expect \"Two people on every mooring.\"\n"
                         "tap \"Done\"\n"
                         "activity \"https://crew.harbourside.example/open?uuid=1\"\n"
                         "expect \"Which shift?\"\n"
                         "link \"harbourside://127.0.0.1?app_id=4300&authorization=crew-pass&workflow_id=3\"\n"
                         "expect \"The roster is made every Friday.\"\n");
    auto run = runExampleHost(work.path(), {crew.string(), "--home", home.string(), "--fresh", "--example-server",
                                            "--link", "harbourside://open?uuid=2", "--script", script.string()});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("definition: download /api/v1/apps/4300.json"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("crew-pass"), std::string::npos) << "the link's authorization is never printed";

    // A link the server refuses (no authorization) shows the error; its OK leads to the scanner, where the code of a
    // good link loads the app.
    script = writeExampleFile(work.path() / "script.txt",
                              "link \"harbourside://127.0.0.1?app_id=4300&authorization=\"\n"
                              "scan \"harbourside://127.0.0.1?app_id=4300&authorization=crew-pass\"\n"
                              "tap \"OK\"\n"
                              "expect \"Today's roster\"\n");
    run = runExampleHost(work.path(), {crew.string(), "--home", home.string(), "--fresh", "--example-server",
                                       "--script", script.string()});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("screen 2: error"), std::string::npos) << run.out;
    EXPECT_EQ(occurrences(run.out, "definition: download /api/v1/apps/4300.json"), 2u) << run.out;
}

TEST(ExampleApp, ScannedAppLinkAfterAReset) {
    testsupport::TempDirectory work;
    auto home = work.path() / "home";
    auto crew = testsupport::sourcePath("examples/app/crew.json");
    // The app's data removed by a shake leaves the scanner; the code of an app link held to the camera loads the app
    // it names. A shake that is cancelled changes nothing.
    auto script = writeExampleFile(work.path() / "script.txt",
                                   "shake\n"
                                   "tap \"Cancel\"\n"
                                   "expect \"Start a shift\"\n"
                                   "shake\n"
                                   "scan \"harbourside://127.0.0.1?app_id=4300&authorization=crew-pass\"\n"
                                   "tap \"Remove\"\n"
                                   "expect \"Today's roster\"\n");
    auto run = runExampleHost(work.path(), {crew.string(), "--home", home.string(), "--fresh", "--example-server",
                                            "--script", script.string()});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(occurrences(run.out, "screen "), 5u) << run.out;
    EXPECT_NE(run.out.find("tap \"Remove\"\ndefinition: download /api/v1/apps/4300.json"), std::string::npos)
        << run.out;

    // Without a camera the scanner says so in an alert, which the transcript names.
    script = writeExampleFile(work.path() / "script.txt", "shake\ntap \"Remove\"\n");
    run = runExampleHost(work.path(), {crew.string(), "--home", home.string(), "--fresh", "--script", script.string()});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("tap \"Remove\"\nscreen 3: alert \""), std::string::npos) << run.out;
}

TEST(ExampleApp, LocationUploadsReachTheExampleServer) {
    testsupport::TempDirectory work;
    auto home = work.path() / "home";
    auto app = testsupport::sourcePath("examples/app/app.json");
    auto script = writeExampleFile(work.path() / "script.txt", "location 52.1 4.3\n");
    auto run = runExampleHost(work.path(), {app.string(), "--home", home.string(), "--fresh", "--example-server",
                                            "--script", script.string()});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    std::string trail;
    for (const auto& entry : std::filesystem::directory_iterator(home / "example-server" / "uploads")) {
        if (entry.path().filename().string().find("POST_trail") != std::string::npos) {
            trail = exampleFileText(entry.path());
        }
    }
    EXPECT_NE(trail.find("52.1"), std::string::npos) << trail;
    EXPECT_NE(trail.find("4.3"), std::string::npos) << trail;
    EXPECT_EQ(run.err.find("could not be found"), std::string::npos) << run.err;
}

TEST(ExampleApp, HostBundleIsPrivateAndStaleOnesGo) {
    testsupport::TempDirectory work;
    // One left by a killed run (its lock free), one of a run still going (locked by it), one of another name.
    std::filesystem::create_directories(work.path() / "brivant-host-killed");
    writeExampleFile(work.path() / "brivant-host-killed" / ".lock", "");
    std::filesystem::create_directories(work.path() / "other-folder");
    std::string problem;
    auto running = example::HostBundle::create(work.path(), problem);
    ASSERT_TRUE(running) << problem;

    auto bundle = example::HostBundle::create(work.path(), problem);
    ASSERT_TRUE(bundle) << problem;
    EXPECT_FALSE(std::filesystem::exists(work.path() / "brivant-host-killed"));
    EXPECT_TRUE(std::filesystem::exists(running->path()));
    EXPECT_TRUE(std::filesystem::exists(work.path() / "other-folder"));
    EXPECT_NE(bundle->path(), running->path());
    EXPECT_TRUE(bundle->path().filename().string().starts_with("brivant-host-"));

    struct stat info {};
    ASSERT_EQ(::stat(bundle->path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(bundle->write("app.json", "{}"));
    ASSERT_EQ(::stat((bundle->path() / "app.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(exampleFileText(bundle->path() / "app.json"), "{}");

    auto path = bundle->path();
    bundle.reset();
    EXPECT_FALSE(std::filesystem::exists(path)) << "removed when the run ends";
}
