/*
 * Times the stages of loading a large app definition: reading the JSON text, turning it into
 * AppData, and building the configuration from that. step() and definitionText() generate the
 * input, and text() keeps one copy that the benchmarks of these stages share, so their times can
 * be compared. The cost of AppData::parse is the gap between jsonParseAndAppData and
 * bareJsonParse, while configurationBuild does its parsing before the loop. jsonReadManyKeys
 * stands apart, with a single flat object as its own input.
 */
#include "Configuration/AppData.h"
#include "Network/CredentialStore.h"
#include "Network/SecurityStore.h"
#include "Session/Session.h"
#include "Shell/AppConfiguration.h"
#include "Shell/AppConfigurationDependencies.h"
#include "Workflow/BVStepFactory.h"
#include "Workflow/PollarisStepFactory.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"
#include "reactive/Just.h"
#include "security/InMemoryKeychain.h"
#include "security/ScriptedCredentialStateProvider.h"
#include "ui/Bitmap.h"
#include "ui/Image.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Also the count that the benchmarks expect back after parsing and building, so their checks
// follow a change made here.
constexpr int workflowCount = 300;
// Must stay at 5 or more: the navigation rule made in definitionText() names the steps s2, s3 and
// s4.
constexpr int stepsPerWorkflow = 20; // about 5 MB of definition in all

// One step (about 830 bytes of JSON text) of a type chosen by its position, with the kind of content that type carries.
fnd::Json step(int workflow, int index) {
    // Workflow and index together keep the identifier unique in the whole definition: step 7 of
    // workflow 12 is w12-s7.
    std::string id = "w" + std::to_string(workflow) + "-s" + std::to_string(index);
    fnd::Json json = {{"type", "instructions"},
                      {"identifier", id},
                      {"uuid", "5f1c2a9e-" + std::to_string(workflow) + "-4c11-9a01-" + std::to_string(index)},
                      {"title", "Step " + std::to_string(index) + " of the inspection round"},
                      {"text", "Walk to the next mooring point, check the bollard and the fenders for damage, and "
                               "note anything that needs the harbour master's attention before the next tide."},
                      {"detailText", "Photograph every defect from two sides with the ruler in view. Rust stains, "
                                     "split timber and loose bolts count as defects; paint wear and bird droppings do "
                                     "not. When in doubt, record it."}};
    // The index alone picks the type, so all workflows have the same mix: four steps of each of
    // the five kinds among 20. Index 7 gives 7 % 5 = 2, a question.
    switch (index % 5) {
    case 0:
        // The image steps of a workflow are 0, 5, 10 and 15, which give the suffixes 0, 5, 3 and
        // 1, so the same four names come back in each workflow.
        json["imageURL"] = "inspection-" + std::to_string(index % 7);
        break;
    case 1:
        json["type"] = "form";
        for (int item = 0; item < 4; ++item) {
            // The key does not exist before the first push_back, which starts the array.
            json["formItems"].push_back({{"_class", "PLQFormItem"},
                                         {"identifier", "field-" + std::to_string(item)},
                                         {"text", "Measurement " + std::to_string(item)},
                                         {"placeholder", "Enter the value in centimetres"},
                                         {"answerFormat",
                                          {{"_class", "PLQNumericAnswerFormat"},
                                           {"style", 0},
                                           {"minimum", 0},
                                           {"maximum", 1000},
                                           {"unit", "cm"}}}});
        }
        break;
    case 2:
        json["type"] = "question";
        json["answerFormat"] = {{"_class", "PLQTextChoiceAnswerFormat"}, {"style", 0}, {"textChoices", {}}};
        for (const char* choice : {"Good", "Worn", "Damaged", "Missing"}) {
            json["answerFormat"]["textChoices"].push_back({{"_class", "PLQTextChoice"},
                                                           {"text", choice},
                                                           {"value", std::string(choice) + "-" + id},
                                                           {"exclusive", false}});
        }
        break;
    case 3:
        json["type"] = "network";
        // The braces are plain text here: nothing is filled in, so the placeholders reach the
        // parser as they stand.
        json["url"] = "/inspections/{session.round}/points/" + id;
        json["method"] = "POST";
        json["body"] = {{"point", id}, {"answers", "{results}"}, {"round", "{session.round}"}};
        json["disableBackOnNextStep"] = true;
        break;
    default:
        json["type"] = "display";
        for (int item = 0; item < 3; ++item) {
            json["items"].push_back({{"type", "text"},
                                     {"label", "Detail " + std::to_string(item)},
                                     {"text", "Recorded by the previous inspection"}});
        }
        break;
    }
    return json;
}

