#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <unordered_map>
#include <vector>

// An incremental Cassowary solver: linear equalities and inequalities, required or optional at a priority, kept
// solved by the simplex method as constraints come and go, constants change and edit variables take new values.
namespace ui::solver {

// A variable of one solver, by number; the default value names none.
struct Variable {
    std::uint32_t id = 0;

    bool operator==(const Variable&) const = default;
    explicit operator bool() const { return id != 0; }
};

struct Term {
    Variable variable;
    double coefficient = 1;
};

// Σ coefficient × variable + constant.
struct Expression {
    std::vector<Term> terms;
    double constant = 0;

    Expression() = default;
    Expression(double constant) : constant(constant) {}
    Expression(Variable variable, double coefficient = 1) : terms{{variable, coefficient}} {}

    Expression& operator+=(const Expression& other);
    Expression& operator-=(const Expression& other);
    Expression& operator*=(double factor);
};

Expression operator+(Expression a, const Expression& b);
Expression operator-(Expression a, const Expression& b);
Expression operator*(double factor, Expression e);

enum class Relation { lessThanOrEqual, equal, greaterThanOrEqual };

// Priorities of optional constraints lie below this one. Any amount of error at a higher priority outweighs any
// amount at lower priorities; errors at one priority add up.
inline constexpr double requiredPriority = 1000;

using ConstraintId = std::uint32_t;

// The required constraints a refused one could not hold together with (those that block it in the final tableau).
struct Conflict {
    std::vector<ConstraintId> constraints;
};

class Solver {
public:
    Solver();
    ~Solver();
    Solver(Solver&&) noexcept;
    Solver& operator=(Solver&&) noexcept;

    Variable createVariable();
    // Only for a variable that no constraint or edit uses any more; its number may be handed out again.
    void destroyVariable(Variable variable);

    // Adds `expression relation 0` at a priority (requiredPriority or above: required). A required constraint that
    // cannot hold with the others is refused and the solver stays as it was.
    std::expected<ConstraintId, Conflict> addConstraint(const Expression& expression, Relation relation,
                                                        double priority);
    void removeConstraint(ConstraintId constraint);
    bool hasConstraint(ConstraintId constraint) const;
    // Replaces the constant of the constraint's expression without rebuilding it. Returns false, leaving the
    // constraint as it was, when a required constraint cannot take the new constant.
    bool setConstant(ConstraintId constraint, double constant);
    std::size_t constraintCount() const;

    // An edit variable is held at the value last suggested, at its (optional) priority.
    void addEditVariable(Variable variable, double priority);
    void removeEditVariable(Variable variable);
    bool hasEditVariable(Variable variable) const;
    void suggestValue(Variable variable, double value);

    // The variable's value in the current solution.
    double value(Variable variable) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ui::solver
