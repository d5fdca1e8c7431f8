#include "PdfFixtures.h"

#include "pdf/Document.h"
#include "pdf/DocumentState.h"
#include "pdf/PageMemory.h"
#include "pdf/Worker.h"
#include "support/LogCapture.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pdf::detail::Worker;

// A file of these objects (numbered from 1, the first the catalogue) with its cross-reference table.
fnd::Data plainPdf(const std::vector<std::string>& objects) {
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (const auto& body : objects) {
        offsets.push_back(out.size());
        out += fmt::format("{} 0 obj\n{}\nendobj\n", offsets.size(), body);
    }
    auto table = out.size();
    out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    for (auto offset : offsets) {
        out += fmt::format("{:010} 00000 n \n", offset);
    }
    out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, table);
    return fnd::Data(out.begin(), out.end());
}

std::string stream(const std::string& dictionary, const std::string& data) {
    return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dictionary, data.size(), data);
}

// One page that draws a form that draws the next ten times, twelve deep: a trillion rectangles, drawn by no one.
fnd::Data endlessPage() {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "", stream("", "/X Do")};
    constexpr int depth = 12;
    for (int level = 0; level < depth; ++level) {
        bool last = level + 1 == depth;
        std::string draws;
        for (int i = 0; i < 10; ++i) {
            draws += "/X Do ";
        }
        objects.push_back(stream(fmt::format("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << {} >>",
                                             last ? "" : fmt::format("/XObject << /X {} 0 R >>", objects.size() + 2)),
                                 last ? "0 0 100 100 re f" : draws));
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /XObject << /X "
                 "5 0 R >> >> >>";
    return plainPdf(objects);
}

std::string openRequest(const fnd::Data& data) {
    return pdf::worker::Writer().bytes("").bytes({reinterpret_cast<const char*>(data.data()), data.size()}).take();
}

bool answersOk(const std::optional<pdf::worker::Message>& answer) {
    return answer && pdf::worker::Status(answer->kind) == pdf::worker::Status::ok;
}

// The page (the first by default) drawn whole into `side` × `side` pixels of `memory`.
std::optional<pdf::worker::Message> render(Worker& worker, pdf::detail::PageMemory& memory, int side, double scale,
                                           int index = 0) {
    pdf::worker::Writer request;
    request.i32(index).i32(side).i32(side).i32(side * 4);
    request.f64(scale).f64(0).f64(0).f64(scale).f64(0).f64(0).u32(0).f64(0).f64(0).f64(0).f64(0);
    return worker.request(pdf::worker::Request::render, request.take(), memory.descriptor());
}

// The processor time a process has had, in milliseconds (to the clock's tick).
long long processorMilliseconds(pid_t process) {
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) {
            ticks += std::stoll(field);
        }
    }
    return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

// Whether the process ends within `seconds`: it may already have ended, or be reaped by another.
bool endsWithin(pid_t process, int seconds) {
    int handle = int(::syscall(SYS_pidfd_open, process, 0));
    if (handle < 0) {
        return errno == ESRCH;
    }
    pollfd entry{handle, POLLIN, 0};
    int ready = ::poll(&entry, 1, seconds * 1000);
    ::close(handle);
    return ready == 1;
}

// Whether every writing end of the pipe is closed: its reading end then reads the end of the file.
bool allWritersClosed(int readEnd) {
    pollfd entry{readEnd, POLLIN, 0};
    char byte;
    return ::poll(&entry, 1, 5000) == 1 && ::read(readEnd, &byte, 1) == 0;
}

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

