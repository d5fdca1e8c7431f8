/*
 * Solves prioritised linear equalities and inequalities with the simplex method, keeping the
 * tableau between calls so that each change is incremental. Adding a constraint builds a row with
 * marker symbols, makes one symbol basic and then minimises the weighted errors; removing one
 * pivots its marker out and minimises again. Changing a constant shifts the affected rows and
 * repairs them with the dual simplex, which relies on the objective already being optimal.
 * Variables and helper symbols share one numbering that indexes several parallel vectors, and 0
 * means no symbol. Substitution must reach the rows, the objective and any artificial objective
 * together, or they stop describing the same basis.
 */
#include "ui/ConstraintSolver.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace ui::solver {

Expression& Expression::operator+=(const Expression& other) {
    // Terms are appended, not merged: x + x stays two terms of 1 until createRow adds them up.
    terms.insert(terms.end(), other.terms.begin(), other.terms.end());
    constant += other.constant;
    return *this;
}

Expression& Expression::operator-=(const Expression& other) {
    for (const Term& t : other.terms) {
        terms.push_back({t.variable, -t.coefficient});
    }
    constant -= other.constant;
    return *this;
}

// A factor of 0 leaves the terms in place with coefficient 0; createRow skips them.
Expression& Expression::operator*=(double factor) {
    for (Term& t : terms) {
        t.coefficient *= factor;
    }
    constant *= factor;
    return *this;
}

Expression operator+(Expression a, const Expression& b) {
    return a += b;
}
Expression operator-(Expression a, const Expression& b) {
    return a -= b;
}
Expression operator*(double factor, Expression e) {
    return e *= factor;
}

namespace {

// Sums that should cancel rarely come out as exactly 0, so smaller magnitudes count as zero. The
// tolerance is absolute: a genuine coefficient of 1e-9 is dropped too.
constexpr double epsilon = 1e-8;

bool nearZero(double value) {
    return std::abs(value) < epsilon;
}

using Symbol = std::uint32_t;

// External symbols are the caller's variables and may have either sign. Slack and error symbols
// must stay at or above 0. A dummy marks a required equality and must stay at 0, so the optimisers
// never let one enter the basis.
enum class Kind : std::uint8_t { none, external, slack, error, dummy };

// A coefficient of the objective: one number per priority level, compared level by level from the highest, so that
// no amount of error at a lower priority can buy error at a higher one.
class Weight {
public:
    Weight() = default;
    Weight(double level, double value) {
        // A zero is stored as no part at all, which lets isZero test for emptiness and isNegative
        // look only at the first part.
        if (!nearZero(value)) {
            parts_.push_back({level, value});
        }
    }

    bool isZero() const { return parts_.empty(); }
    bool isNegative() const { return !parts_.empty() && parts_.front().second < 0; }

    // this += factor × other.
    void addScaled(const Weight& other, double factor) {
        // Both lists run from the highest level down, so one merge keeps the order, and levels
        // that cancel are dropped. For example, {(1000, 1)} plus -1 × {(1000, 1), (10, 2)} gives
        // {(10, -2)}, which is negative.
        std::vector<std::pair<double, double>> merged;
        merged.reserve(parts_.size() + other.parts_.size());
        auto a = parts_.begin();
        auto b = other.parts_.begin();
        auto push = [&](double level, double value) {
            if (!nearZero(value)) {
                merged.push_back({level, value});
            }
        };
        while (a != parts_.end() || b != other.parts_.end()) {
            if (b == other.parts_.end() || (a != parts_.end() && a->first > b->first)) {
                push(a->first, a->second);
                ++a;
            } else if (a == parts_.end() || b->first > a->first) {
                push(b->first, b->second * factor);
                ++b;
            } else {
                push(a->first, a->second + b->second * factor);
                ++a;
                ++b;
            }
        }
        parts_ = std::move(merged);
    }

