/*
 * Posts keyboard notifications by hand and checks the stream of heights that the publisher makes
 * of them, then checks how an optional number becomes text. Posts are delivered before the next
 * statement, so their order is the expected order.
 */
#include "Components/KeyboardPublisher.h"
#include "Components/NumberFormatterHelpers.h"
#include "ui/KeyboardNotifications.h"

#include <gtest/gtest.h>

#include <vector>

using ui::KeyboardNotifications;

TEST(KeyboardPublisher, MergesShowAndHideInArrivalOrder) {
    auto center = fnd::NotificationCenter::create();
    std::vector<double> heights;
    // The 99 is a marker: it would turn up in the results if a hide were passed through this
    // function.
    auto subscription = brivant::buildKeyboardPublisher(*center, [](double height) {
                            return height == 0 ? 99 : height - 34;
                        }).sink([&](double height) { heights.push_back(height); });

    // The end frame touches the bottom of an 844-point screen, so its height is the keyboard's.
    auto show = [&](double height) {
        center->post(KeyboardNotifications::willShow, nullptr,
                     {{KeyboardNotifications::frameEndUserInfoKey, ui::Rect(0, 844 - height, 390, height)}});
    };
    show(300);
    center->post(KeyboardNotifications::willHide, nullptr,
                 {{KeyboardNotifications::frameEndUserInfoKey, ui::Rect(0, 844, 390, 300)}});
    // Without an end frame, or with one that is not a rectangle, a will-show gives nothing.
    center->post(KeyboardNotifications::willShow);
    center->post(KeyboardNotifications::willShow, nullptr, {{KeyboardNotifications::frameEndUserInfoKey, 300.0}});
    show(250);
    center->post(KeyboardNotifications::didShow, nullptr,
                 {{KeyboardNotifications::frameEndUserInfoKey, ui::Rect(0, 0, 390, 500)}});
    center->post(KeyboardNotifications::willHide);

    // 300 - 34 = 266 and 250 - 34 = 216. Both hides give a plain 0, with or without a frame, and
    // didShow adds nothing.
    EXPECT_EQ(heights, (std::vector<double>{266, 0, 216, 0}));
    subscription.cancel();
    show(100);
    EXPECT_EQ(heights.size(), 4u);
}

TEST(OptionalNumberText, NoNumberGivesNoText) {
    fnd::NumberFormatter formatter(fnd::NumberFormatter::Style::decimal, fnd::Locale("en_US"));
    // Set so that a nil symbol leaking into the result would be seen.
    formatter.setNilSymbol("nil");
    EXPECT_EQ(brivant::stringFrom(formatter, std::nullopt), std::nullopt);
    EXPECT_EQ(brivant::stringFrom(formatter, 0.0), "0");
    EXPECT_EQ(brivant::stringFrom(formatter, 1234.5), "1,234.5");
}