void writeExecutable(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

class PdfWorkerProcesses : public ::testing::Test {
protected:
    void TearDown() override {
        pdf::detail::setRequestDeadline(deadline_);
        pdf::detail::setRequestProcessorTime(processor_);
    }

private:
    std::chrono::milliseconds deadline_ = pdf::detail::requestDeadline();
    std::chrono::milliseconds processor_ = pdf::detail::requestProcessorTime();
};

// The processor limit is each request's: a worker that draws a page many times over spends several budgets and still
// answers, while one request that needs more than a budget ends its worker long before the app's deadline.
TEST_F(PdfWorkerProcesses, EachRequestHasAProcessorBudgetOfItsOwn) {
    constexpr auto budget = std::chrono::milliseconds(300);
    pdf::detail::setRequestProcessorTime(budget);
    pdf::detail::setRequestDeadline(std::chrono::seconds(60));
    std::string strokes;
    for (int i = 0; i < 4000; ++i) {
        strokes += fmt::format("{} 0 m {} 200 l S ", i % 200, 200 - i % 200);
    }
    auto busy = Worker::start();
    ASSERT_TRUE(busy);
    ASSERT_TRUE(answersOk(busy->request(pdf::worker::Request::open,
                                        openRequest(pdffixtures::sharedContentPages(1, {200, 200}, strokes)))));
    auto memory = pdf::detail::PageMemory::create(std::size_t(400) * 400 * 4);
    ASSERT_TRUE(memory);
    int renders = 0;
    while (processorMilliseconds(busy->process()) < 3 * budget.count() && renders < 2000) {
        ASSERT_TRUE(answersOk(render(*busy, *memory, 400, 2.0))) << "render " << renders;
        ++renders;
    }
    EXPECT_GE(processorMilliseconds(busy->process()), 3 * budget.count()) << renders << " renders";

    auto hostile = Worker::start();
    ASSERT_TRUE(hostile);
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(hostile->request(pdf::worker::Request::open, openRequest(endlessPage())));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(hostile->failed());
}

// The worker draws each page on its own: what it drew of the page before shows in none of the pixels of the next.
TEST_F(PdfWorkerProcesses, APageShowsNothingOfThePageDrawnBeforeIt) {
    auto worker = Worker::start();
    ASSERT_TRUE(worker);
    ASSERT_TRUE(answersOk(worker->request(
        pdf::worker::Request::open, openRequest(pdffixtures::documentWithPages({"Drawn first", ""}, {200, 200}, 64)))));
    auto inked = [](pdf::detail::PageMemory& memory) {
        const auto* pixels = memory.pixels();
        return pixels != nullptr && std::any_of(pixels, pixels + memory.size(), [](unsigned char b) { return b != 0; });
    };
    auto first = pdf::detail::PageMemory::create(std::size_t(200) * 200 * 4);
    auto blank = pdf::detail::PageMemory::create(std::size_t(200) * 200 * 4);
    ASSERT_TRUE(first && blank);
    ASSERT_TRUE(answersOk(render(*worker, *first, 200, 1.0)));
    ASSERT_TRUE(inked(*first)) << "the text was drawn";
    ASSERT_TRUE(answersOk(render(*worker, *blank, 200, 1.0, 1)));
    EXPECT_FALSE(inked(*blank));
}

// No descriptor of the app reaches a worker, marked close-on-exec or not: neither those the worker was started with
// (the app's live connections, for as long as a spare waits) nor any that a program starting it otherwise leaves.
TEST_F(PdfWorkerProcesses, AWorkerHoldsNoDescriptorOfTheApp) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The spare waiting now was started before the pipe; the one after it, and its own spare, were not.
    auto first = Worker::start();
    auto second = Worker::start();
    ASSERT_TRUE(first && second);
    ::close(ends[1]);
    EXPECT_TRUE(allWritersClosed(ends[0]));
    ::close(ends[0]);

    // Started by hand with the pipe's writing end open: the worker closes it itself.
    auto program = pdf::detail::findWorkerProgram(fs::read_symlink("/proc/self/exe")).found;
    ASSERT_TRUE(program);
    int socket[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, socket[1], 3);
    std::string path = program->string();
    char* arguments[] = {path.data(), nullptr};
    pid_t process = 0;
    ASSERT_EQ(::posix_spawn(&process, path.c_str(), &actions, nullptr, arguments, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(socket[1]);
    ::close(ends[1]);
    EXPECT_TRUE(allWritersClosed(ends[0]));
    ::close(ends[0]);
    ::close(socket[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(process, &status, 0), process);
}

// The memory a page is drawn into keeps its size whoever holds it. Once drawn it is shown as it is, without a copy,
// and sealed, so that it cannot change under the app; while its drawer still maps it for writing, it is copied.
TEST_F(PdfWorkerProcesses, PageMemoryIsSealedAtItsSizeAndAgainstWritesOnceDrawn) {
    auto memory = pdf::detail::PageMemory::create(4096);
    ASSERT_TRUE(memory);
    int held = ::dup(memory->descriptor());
    ASSERT_GE(held, 0);
    EXPECT_NE(::ftruncate(held, 0), 0) << "shrunk";
    EXPECT_NE(::ftruncate(held, 8192), 0) << "grown";
    ASSERT_EQ(::pwrite(held, "drawn", 5, 4000), 5);
    auto* surface = memory->takeSurface(16, 64, 64);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(::pwrite(held, "again", 5, 4000), -1) << "written after it was taken";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cairo_image_surface_get_data(surface)) + 4000, 5), "drawn");
    memory.reset();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cairo_image_surface_get_data(surface)) + 4000, 5), "drawn")
        << "the surface holds the memory";
    cairo_surface_destroy(surface);
    ::close(held);

    auto kept = pdf::detail::PageMemory::create(4096);
    ASSERT_TRUE(kept);
    void* writable = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, kept->descriptor(), 0);
    ASSERT_NE(writable, MAP_FAILED);
    std::memcpy(static_cast<char*>(writable) + 4000, "drawn", 5);
    EXPECT_EQ(kept->takeSurface(16, 64, 64), nullptr) << "still mapped for writing";
    auto* pixels = kept->pixels();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pixels) + 4000, 5), "drawn");
    ::munmap(writable, 4096);
}