    // The sign of a × scaleA − b × scaleB, level by level.
    static int compareScaled(const Weight& a, double scaleA, const Weight& b, double scaleB) {
        auto i = a.parts_.begin();
        auto j = b.parts_.begin();
        while (i != a.parts_.end() || j != b.parts_.end()) {
            double difference;
            if (j == b.parts_.end() || (i != a.parts_.end() && i->first > j->first)) {
                difference = i->second * scaleA;
                ++i;
            } else if (i == a.parts_.end() || j->first > i->first) {
                difference = -j->second * scaleB;
                ++j;
            } else {
                difference = i->second * scaleA - j->second * scaleB;
                ++i;
                ++j;
            }
            // The first level that differs decides and lower ones are not looked at. With a =
            // {(1000, 2)} scaled by 0.5 and b = {(1000, 1), (1, 3)} scaled by 1, level 1000 ties
            // at 1 and level 1 gives -3, so the result is -1.
            if (!nearZero(difference)) {
                return difference < 0 ? -1 : 1;
            }
        }
        return 0;
    }

private:
    std::vector<std::pair<double, double>> parts_; // (level, value), highest level first
};

// A linear form over symbols, cells sorted by symbol. A row of the tableau reads basic = constant + Σ cells.
template <class C> struct Form {
    std::vector<std::pair<Symbol, C>> cells;
    C constant{};

    // Returns the place where s is or would be inserted, so a caller has to check the symbol found
    // before using the cell.
    auto find(Symbol s) {
        return std::lower_bound(cells.begin(), cells.end(), s,
                                [](const auto& cell, Symbol v) { return cell.first < v; });
    }
    auto find(Symbol s) const {
        return std::lower_bound(cells.begin(), cells.end(), s,
                                [](const auto& cell, Symbol v) { return cell.first < v; });
    }
    // The pointer goes into the cell vector and holds only until the cells next change.
    const C* coefficientFor(Symbol s) const {
        auto it = find(s);
        return it != cells.end() && it->first == s ? &it->second : nullptr;
    }
    void remove(Symbol s) {
        auto it = find(s);
        if (it != cells.end() && it->first == s) {
            cells.erase(it);
        }
    }
};

struct Row : Form<double> {
    explicit Row(double c = 0) { constant = c; }

    double coefficient(Symbol s) const {
        const double* c = coefficientFor(s);
        return c ? *c : 0.0;
    }

    void add(double value) { constant += value; }

    void insert(Symbol s, double coefficient) {
        auto it = find(s);
        if (it != cells.end() && it->first == s) {
            it->second += coefficient;
            // A cell that cancels has to go, or it could later be picked as a pivot and divided
            // by.
            if (nearZero(it->second)) {
                cells.erase(it);
            }
        } else if (!nearZero(coefficient)) {
            cells.insert(it, {s, coefficient});
        }
    }

    // this += factor × other; `added` hears of each symbol the row did not hold before.
    template <class Added> void insert(const Row& other, double factor, Added&& added) {
        constant += other.constant * factor;
        std::vector<std::pair<Symbol, double>> merged;
        merged.reserve(cells.size() + other.cells.size());
        // Both cell lists are sorted by symbol, so one merge pass is enough and the result stays
        // sorted for the binary search in find.
        auto a = cells.begin();
        auto b = other.cells.begin();
        while (a != cells.end() || b != other.cells.end()) {
            if (b == other.cells.end() || (a != cells.end() && a->first < b->first)) {
                merged.push_back(*a++);
            } else if (a == cells.end() || b->first < a->first) {
                double value = b->second * factor;
                if (!nearZero(value)) {
                    // The callback runs while the row still has its old cells; noteCell allows for
                    // that.
                    merged.push_back({b->first, value});
                    added(b->first);
                }
                ++b;
            } else {
                // A symbol that cancels here is not reported, so its column list keeps a stale
                // entry for this row until compact removes it.
                double value = a->second + b->second * factor;
                if (!nearZero(value)) {
                    merged.push_back({a->first, value});
                }
                ++a;
                ++b;
            }
        }
        cells = std::move(merged);
    }

    void insert(const Row& other, double factor) {
        insert(other, factor, [](Symbol) {});
    }

    // Only valid while the row stands for `0 = this`, where both sides may be negated.
    void reverseSign() {
        constant = -constant;
        for (auto& cell : cells) {
            cell.second = -cell.second;
        }
    }

    // Turns `0 = this` into `s = …`.
    void solveFor(Symbol s) {
        // The symbol must be in the row; this is not checked. For example, 0 = 10 - 2x + y has
        // factor 0.5 and becomes x = 5 + 0.5y.
        auto it = find(s);
        double factor = -1.0 / it->second;
        cells.erase(it);
        constant *= factor;
        for (auto& cell : cells) {
            cell.second *= factor;
        }
    }

    // Turns `lhs = this` into `rhs = …`.
    void solveFor(Symbol lhs, Symbol rhs) {
        // Moving lhs to the right gives `0 = this - lhs`, which the other overload can solve. So s
        // = 6 - 2x becomes 0 = 6 - 2x - s and then x = 3 - 0.5s.
        insert(lhs, -1.0);
        solveFor(rhs);
    }

