/*
 * Measures how fast the serializer turns JSON step definitions into objects. The 200 definitions
 * and their translations are built before the clock starts; each iteration then decodes the whole
 * list through one shared context, so building the JSON is not part of the result. A step that
 * fails to decode ends the benchmark with an error instead of a misleadingly short time.
 */
#include "Pollaris/Common/Model/PLQESerializer.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

using pollaris::PLQESerializer;
using Json = fnd::Json;

// One of five step kinds a survey mixes: choices, text, numbers, dates and a form of three items.
Json surveyStep(int index) {
    // The identifier also goes into the title, which is what the translations are looked up by:
    // index 7 gives "step7" and "Title step7".
    std::string id = "step" + std::to_string(index);
    Json step{{"_class", "PLQQuestionStep"},
              {"identifier", id},
              {"title", "Title " + id},
              {"text", "Please answer the question " + id},
              {"optional", index % 2 == 0}};
    // The kinds take turns, so 200 steps hold 40 of each. Index 7 leaves 2 and becomes a numeric
    // question.
    switch (index % 5) {
    case 0: {
        Json choices = Json::array();
        for (int c = 0; c < 5; ++c) {
            choices.push_back({{"_class", "PLQTextChoice"}, {"text", "Choice " + std::to_string(c)}, {"value", c}});
        }
        step["answerFormat"] = {
            {"_class", "PLQTextChoiceAnswerFormat"}, {"style", "singleChoice"}, {"textChoices", choices}};
        break;
    }
    case 1:
        step["answerFormat"] = {
            {"_class", "PLQTextAnswerFormat"},
            {"maximumLength", 200},
            {"placeholder", "Type here"},
            {"validationRegularExpression", {{"pattern", "^[a-z ]+$"}, {"options", Json::array()}}}};
        break;
    case 2:
        step["answerFormat"] = {{"_class", "PLQNumericAnswerFormat"},
                                {"style", "integer"},
                                {"unit", "kg"},
                                {"minimum", 0},
                                {"maximum", 500}};
        break;
    case 3:
        step["answerFormat"] = {{"_class", "PLQDateAnswerFormat"},
                                {"style", "date"},
                                {"minimumDate", "2020-01-01T00:00:00+0000"},
                                {"maximumDate", "2030-01-01T00:00:00+0000"}};
        break;
    default: {
        Json items = Json::array();
        for (int i = 0; i < 3; ++i) {
            items.push_back({{"_class", "PLQFormItem"},
                             {"identifier", id + "." + std::to_string(i)},
                             {"text", "Item " + std::to_string(i)},
                             {"answerFormat", {{"_class", "PLQBooleanAnswerFormat"}}}});
        }
        // Replaces the whole object, so the question's text and optional flag set above are
        // dropped. Index 4 becomes "step4" with the items "step4.0" to "step4.2".
        step = {{"_class", "PLQFormStep"}, {"identifier", id}, {"title", "Form " + id}, {"formItems", items}};
    }
    }
    return step;
}

// Decoding the definitions of a 200-step survey, as the step factory does, with the app's translations.
void decodeSurvey(benchmark::State& state) {
    std::vector<Json> steps;
    std::map<std::string, std::string> translations;
    for (int i = 0; i < 200; ++i) {
        steps.push_back(surveyStep(i));
        // The key has to equal the title built in surveyStep. The form steps are titled "Form
        // step4" and so on, so their entries match no title and 160 of the 200 do.
        translations["Title step" + std::to_string(i)] = "Titre " + std::to_string(i);
    }
    auto context = std::make_shared<pollaris::PLQESerializationContext>(
        std::make_shared<pollaris::PLQESerializationDictionaryLocalizer>(translations), nullptr, nullptr, nullptr);
    for (auto _ : state) {
        for (const auto& step : steps) {
            auto decoded = PLQESerializer::objectFromJSONObject(step, context);
            // Two checks: the first catches a decode that failed, the second one that succeeded
            // but gave no object.
            if (!decoded || !*decoded) {
                state.SkipWithError("a step did not decode");
                // Leaves both loops at once; SkipWithError only marks the run and does not stop
                // the code.
                return;
            }
            benchmark::DoNotOptimize(decoded);
        }
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(decodeSurvey)->Unit(benchmark::kMillisecond);

} // namespace