// Memory the reserve made ahead comes allocated, cut to the size asked for and sealed at it, each once; a size it
// holds nothing for gets memory made then, sealed the same way.
TEST_F(PdfWorkerProcesses, ReservedPageMemoryIsAllocatedAndSealedAtTheSizeAskedFor) {
    const std::size_t reservedSize = (std::size_t(1) << 20) + 3 * 4096;
    pdf::detail::PageMemory::reserve(reservedSize);
    ASSERT_EQ(pdf::detail::PageMemory::reserved(std::chrono::seconds(30)), 2u);
    struct Case {
        std::size_t size;
        bool fromReserve;
    };
    std::vector<std::unique_ptr<pdf::detail::PageMemory>> held;
    std::vector<ino_t> taken;
    for (auto [size, fromReserve] : {Case{reservedSize - 4096, true}, Case{reservedSize, true}, Case{4096, false},
                                     Case{reservedSize + 4096, false}}) {
        SCOPED_TRACE(size);
        auto memory = pdf::detail::PageMemory::take(size);
        ASSERT_TRUE(memory);
        struct stat status {};
        ASSERT_EQ(::fstat(memory->descriptor(), &status), 0);
        EXPECT_EQ(std::size_t(status.st_size), size);
        EXPECT_EQ(std::size_t(status.st_blocks) * 512 >= size, fromReserve) << "allocated";
        EXPECT_EQ(::fcntl(memory->descriptor(), F_GET_SEALS), F_SEAL_SHRINK | F_SEAL_GROW);
        EXPECT_NE(::ftruncate(memory->descriptor(), off_t(size - 4096)), 0) << "shrunk";
        EXPECT_NE(::ftruncate(memory->descriptor(), off_t(size + 4096)), 0) << "grown";
        EXPECT_EQ(std::count(taken.begin(), taken.end(), status.st_ino), 0) << "taken twice";
        taken.push_back(status.st_ino);
        held.push_back(std::move(memory));
    }
}

// A spare that died while it waited is reaped and replaced; the document gets a worker that runs.
TEST_F(PdfWorkerProcesses, ADeadSpareIsReplacedNeverHandedOut) {
    auto first = Worker::start();
    ASSERT_TRUE(first);
    pid_t spare = Worker::spareProcess();
    ASSERT_GT(spare, 0);
    ASSERT_EQ(::kill(spare, SIGKILL), 0);
    ASSERT_TRUE(endsWithin(spare, 10));
    auto next = Worker::start();
    ASSERT_TRUE(next);
    EXPECT_NE(next->process(), spare);
    EXPECT_TRUE(answersOk(next->request(pdf::worker::Request::open, openRequest(pdffixtures::threePages()))));
    EXPECT_EQ(::waitpid(spare, nullptr, WNOHANG), -1) << "not reaped";
    EXPECT_NE(Worker::spareProcess(), 0);
}

namespace {

pid_t parentOf(pid_t process) {
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // After the command's closing parenthesis: the state, then the parent.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

} // namespace

// A spare readies itself (on a thread of its own) only once asked, and once: readied as soon as it is made, it
// would take the processor from the opening of the document that took the one before it. Asked or not, it serves.
TEST_F(PdfWorkerProcesses, ASpareReadiesItselfOnceWhenAsked) {
    auto first = Worker::start();
    ASSERT_TRUE(first);
    pid_t spare = Worker::spareProcess();
    ASSERT_GT(spare, 0);
    EXPECT_TRUE(Worker::readySpare());
    EXPECT_FALSE(Worker::readySpare()) << "asked twice";
    auto taken = Worker::start();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->process(), spare);
    EXPECT_TRUE(answersOk(taken->request(pdf::worker::Request::open, openRequest(pdffixtures::threePages()))));
    auto text = taken->request(pdf::worker::Request::text, pdf::worker::Writer().i32(1).take());
    ASSERT_TRUE(answersOk(text)) << "a message it answered nothing to left no answer behind";
    EXPECT_NE(text->payload.find("Second page"), std::string::npos);
    EXPECT_TRUE(answersOk(first->request(pdf::worker::Request::open, openRequest(pdffixtures::threePages()))));
}