    // Replaces s by the row's expression; returns whether s was there.
    template <class Added> bool substitute(Symbol s, const Row& row, Added&& added) {
        auto it = find(s);
        if (it == cells.end() || it->first != s) {
            return false;
        }
        // Copied before the erase, which invalidates the iterator. The replacing row must not hold
        // s itself, or s would come straight back.
        double coefficient = it->second;
        cells.erase(it);
        insert(row, coefficient, added);
        return true;
    }
};

struct Objective : Form<Weight> {
    Weight weight(Symbol s) const {
        const Weight* w = coefficientFor(s);
        return w ? *w : Weight{};
    }

    void insert(Symbol s, const Weight& w, double factor = 1) {
        auto it = find(s);
        if (it != cells.end() && it->first == s) {
            it->second.addScaled(w, factor);
            if (it->second.isZero()) {
                cells.erase(it);
            }
        } else {
            Weight value;
            value.addScaled(w, factor);
            if (!value.isZero()) {
                cells.insert(it, {s, std::move(value)});
            }
        }
    }

    // The row's constant is left out: it changes the cost by a fixed amount and has no say in
    // which pivot improves it.
    void insert(const Row& row, const Weight& w) {
        for (const auto& [s, c] : row.cells) {
            insert(s, w, c);
        }
    }

    void substitute(Symbol s, const Row& row) {
        auto it = find(s);
        if (it == cells.end() || it->first != s) {
            return;
        }
        Weight w = std::move(it->second);
        cells.erase(it);
        insert(row, w);
    }
};

// What is needed to find a constraint again in the tableau after any number of pivots. An
// inequality has a slack marker, plus an error symbol if it is not required; a required equality
// has a dummy; any other equality has two error symbols.
struct Tag {
    Symbol marker = 0;
    Symbol other = 0;
    double markerCoefficient = 1; // of the marker in `expression + markers = 0`
    double priority = requiredPriority;
    // The constant now in force; setConstant works out its change from this.
    double constant = 0;
};

} // namespace

// kinds, rows, columns and ownerOf are indexed by symbol and must grow together, which newSymbol
// sees to.
struct Solver::Impl {
    std::vector<Kind> kinds{Kind::none}; // by symbol; 0 is no symbol
    std::vector<Symbol> freeSymbols;
    // An empty entry means the symbol is nonbasic, and its value is then 0. A basic symbol appears
    // in no row's cells, so its value is its own row's constant.
    std::vector<std::unique_ptr<Row>> rows = std::vector<std::unique_ptr<Row>>(1); // by basic symbol
    // By symbol: the basic rows that may hold it, so that a pivot touches only those. Cells that cancel out leave
    // stale entries behind; readers check and compact.
    struct Column {
        std::vector<Symbol> rows;
        std::size_t limit = 16;
    };
    std::vector<Column> columns = std::vector<Column>(1);
    std::vector<ConstraintId> ownerOf{0}; // by marker symbol: its constraint
    std::vector<std::optional<Tag>> constraints{std::nullopt};
    std::vector<ConstraintId> freeConstraints;
    std::size_t constraintCount = 0;
    std::unordered_map<std::uint32_t, ConstraintId> edits; // by variable
    Objective objective;
    // Set only while addWithArtificialVariable runs; substitute keeps it in step with the pivots.
    std::unique_ptr<Row> artificial;
    // Restricted rows whose constant went negative. Entries may repeat or be out of date, so
    // dualOptimize checks each one again.
    std::vector<Symbol> infeasible;

    static bool isRequired(double priority) { return priority >= requiredPriority; }

    Symbol newSymbol(Kind kind) {
        Symbol s;
        // Freed numbers are used again first, so the order of symbols says nothing about their
        // age.
        if (!freeSymbols.empty()) {
            s = freeSymbols.back();
            freeSymbols.pop_back();
        } else {
            s = static_cast<Symbol>(kinds.size());
            kinds.push_back(Kind::none);
            rows.emplace_back();
            columns.emplace_back();
            ownerOf.push_back(0);
        }
        kinds[s] = kind;
        ownerOf[s] = 0;
        return s;
    }

    void releaseSymbol(Symbol s) {
        if (s == 0) {
            return;
        }
        kinds[s] = Kind::none;
        ownerOf[s] = 0;
        // Column lists of other symbols may still name s as a basic row. compact drops such
        // entries because the row is gone or, once the number is reused, lacks the symbol.
        rows[s].reset();
        columns[s] = {};
        freeSymbols.push_back(s);
    }

