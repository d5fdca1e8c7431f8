#pragma once

#include "foundation/ClassBuilder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fnd {

class Predicate;
class Expression;
using ExpressionRef = std::shared_ptr<const Expression>;
using PredicateRef = std::shared_ptr<const Predicate>;
using Variables = std::map<std::string, Id, std::less<>>;

namespace detail {
struct Binding;
}

// One operand of a comparison: a constant, the evaluated object (SELF), a variable ($x), a key path read from
// another expression, +, - or * of two numbers, a SUBQUERY, or a list {a, b}.
class Expression {
public:
    enum class Kind { constant, evaluatedObject, variable, keyPath, arithmetic, subquery, aggregate };

    static ExpressionRef constant(Id value);
    static ExpressionRef evaluatedObject();
    static ExpressionRef variable(std::string name);
    // The dotted key path read from the operand (the evaluated object when absent); "@count" counts a list.
    static ExpressionRef keyPath(std::string path, ExpressionRef operand = nullptr);
    // op is '+', '-' or '*'.
    static ExpressionRef arithmetic(char op, ExpressionRef lhs, ExpressionRef rhs);
    // The elements of the collection for which the predicate holds with the variable bound to each.
    static ExpressionRef subquery(ExpressionRef collection, std::string variable, PredicateRef predicate);
    static ExpressionRef aggregate(std::vector<ExpressionRef> elements);

    Kind kind() const { return kind_; }
    // The key path or variable name, and the operand a key path is read from (absent: the evaluated object).
    const std::string& keyPath() const { return name_; }
    const ExpressionRef& operand() const { return lhs_; }
    // The text of the expression in the predicate language, constants written out.
    std::string format() const;

    // Raises NSInvalidArgumentException for arithmetic on what is no number, a SUBQUERY over what is no list,
    // and a variable with no value.
    Id evaluate(const Id& object, const detail::Binding* bindings) const;
    // A copy with the free variables that have values replaced by constants; nullptr when nothing changes.
    ExpressionRef substituting(const Variables& variables, const detail::Binding* bound) const;

private:
    Expression(Kind kind) : kind_(kind) {}

    Kind kind_;
    Id value_;
    std::string name_; // variable name or key path
    char op_ = 0;
    ExpressionRef lhs_, rhs_; // operand of a key path is lhs_
    PredicateRef predicate_;
    std::vector<ExpressionRef> elements_;
};

// A condition on an object, as the platform's predicates state them. Predicates are built by code from
// expressions, or read from a format text in a small subset of the platform's predicate language:
//   comparisons ==, =, !=, <>, <, <=, >, >=, MATCHES (the whole text against an ICU expression), BETWEEN {lo, hi};
//   AND/&&, OR/||, NOT/!, parentheses, TRUEPREDICATE, FALSEPREDICATE;
//   operands: key paths (a.b.@count), SELF, $variables, nil/NULL, YES/TRUE, NO/FALSE, numbers, quoted texts,
//   %@ (the next argument as a constant), %K (the next argument as a key path), +, -, *, {a, b},
//   SUBQUERY(collection, $x, predicate).
// A predicate keeps the format text and the arguments it was read from. Nil and the shared Null are equal to
// each other and to nothing else; objects compare with isEqual and order with compare.
class Predicate final : public Subclass<Predicate, Object> {
public:
    enum class Kind { truePredicate, falsePredicate, comparison, conjunction, disjunction, negation };
    enum class Operator {
        equalTo,
        notEqualTo,
        lessThan,
        lessThanOrEqualTo,
        greaterThan,
        greaterThanOrEqualTo,
        matches,
        between
    };

    // Raises NSInvalidArgumentException for a format outside the subset or with too few arguments.
    static std::shared_ptr<Predicate> withFormat(std::string format, std::vector<Id> arguments = {});
    static std::shared_ptr<Predicate> withValue(bool value);
    static std::shared_ptr<Predicate> comparison(ExpressionRef lhs, Operator op, ExpressionRef rhs);
    static std::shared_ptr<Predicate> andPredicate(std::vector<PredicateRef> predicates);
    static std::shared_ptr<Predicate> orPredicate(std::vector<PredicateRef> predicates);
    static std::shared_ptr<Predicate> notPredicate(PredicateRef predicate);

    Kind kind() const { return kind_; }
    Operator comparisonOperator() const { return op_; }
    const ExpressionRef& leftExpression() const { return lhs_; }
    const ExpressionRef& rightExpression() const { return rhs_; }
    const std::vector<PredicateRef>& subpredicates() const { return subpredicates_; }

    // The format text it was read from; for a predicate built by code, its printed form.
    const std::string& predicateFormat() const { return format_; }
    const std::vector<Id>& arguments() const { return arguments_; }

    // Variables not bound by a SUBQUERY take their values from the substitution variables; one without a value
    // raises NSInvalidArgumentException.
    bool evaluateWithObject(const Id& object, const Variables& substitutionVariables = {}) const;
    // The same predicate (same format text and arguments) with the variables that have values replaced by them.
    std::shared_ptr<Predicate> withSubstitutionVariables(const Variables& variables) const;

    bool evaluate(const Id& object, const detail::Binding* bindings) const;
    PredicateRef substituting(const Variables& variables, const detail::Binding* bound) const;

    // Equal when both the format texts and the arguments are.
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override { return std::hash<std::string>()(format_); }
    std::string description() const override { return format_; }
    Id copy() const override { return self(); }

    static void describe(ClassBuilder<Predicate>& builder);

private:
    Predicate() = default;
    static std::shared_ptr<Predicate> make(Kind kind);
    std::string printed() const;

    Kind kind_ = Kind::truePredicate;
    Operator op_ = Operator::equalTo;
    ExpressionRef lhs_, rhs_;
    std::vector<PredicateRef> subpredicates_;
    std::string format_;
    std::vector<Id> arguments_;
};

} // namespace fnd