// Workers are copies of a readied template, yet children of the app, which reaps them; a template that has gone is
// replaced, and the workers made before it serve on.
TEST_F(PdfWorkerProcesses, WorkersAreCopiesOfATemplateAndChildrenOfTheApp) {
    auto worker = Worker::start();
    ASSERT_TRUE(worker);
    pid_t maker = Worker::templateProcess();
    ASSERT_GT(maker, 0);
    for (pid_t process : {worker->process(), Worker::spareProcess()}) {
        EXPECT_NE(process, maker);
        EXPECT_EQ(parentOf(process), ::getpid());
    }
    EXPECT_EQ(parentOf(maker), ::getpid());

    ASSERT_EQ(::kill(maker, SIGKILL), 0);
    ASSERT_TRUE(endsWithin(maker, 10));
    EXPECT_TRUE(answersOk(worker->request(pdf::worker::Request::open, openRequest(pdffixtures::threePages()))));
    auto spare = Worker::start();
    auto copied = Worker::start();
    for (const auto& made : {spare, copied}) {
        ASSERT_TRUE(made);
        EXPECT_TRUE(answersOk(made->request(pdf::worker::Request::open, openRequest(pdffixtures::threePages()))));
    }
    EXPECT_GT(Worker::templateProcess(), 0);
    EXPECT_NE(Worker::templateProcess(), maker);
    EXPECT_EQ(::waitpid(maker, nullptr, WNOHANG), -1) << "the old template is reaped";

    pid_t process = worker->process();
    worker.reset();
    EXPECT_EQ(::waitpid(process, nullptr, WNOHANG), -1) << "reaped with its worker";
    EXPECT_NE(::kill(process, 0), 0);
}

// The document's worker goes with the document; one started for a thread that has since ended still serves.
TEST_F(PdfWorkerProcesses, AWorkerLivesAsLongAsItsDocument) {
    std::shared_ptr<pdf::Document> document;
    std::thread([&] { document = pdf::Document::create(pdffixtures::threePages()); }).join();
    ASSERT_TRUE(document);
    EXPECT_NE(document->page(1)->string().find("Second page"), std::string::npos);
    pid_t process = document->state()->currentWorker()->process();
    ASSERT_GT(process, 0);
    document.reset();
    EXPECT_NE(::kill(process, 0), 0);
    EXPECT_EQ(errno, ESRCH);
}

// A worker busy with an endless page ends with the app that started it, not when its processor budget runs out.
TEST_F(PdfWorkerProcesses, AWorkerEndsWithTheApp) {
    auto program = pdf::detail::findWorkerProgram(fs::read_symlink("/proc/self/exe")).found;
    ASSERT_TRUE(program);
    // Made before the app's stand-in is forked, which then only starts the worker, asks and ends.
    std::string path = program->string();
    std::string budget = "--request-processor-ms=600000";
    std::string request = openRequest(endlessPage());
    char parent[32] = "--parent=";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t app = ::fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
        int socket[2];
        auto written = std::to_chars(parent + 9, parent + sizeof parent - 1, ::getpid());
        *written.ptr = '\0';
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, socket) != 0) {
            ::_exit(1);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, socket[1], 3);
        char* arguments[] = {path.data(), parent, budget.data(), nullptr};
        pid_t worker = 0;
        if (::posix_spawn(&worker, path.c_str(), &actions, nullptr, arguments, environ) != 0 ||
            !pdf::worker::send(socket[0], std::uint32_t(pdf::worker::Request::open), request)) {
            ::_exit(1);
        }
        // Killed as an app is, its socket still open.
        (void)::write(report[1], &worker, sizeof worker);
        ::raise(SIGKILL);
    }
    ::close(report[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(app, &status, 0), app);
    ASSERT_TRUE(WIFSIGNALED(status));
    pid_t worker = 0;
    ASSERT_EQ(::read(report[0], &worker, sizeof worker), ssize_t(sizeof worker));
    ::close(report[0]);
    EXPECT_TRUE(endsWithin(worker, 10));
    ::kill(worker, SIGKILL);
}

} // namespace