    Kind kind(Symbol s) const { return kinds[s]; }
    bool isExternal(Symbol s) const { return kinds[s] == Kind::external; }
    bool isPivotable(Symbol s) const { return kinds[s] == Kind::slack || kinds[s] == Kind::error; }

    // --- Building rows

    Row createRow(const Expression& expression, Relation relation, double priority, Tag& tag) {
        // Fills in the tag and also puts the new error symbols into the objective, so a caller
        // that refuses the constraint must undo this with dropTagSymbols.
        Row row(expression.constant);
        for (const Term& term : expression.terms) {
            if (nearZero(term.coefficient) || term.variable.id == 0) {
                continue;
            }
            Symbol s = term.variable.id;
            // Rows may hold only nonbasic symbols, so a variable that is already basic is replaced
            // by its row.
            if (rows[s]) {
                row.insert(*rows[s], term.coefficient);
            } else {
                row.insert(s, term.coefficient);
            }
        }
        Weight weight(priority, 1.0);
        bool required = isRequired(priority);
        if (relation != Relation::equal) {
            // x - 100 ≤ 0 becomes x - 100 + s = 0, so s = 100 - x is the room left. For ≥ the
            // slack is subtracted and measures how far the expression is above 0.
            double coefficient = relation == Relation::lessThanOrEqual ? 1.0 : -1.0;
            tag.marker = newSymbol(Kind::slack);
            tag.markerCoefficient = coefficient;
            row.insert(tag.marker, coefficient);
            if (!required) {
                // The error symbol has the opposite sign to the slack and takes up a violation:
                // with x = 120 in x - 100 + s - e = 0, e is 20 and is charged at the constraint's
                // priority.
                tag.other = newSymbol(Kind::error);
                row.insert(tag.other, -coefficient);
                objective.insert(tag.other, weight);
            }
        } else if (required) {
            tag.marker = newSymbol(Kind::dummy);
            tag.markerCoefficient = 1.0;
            row.insert(tag.marker, 1.0);
        } else {
            // The marker takes an excess and the other symbol a shortfall: an expression of 5
            // gives marker 5, one of -3 gives other 3. Both are weighted, so a deviation either
            // way costs.
            tag.marker = newSymbol(Kind::error);
            tag.other = newSymbol(Kind::error);
            tag.markerCoefficient = -1.0;
            row.insert(tag.marker, -1.0);
            row.insert(tag.other, 1.0);
            objective.insert(tag.marker, weight);
            objective.insert(tag.other, weight);
        }
        // A non-negative constant lets a symbol with a negative coefficient be solved for without
        // falling below 0. The tag's markerCoefficient still refers to the row before this
        // reversal.
        if (row.constant < 0) {
            row.reverseSign();
        }
        return row;
    }

    Symbol chooseSubject(const Row& row, const Tag& tag) const {
        // An external symbol is the best subject because its value may have either sign.
        for (const auto& [s, c] : row.cells) {
            if (isExternal(s)) {
                return s;
            }
        }
        // A restricted symbol qualifies only with a negative coefficient: 0 = 6 - 2s gives s = 3,
        // while 0 = 6 + 2s would give -3. With no candidate the result is 0.
        if (isPivotable(tag.marker) && row.coefficient(tag.marker) < 0) {
            return tag.marker;
        }
        if (tag.other != 0 && isPivotable(tag.other) && row.coefficient(tag.other) < 0) {
            return tag.other;
        }
        return 0;
    }

    bool allDummies(const Row& row) const {
        return std::all_of(row.cells.begin(), row.cells.end(),
                           [&](const auto& cell) { return kind(cell.first) == Kind::dummy; });
    }

