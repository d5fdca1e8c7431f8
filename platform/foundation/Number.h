#pragma once

#include "foundation/ClassBuilder.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <string>

namespace fnd {

// The platform's boxed number: a Boolean, integer, double or 32-bit float flavour. Numbers compare by value
// across flavours (true == 1 == 1.0; NaN equals NaN and orders below every other number); a Boolean's text is
// "1" or "0".
class Number final : public Subclass<Number, Object> {
public:
    enum class Flavour { boolean, integer, floating, float32 };

    static std::shared_ptr<Number> boolean(bool value);
    static std::shared_ptr<Number> integer(std::int64_t value);
    static std::shared_ptr<Number> floating(double value);
    static std::shared_ptr<Number> float32(float value);

    Flavour flavour() const { return flavour_; }
    bool isBoolean() const { return flavour_ == Flavour::boolean; }
    // Holds a whole number (Boolean and integer flavours).
    bool isIntegral() const { return flavour_ == Flavour::boolean || flavour_ == Flavour::integer; }

    bool boolValue() const;
    // Floating values are truncated towards zero (and clamped to the integer range).
    std::int64_t integerValue() const;
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }
    // "1"/"0" for Booleans, decimal digits for integers, the shortest text that reads back for floating values.
    std::string text() const;

    std::partial_ordering compareNumber(const Number& other) const;

    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override { return text(); }
    Id copy() const override { return self(); }
    std::partial_ordering compare(const Object& other) const override;
    std::optional<std::string> stringValue() const override { return text(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;

    static void describe(ClassBuilder<Number>& builder);

private:
    Number() = default;
    static std::shared_ptr<Number> blank();

    Flavour flavour_ = Flavour::integer;
    std::int64_t integer_ = 0; // Boolean and integer flavours
    double floating_ = 0;      // floating flavours
};

} // namespace fnd
