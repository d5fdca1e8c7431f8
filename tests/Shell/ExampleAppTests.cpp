// Runs the example host program as a user would from the command line.

#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

// The host program with the arguments, its output streams kept in the directory.
HostRun runExampleHost(const std::filesystem::path& directory, const std::vector<std::string>& arguments) {
    std::string command = std::string("'") + BRIVANT_EXAMPLE_HOST + "'";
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
    auto expected = exampleFileText(app / "tour.transcript");
    if (std::getenv("BRIVANT_UPDATE_REFERENCE_IMAGES") != nullptr) {
        writeExampleFile(app / "tour.transcript", run.out);
        expected = run.out;
    }
    EXPECT_EQ(run.out, expected);

    // What the network steps sent reached the example server: the typed account (its password, under a name that
    // says nothing, masked by its secure entry where it is kept), the signature the inspection's upload asked for and
    // the photo of the posted notice.
    std::string signIn;
    bool signature = false;
    bool noticePhoto = false;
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
    }
    EXPECT_NE(signIn.find("\"harbourmaster-7\""), std::string::npos) << signIn;
    EXPECT_NE(signIn.find("\"***\""), std::string::npos) << signIn;
    EXPECT_EQ(signIn.find("quay-secret"), std::string::npos) << "the password is never kept in the clear";
    EXPECT_EQ(run.err.find("quay-secret"), std::string::npos) << "nor logged";
    EXPECT_TRUE(signature) << "the signature's JPEG was sent where the server asked";
    EXPECT_TRUE(noticePhoto) << "the photo taken under the served template was sent too";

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
        testsupport::expectMatchesReference(*image, app / "screens", file.stem().string());
    }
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
        {"a scan without a document camera", "pages \"page.png\"\n", 1, "line 1: no document camera is open"},
        {"a picture that is not there", "camera \"missing.png\"\n", 1, "line 1: cannot read the image missing.png"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto script = writeExampleFile(work.path() / "script.txt", row.script);
        auto run = runExampleHost(work.path(), {(app / "app.json").string(), "--home", home.string(), "--fresh",
                                                "--script", script.string()});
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