std::string definitionText() {
    fnd::Json definition = {
        {"id", 4107},
        {"name", "Generated harbour app"},
        {"servers", {{{"id", 1}, {"url", "https://inspections.example/api"}}}},
        {"navigationStyle", "list"},
        {"systemTintColor", "teal"},
        {"locales",
         {{{"language_id", "nl"},
           {"translations", {{{"id", 1}, {"from", "Step"}, {"to", "Stap"}, {"locale_id", 2}}}}}}},
        {"theme",
         {{"button_corner_radius", "10"},
          {"variants", {{{"name", "light"}, {"primary_text_color", "#0A2540"}}, {{"name", "dark"}}}}}},
        {"workflows", fnd::Json::array()},
    };
    for (int workflow = 0; workflow < workflowCount; ++workflow) {
        // steps and rules are made anew for each workflow, which is why they can be moved into it
        // below.
        fnd::Json steps = fnd::Json::array();
        for (int index = 0; index < stepsPerWorkflow; ++index) {
            steps.push_back(step(workflow, index));
        }
        fnd::Json rules = fnd::Json::array();
        // The rule starts at s2, which step() makes a question. Its first target, s4, carries a
        // condition on the answer; the second, s3, has none.
        rules.push_back({{"from", "w" + std::to_string(workflow) + "-s2"},
                         {"rules",
                          {{{"to", "w" + std::to_string(workflow) + "-s4"},
                            {"propertyKeyPath", "w" + std::to_string(workflow) + "-s2.answer"},
                            {"operand", "=="},
                            {"value", "Damaged"}},
                           {{"to", "w" + std::to_string(workflow) + "-s3"}}}}});
        definition["workflows"].push_back({{"id", workflow},
                                           {"identifier", "round-" + std::to_string(workflow)},
                                           {"name", "Inspection round " + std::to_string(workflow)},
                                           {"sfSymbolName", "checklist"},
                                           {"steps", std::move(steps)},
                                           {"navigationRules", std::move(rules)}});
    }
    return definition.dump();
}

// Answers at once with the same small image.
class ReadyImages : public brivant::ImageLoadingService {
public:
    // The image is made once, so handing it out costs the measured code a pointer copy and no
    // decoding.
    ReadyImages() {
        const std::uint8_t pixel[] = {11, 83, 148, 255};
        image_ = ui::Image::create(ui::Bitmap::fromRGBA(1, 1, pixel, 4).value());
    }
    std::shared_ptr<ui::Image> syncLoad(const std::string&, const std::shared_ptr<brivant::Session>&) override {
        return image_;
    }
    // The completion is not called and there is nothing to cancel, so measured code gets its
    // images through the other two methods.
    std::optional<rx::AnyCancellable> asyncLoad(const std::string&, const std::shared_ptr<brivant::Session>&,
                                                Completion) override {
        return std::nullopt;
    }
    rx::AnyPublisher<std::shared_ptr<ui::Image>, fnd::Error>
    loadPublisher(const std::string&, const std::shared_ptr<brivant::Session>&) override {
        return rx::Just<std::shared_ptr<ui::Image>, fnd::Error>(image_).eraseToAnyPublisher();
    }

private:
    std::shared_ptr<ui::Image> image_;
};

// Generated on the first call and kept until the program ends, so references to it stay valid. The
// benchmarks call it before their loops, which keeps the generating out of the timed part
// whichever of them runs first.
const std::string& text() {
    static const std::string generated = definitionText();
    return generated;
}

// The baseline for jsonParseAndAppData. The parsed value dies at the end of each pass, so the time
// covers freeing the tree as well as building it.
void bareJsonParse(benchmark::State& state) {
    const std::string& input = text();
    for (auto _ : state) {
        auto json = fnd::jsonRead(input);
        benchmark::DoNotOptimize(json);
    }
    // The total over all iterations, from which the library works out a rate per second;
    // iterations() is complete only after the loop.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
    state.counters["MB"] = static_cast<double>(text().size()) / 1e6;
}

