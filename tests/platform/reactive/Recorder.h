#pragma once

#include "reactive/Cancellable.h"
#include "reactive/Completion.h"

#include <optional>
#include <string>
#include <vector>

// Subscribes with a sink and keeps what arrives, for tests on one thread.
template <class T, class E> struct Recorder {
    std::vector<T> values;
    std::optional<rx::Completion<E>> completion;
    int completions = 0;
    rx::AnyCancellable subscription;

    template <class P> explicit Recorder(const P& publisher) {
        subscription = publisher.sink(
            [this](const rx::Completion<E>& c) {
                completion = c;
                ++completions;
            },
            [this](const T& value) { values.push_back(value); });
    }

    bool finished() const { return completion && completion->isFinished(); }
    std::optional<E> failure() const { return completion ? completion->failure : std::nullopt; }
};

// The failure type of most tests: a readable error.
struct TestError {
    std::string message;
    bool operator==(const TestError&) const = default;
};