    // The required constraints whose markers appear in a form: those that block the refused one.
    template <class F> std::vector<ConstraintId> blockers(const F& form, const Tag& self) const {
        std::vector<ConstraintId> result;
        for (const auto& cell : form.cells) {
            Symbol s = cell.first;
            // Error symbols are passed over because constraints that have them can give way.
            if (s == self.marker || s == self.other || (kind(s) != Kind::dummy && kind(s) != Kind::slack)) {
                continue;
            }
            // Symbols get an owner only once their constraint is accepted, so the artificial
            // variable has none and drops out here.
            ConstraintId owner = ownerOf[s];
            if (owner != 0 && constraints[owner] && isRequired(constraints[owner]->priority) &&
                std::find(result.begin(), result.end(), owner) == result.end()) {
                result.push_back(owner);
            }
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    // --- The column index

    void noteCell(Symbol basic, Symbol s) {
        Column& column = columns[s];
        // Compacting only at the limit, then setting the limit to at least twice what is left,
        // spreads the cost over many additions: 40 live entries give a limit of 80.
        if (column.rows.size() >= column.limit) {
            compact(s);
            column.limit = std::max<std::size_t>(16, 2 * column.rows.size());
        }
        // The entry has to be added after compacting. Its cell is not yet visible in the stored
        // row, so compact would throw it out.
        column.rows.push_back(basic);
    }

    // Makes a row basic for a symbol.
    void setRow(Symbol basic, std::unique_ptr<Row> row) {
        for (const auto& cell : row->cells) {
            noteCell(basic, cell.first);
        }
        rows[basic] = std::move(row);
    }

    void compact(Symbol s) {
        std::vector<Symbol>& list = columns[s].rows;
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        std::erase_if(list, [&](Symbol b) { return !rows[b] || !rows[b]->coefficientFor(s); });
    }

    // The basic rows that hold a symbol, in symbol order: the order a scan of every row would meet them in.
    std::vector<Symbol> rowsWith(Symbol s) {
        // Returned as a copy because callers pivot while they walk the list, and that changes the
        // column lists.
        compact(s);
        return columns[s].rows;
    }

    // --- Pivoting

    void substitute(Symbol s, const Row& row) {
        // The replacing row must not be stored in the tableau at this point; callers move it out
        // first and store it afterwards if it is to be kept.
        for (Symbol b : rowsWith(s)) {
            Row* r = rows[b].get();
            if (r->substitute(s, row, [&](Symbol added) { noteCell(b, added); }) && !isExternal(b) && r->constant < 0) {
                infeasible.push_back(b);
            }
        }
        objective.substitute(s, row);
        if (artificial) {
            artificial->substitute(s, row, [](Symbol) {});
        }
    }

    void pivot(Symbol leaving, Symbol entering) {
        // Taking the row out makes the leaving symbol nonbasic. It comes back as a cell of the
        // entering symbol's row and through that in the other rows.
        std::unique_ptr<Row> row = std::move(rows[leaving]);
        row->solveFor(leaving, entering);
        substitute(entering, *row);
        setRow(entering, std::move(row));
    }

    // The basic row with the smallest ratio for an entering symbol, among restricted rows; 0 when unbounded.
    Symbol leavingRow(Symbol entering) {
        double best = 0;
        Symbol found = 0;
        for (Symbol b : rowsWith(entering)) {
            const Row* r = rows[b].get();
            if (isExternal(b)) {
                continue;
            }
            double c = r->coefficient(entering);
            // Only rows with a negative coefficient shrink as the entering symbol grows, and the
            // smallest ratio reaches 0 first. With a = 6 - 2e and b = 5 - e the ratios are 3 and
            // 5, so a leaves; picking b would put a at -4. Ties keep the lower symbol.
            if (c < 0) {
                double ratio = -r->constant / c;
                if (found == 0 || ratio < best - epsilon) {
                    best = ratio;
                    found = b;
                }
            }
        }
        return found;
    }

    // Minimises an objective (the weighted one, or the artificial one of a row being added) by pivoting on the
    // first symbol whose coefficient is negative.
    template <class Objective, class Negative> bool optimize(const Objective& objective, Negative negative) {
        for (;;) {
            Symbol entering = 0;
            // Taking the lowest symbol that improves, with ties in leavingRow also going to the
            // lowest, is Bland's rule, known to keep the simplex method from cycling. The scan
            // starts over each time because pivot rewrites this same objective.
            for (const auto& [s, c] : objective.cells) {
                if (kind(s) != Kind::dummy && negative(c)) {
                    entering = s;
                    break;
                }
            }
            if (entering == 0) {
                return true;
            }
            Symbol leaving = leavingRow(entering);
            if (leaving == 0) {
                return false; // unbounded: cannot happen with errors bounded below
            }
            pivot(leaving, entering);
        }
    }

    bool optimizeWeighted() {
        return optimize(objective, [](const Weight& w) { return w.isNegative(); });
    }

    bool optimizeArtificial() {
        return optimize(*artificial, [](double c) { return c < -epsilon; });
    }

    // Restores feasibility after constants changed, keeping the objective optimal.
    bool dualOptimize() {
        while (!infeasible.empty()) {
            Symbol leaving = infeasible.back();
            infeasible.pop_back();
            const Row* row = rows[leaving].get();
            // A later pivot may already have repaired or moved a queued row.
            if (!row || nearZero(row->constant) || row->constant >= 0) {
                continue;
            }
            Symbol entering = 0;
            Weight best;
            double bestScale = 1;
            for (const auto& [s, c] : row->cells) {
                if (c > 0 && kind(s) != Kind::dummy) {
                    Weight w = objective.weight(s);
                    // The smallest weight per unit of coefficient enters, so that no objective
                    // weight turns negative. In the row -4 + 2a + b with weights 6 and 5 the
                    // ratios are 3 and 5. If a enters, b's weight becomes 5 - 3 = 2; if b entered,
                    // a's would become 6 - 10 = -4.
                    if (entering == 0 || Weight::compareScaled(w, 1.0 / c, best, bestScale) < 0) {
                        entering = s;
                        best = std::move(w);
                        bestScale = 1.0 / c;
                    }
                }
            }
            // With no positive coefficient nothing can lift this row to 0, so the system has no
            // solution. The tableau is left half repaired and setConstant rolls back.
            if (entering == 0) {
                infeasible.clear();
                return false;
            }
            pivot(leaving, entering);
        }
        return true;
    }

    bool addWithArtificialVariable(const Row& row, Conflict& conflict, const Tag& tag) {
        Symbol art = newSymbol(Kind::slack);
        // Used when chooseSubject finds nothing. The artificial variable stands for the row's
        // value, which createRow made non-negative, so the start is feasible. If a copy of the row
        // can be minimised to 0, the constraint can hold.
        setRow(art, std::make_unique<Row>(row));
        artificial = std::make_unique<Row>(row);
        optimizeArtificial();
        bool success = nearZero(artificial->constant);
        // Suppose x = 5 - d is required and x ≥ 10 is added. The row becomes 5 + d + s; d is a
        // dummy and s has a positive coefficient, so it stays at 5, and the owner of d is
        // reported.
        if (!success) {
            conflict.constraints = blockers(*artificial, tag);
        }
        artificial.reset();
        // The artificial variable may still be basic after the minimising and must leave the basis
        // before its number is freed.
        if (rows[art]) {
            std::unique_ptr<Row> artRow = std::move(rows[art]);
            if (artRow->cells.empty() || !success) {
                releaseAll(art);
                return success;
            }
            Symbol entering = 0;
            for (const auto& [s, c] : artRow->cells) {
                if (isPivotable(s)) {
                    entering = s;
                    break;
                }
            }
            if (entering == 0) {
                releaseAll(art);
                return false;
            }
            // The artificial variable is at 0 here, so a coefficient of either sign can be solved
            // for.
            artRow->solveFor(art, entering);
            substitute(entering, *artRow);
            setRow(entering, std::move(artRow));
        }
        releaseAll(art);
        return success;
    }

    // Drops a symbol from every row and the objective, then frees it.
    void releaseAll(Symbol s) {
        // A nonbasic symbol is 0, so taking out its cells changes no value. A basic one is in no
        // other row and loses its own in releaseSymbol.
        for (Symbol b : rowsWith(s)) {
            rows[b]->remove(s);
        }
        objective.remove(s);
        releaseSymbol(s);
    }

    void dropTagSymbols(const Tag& tag) {
        for (Symbol s : {tag.marker, tag.other}) {
            if (s != 0) {
                releaseAll(s);
            }
        }
    }

    // --- Removing

    Symbol markerLeavingRow(Symbol marker) {
        // Finds the row in which to make a marker basic before that row is thrown away. The
        // smallest ratio among negative coefficients comes first, since that keeps the other
        // restricted rows non-negative.
        double r1 = 0, r2 = 0;
        Symbol first = 0, second = 0, third = 0;
        for (Symbol b : rowsWith(marker)) {
            const Row* r = rows[b].get();
            double c = r->coefficient(marker);
            if (isExternal(b)) {
                if (third == 0) {
                    third = b;
                }
            } else if (c < 0) {
                double ratio = -r->constant / c;
                if (first == 0 || ratio < r1 - epsilon) {
                    r1 = ratio;
                    first = b;
                }
            } else {
                // With a positive coefficient the marker itself goes negative, which does no harm
                // as its row is discarded. The smallest ratio keeps the other restricted rows at
                // or above 0.
                double ratio = r->constant / c;
                if (second == 0 || ratio < r2 - epsilon) {
                    r2 = ratio;
                    second = b;
                }
            }
        }
        // An external row is the last resort, used when no restricted row holds the marker.
        return first != 0 ? first : second != 0 ? second : third;
    }

    void removeMarkerEffects(Symbol marker, double priority) {
        Weight weight(priority, 1.0);
        // If the error symbol is basic, its weight has been spread over the symbols of its row, so
        // it has to be taken back along that same row.
        if (rows[marker]) {
            objective.insert(*rows[marker], Weight(priority, -1.0));
        } else {
            objective.insert(marker, weight, -1.0);
        }
    }

    void removeTag(const Tag& tag) {
        // The weights must be withdrawn before any row changes, because this reads the current
        // rows of the error symbols.
        if (kind(tag.marker) == Kind::error) {
            removeMarkerEffects(tag.marker, tag.priority);
        }
        if (tag.other != 0 && kind(tag.other) == Kind::error) {
            removeMarkerEffects(tag.other, tag.priority);
        }
        // A basic marker appears in no other row, so dropping its row drops the constraint.
        if (rows[tag.marker]) {
            rows[tag.marker].reset();
        } else if (Symbol leaving = markerLeavingRow(tag.marker); leaving != 0) {
            // Once substituted elsewhere, this row is not stored again, and the constraint goes
            // with it.
            std::unique_ptr<Row> row = std::move(rows[leaving]);
            row->solveFor(leaving, tag.marker);
            substitute(tag.marker, *row);
        }
        dropTagSymbols(tag);
    }

    // Moves the constant of a constraint by delta: the marker absorbs the change in every row.
    void applyConstantDelta(const Tag& tag, double delta) {
        // An edit constraint starts as x = m - o with markerCoefficient -1. Suggesting 100 makes
        // the constant -100, so delta is -100 and shift is 100; m has coefficient 1 in the row of
        // x, whose constant becomes 100.
        double shift = delta / tag.markerCoefficient;
        // A basic marker is in no other row, so only its own constant moves, in the opposite
        // direction.
        if (Row* row = rows[tag.marker].get()) {
            row->constant -= shift;
            if (!isExternal(tag.marker) && row->constant < 0) {
                infeasible.push_back(tag.marker);
            }
            return;
        }
        for (Symbol b : rowsWith(tag.marker)) {
            Row* r = rows[b].get();
            r->constant += r->coefficient(tag.marker) * shift;
            if (!isExternal(b) && r->constant < 0) {
                infeasible.push_back(b);
            }
        }
    }

    // A basic dummy is the marker of a required equality that other required ones already imply; it must stay 0.
    bool dummiesHold() const {
        // With x = 10 required twice, the second dummy is basic at 0. Changing that constraint to
        // x = 12 gives a shift of -2 and moves the dummy's constant to 2, so the change is
        // refused.
        for (Symbol b = 1; b < rows.size(); ++b) {
            if (rows[b] && kind(b) == Kind::dummy && !nearZero(rows[b]->constant)) {
                return false;
            }
        }
        return true;
    }
};

Solver::Solver() : impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;
Solver::Solver(Solver&&) noexcept = default;
Solver& Solver::operator=(Solver&&) noexcept = default;

Variable Solver::createVariable() {
    // The variable has no row yet and reads as 0 until a pivot makes it basic.
    return Variable{impl_->newSymbol(Kind::external)};
}

void Solver::destroyVariable(Variable variable) {
    // Numbers of helper symbols are turned away here. A freed number may go to any later symbol,
    // so copies of a destroyed handle must not be used.
    if (variable.id == 0 || variable.id >= impl_->kinds.size() || !impl_->isExternal(variable.id)) {
        return;
    }
    impl_->releaseAll(variable.id);
}

std::expected<ConstraintId, Conflict> Solver::addConstraint(const Expression& expression, Relation relation,
                                                            double priority) {
    Impl& s = *impl_;
    priority = std::min(priority, requiredPriority);
    Tag tag;
    tag.priority = priority;
    tag.constant = expression.constant;
    Row row = s.createRow(expression, relation, priority, tag);
    Symbol subject = s.chooseSubject(row, tag);
    Conflict conflict;
    if (subject == 0 && s.allDummies(row)) {
        // Every variable has cancelled out. With x = 10 - d1 already required, x = 12 leaves 2 +
        // d1 - d2, a contradiction blamed on the owner of d1. A second x = 10 leaves 0, is
        // redundant, and is kept with its own dummy basic.
        if (!nearZero(row.constant)) {
            conflict.constraints = s.blockers(row, tag);
            s.dropTagSymbols(tag);
            return std::unexpected(std::move(conflict));
        }
        subject = tag.marker;
    }
    if (subject == 0) {
        if (!s.addWithArtificialVariable(row, conflict, tag)) {
            s.dropTagSymbols(tag);
            s.infeasible.clear();
            // The failed attempt may have pivoted, so the objective is minimised again for the
            // constraints that remain.
            s.optimizeWeighted();
            return std::unexpected(std::move(conflict));
        }
    } else {
        row.solveFor(subject);
        s.substitute(subject, row);
        s.setRow(subject, std::make_unique<Row>(std::move(row)));
    }
    ConstraintId id;
    // Ids of removed constraints are handed out again, so a caller must forget an id once it has
    // removed the constraint.
    if (!s.freeConstraints.empty()) {
        id = s.freeConstraints.back();
        s.freeConstraints.pop_back();
    } else {
        id = static_cast<ConstraintId>(s.constraints.size());
        s.constraints.emplace_back();
    }
    s.constraints[id] = tag;
    s.ownerOf[tag.marker] = id;
    if (tag.other != 0) {
        s.ownerOf[tag.other] = id;
    }
    ++s.constraintCount;
    s.infeasible.clear();
    s.optimizeWeighted();
    return id;
}

void Solver::removeConstraint(ConstraintId constraint) {
    Impl& s = *impl_;
    if (!hasConstraint(constraint)) {
        return;
    }
    // Copied because the stored tag is cleared before the tableau work that still needs it.
    Tag tag = *s.constraints[constraint];
    s.constraints[constraint].reset();
    s.freeConstraints.push_back(constraint);
    --s.constraintCount;
    s.removeTag(tag);
    s.infeasible.clear();
    s.optimizeWeighted();
}

bool Solver::hasConstraint(ConstraintId constraint) const {
    return constraint != 0 && constraint < impl_->constraints.size() && impl_->constraints[constraint].has_value();
}

bool Solver::setConstant(ConstraintId constraint, double constant) {
    Impl& s = *impl_;
    if (!hasConstraint(constraint)) {
        return false;
    }
    Tag& tag = *s.constraints[constraint];
    double delta = constant - tag.constant;
    if (delta == 0) {
        return true;
    }
    s.applyConstantDelta(tag, delta);
    if (s.dummiesHold() && s.dualOptimize()) {
        // Recorded only on success; until then the tag keeps the old constant that the rollback
        // returns to.
        tag.constant = constant;
        return true;
    }
    // Put the old constant back; the basis is still dual feasible, so the dual simplex finds the old solution.
    s.infeasible.clear();
    s.applyConstantDelta(tag, -delta);
    // Every row is looked at, since the failed repair may have pivoted and left negative constants
    // in rows the shift did not touch.
    for (Symbol b = 1; b < s.rows.size(); ++b) {
        if (s.rows[b] && !s.isExternal(b) && s.rows[b]->constant < 0) {
            s.infeasible.push_back(b);
        }
    }
    s.dualOptimize();
    return false;
}

std::size_t Solver::constraintCount() const {
    return impl_->constraintCount;
}

void Solver::addEditVariable(Variable variable, double priority) {
    // A variable that is already being edited keeps its first priority.
    if (hasEditVariable(variable)) {
        return;
    }
    // Held just below required so that the constraint gets error symbols, which take up the
    // difference when required constraints disagree with a suggested value.
    auto added = addConstraint(Expression(variable), Relation::equal, std::min(priority, requiredPriority - 1e-3));
    if (added) {
        impl_->edits[variable.id] = *added;
    }
}

void Solver::removeEditVariable(Variable variable) {
    auto it = impl_->edits.find(variable.id);
    if (it == impl_->edits.end()) {
        return;
    }
    ConstraintId id = it->second;
    impl_->edits.erase(it);
    removeConstraint(id);
}

bool Solver::hasEditVariable(Variable variable) const {
    return impl_->edits.contains(variable.id);
}

void Solver::suggestValue(Variable variable, double value) {
    // A suggestion for a variable that is not being edited is ignored.
    auto it = impl_->edits.find(variable.id);
    if (it != impl_->edits.end()) {
        // The edit constraint is `variable + constant = 0`.
        setConstant(it->second, -value);
    }
}

double Solver::value(Variable variable) const {
    if (variable.id == 0 || variable.id >= impl_->rows.size()) {
        return 0;
    }
    // Nonbasic symbols are 0, so a basic variable equals its row's constant and one without a row
    // is 0.
    const Row* row = impl_->rows[variable.id].get();
    return row ? row->constant : 0;
}

} // namespace ui::solver