namespace {

// The worker program is found beside the program, in an installation moved as a whole, and in the framework's build
// (a host that builds the framework inside its own build), and only where it can be run.
TEST(PdfWorkerProgram, IsFoundBesideTheProgramInAMovedInstallationAndInTheBuild) {
    testsupport::TempDirectory folder;
    const auto root = folder.path();
    const fs::path program = root / "bin" / "host";
    writeExecutable(program, "");
    struct Case {
        const char* name;
        std::vector<std::pair<fs::path, bool>> files; // relative to the root; whether it can be run
        std::optional<fs::path> found;
    };
    const std::vector<Case> cases{
        {"beside the program", {{"bin/brivant_pdf_worker", true}}, root / "bin/brivant_pdf_worker"},
        {"in a moved installation",
         {{"libexec/brivant/brivant_pdf_worker", true}},
         root / "libexec/brivant/brivant_pdf_worker"},
        {"beside, but not a program",
         {{"bin/brivant_pdf_worker", false}, {"libexec/brivant/brivant_pdf_worker", true}},
         root / "libexec/brivant/brivant_pdf_worker"},
        {"beside and installed",
         {{"bin/brivant_pdf_worker", true}, {"libexec/brivant/brivant_pdf_worker", true}},
         root / "bin/brivant_pdf_worker"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        fs::remove_all(root / "libexec");
        fs::remove(root / "bin/brivant_pdf_worker");
        for (const auto& [file, runnable] : test.files) {
            writeExecutable(root / file, "");
            if (!runnable) {
                fs::permissions(root / file, fs::perms::owner_read | fs::perms::owner_write);
            }
        }
        auto search = pdf::detail::findWorkerProgram(program);
        EXPECT_EQ(search.found, test.found);
    }
    // Nothing near the program: the build's own, which the tests' build made.
    fs::remove_all(root / "libexec");
    fs::remove(root / "bin/brivant_pdf_worker");
    auto search = pdf::detail::findWorkerProgram(program);
    ASSERT_TRUE(search.found);
    EXPECT_EQ(search.found->filename(), "brivant_pdf_worker");
    EXPECT_FALSE(search.found->string().starts_with(root.string()));
    EXPECT_EQ(search.looked.front(), root / "bin/brivant_pdf_worker");
}

// A worker that cannot be started fails the document with one error line that names where it was looked for.
TEST(PdfWorkerProgram, OneLineTellsWhereItWasLookedForWhenItCannotStart) {
    testsupport::TempDirectory folder;
    auto file = folder.path() / "brivant_pdf_worker";
    std::ofstream(file) << "not a program";
    ScopedEnvironment program("BRIVANT_PDF_WORKER", file.string());
    std::vector<testsupport::LogCapture::Line> errors;
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(pdf::Document::create(pdffixtures::threePages()));
        for (const auto& line : log.lines()) {
            if (line.level == fnd::LogLevel::error) {
                errors.push_back(line);
            }
        }
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find(file.string()), std::string::npos) << errors[0].message;
}

// Under a heap checker that replaces the allocator, the worker reads, draws and still ends on a refused allocation.
TEST(PdfWorkerHeapCheck, TheWorkerRunsUnderTheCLibrarysHeapChecker) {
    std::optional<fs::path> checker;
    for (const char* folder : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64"}) {
        if (fs::exists(fs::path(folder) / "libc_malloc_debug.so.0")) {
            checker = fs::path(folder) / "libc_malloc_debug.so.0";
            break;
        }
    }
    if (!checker) {
        GTEST_SKIP() << "no libc_malloc_debug.so.0";
    }
    auto program = pdf::detail::findWorkerProgram(fs::read_symlink("/proc/self/exe")).found;
    ASSERT_TRUE(program);
    testsupport::TempDirectory folder;
    auto wrapper = folder.path() / "checked_worker";
    writeExecutable(wrapper, fmt::format("#!/bin/sh\nLD_PRELOAD='{}' MALLOC_CHECK_=3 exec '{}' \"$@\"\n",
                                         checker->string(), program->string()));
    ScopedEnvironment checked("BRIVANT_PDF_WORKER", wrapper.string());

    auto document = pdf::Document::create(pdffixtures::threePages());
    ASSERT_TRUE(document);
    EXPECT_NE(document->page(2)->string().find("needle"), std::string::npos);
    EXPECT_TRUE(document->page(0)->thumbnail({60, 80}, pdf::DisplayBox::cropBox));
    EXPECT_EQ(document->findString("needle", pdf::FindOptions::caseInsensitive).size(), 3u);
    // An image of 2.7 GB fails its document, as without the checker.
    std::string image =
        "q 200 0 0 200 0 0 cm BI /W 30000 /H 30000 /BPC 8 /CS /RGB ID " + std::string(64, 'x') + " EI Q";
    EXPECT_FALSE(pdf::Document::create(pdffixtures::sharedContentPages(1, {200, 200}, image)));
    EXPECT_TRUE(pdf::Document::create(pdffixtures::threePages()));
}

} // namespace