// Repeats the read of bareJsonParse and adds the AppData step. The session is null here, whereas
// configurationBuild passes a real one.
void jsonParseAndAppData(benchmark::State& state) {
    ReadyImages images;
    const std::string& input = text();
    for (auto _ : state) {
        auto json = fnd::jsonRead(input);
        auto app = brivant::AppData::parse(json.value(), 1, images, nullptr);
        // One task per workflow is expected, 300 in all, so a definition that loads only in part
        // is not reported as a fast parse. The break is needed because SkipWithError does not
        // leave the loop.
        if (!app || app->tasks.size() != workflowCount) {
            state.SkipWithError("the generated definition did not load");
            break;
        }
        benchmark::DoNotOptimize(app);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

// Everything a load does after parsing: services, themes, and every workflow built and checked once.
void configurationBuild(benchmark::State& state) {
    // Comes first because this benchmark may run alone, with nothing before it having registered
    // the built-in types.
    brivant::AppConfigurationDependencies::registerBuiltIns();
    auto images = std::make_shared<ReadyImages>();
    auto session = std::make_shared<brivant::Session>(brivant::Session::ProviderTable{},
                                                      fnd::FileManager::defaultManager(), brivant::ValueFormatter(),
                                                      brivant::URLFormatter(), std::nullopt, std::nullopt);
    // Parsed once, with the same session that the build gets, so the iterations time
    // makeAppConfiguration and none of the JSON reading.
    auto app = brivant::AppData::parse(fnd::jsonRead(text()).value(), 1, *images, session);
    if (!app) {
        state.SkipWithError("the generated definition did not load");
        return;
    }
    // One set of dependencies serves all iterations, so making it is not timed. It shares
    // ownership of the image service that the parse used.
    brivant::AppConfigurationBuildDependencies dependencies;
    dependencies.imageLoadingService = images;
    dependencies.credentialStore = std::make_shared<brivant::CredentialStore>(
        std::make_shared<brivant::SecurityStore>(std::make_shared<sec::InMemoryKeychain>()),
        std::make_shared<sec::ScriptedCredentialStateProvider>());
    dependencies.stepFactories = {
        std::make_shared<brivant::BVStepFactory>(std::vector<std::shared_ptr<const brivant::Plugin>>{}),
        std::make_shared<brivant::PollarisStepFactory>()};
    for (auto _ : state) {
        auto configuration = app->makeAppConfiguration(session, dependencies);
        if (!configuration || configuration->workflows.size() != workflowCount) {
            state.SkipWithError("the configuration did not build");
            break;
        }
        benchmark::DoNotOptimize(configuration);
    }
}

// One object with the given number of distinct keys, as a hostile definition or server answer may hold: the time
// per key must stay the same as the object grows.
void jsonReadManyKeys(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::string input = "{";
    // A count of 3 gives {"key0":0,"key1":1,"key2":2}: the comma goes before each key but the
    // first, so none trails.
    for (std::size_t i = 0; i < count; ++i) {
        input += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":" + std::to_string(i);
    }
    input += "}";
    for (auto _ : state) {
        auto json = fnd::jsonRead(input);
        // The keys are distinct, so any other size means that entries were lost or merged.
        if (!json || json->size() != count) {
            state.SkipWithError("the object did not read");
            break;
        }
        benchmark::DoNotOptimize(json);
    }
    // Counts keys as items, which makes the rates of the different sizes comparable: a linear read
    // keeps the rate level.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

} // namespace

BENCHMARK(bareJsonParse)->Unit(benchmark::kMillisecond);
// The size doubles at each step. A linear read then takes about 4 times as long for 400,000 keys
// as for 100,000, a quadratic one about 16 times.
BENCHMARK(jsonReadManyKeys)->Arg(100'000)->Arg(200'000)->Arg(400'000)->Unit(benchmark::kMillisecond);
BENCHMARK(jsonParseAndAppData)->Unit(benchmark::kMillisecond);
BENCHMARK(configurationBuild)->Unit(benchmark::kMillisecond);
