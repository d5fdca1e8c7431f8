/*
 * Parses predicate format strings into trees of predicates and expressions, evaluates the trees
 * against an object, prints them as text and replaces variables in them. Parser builds its nodes
 * through the static factories of Predicate and Expression, and a syntax error travels as
 * ParseFailure until withFormat raises it as an Exception. Evaluation walks down the tree with the
 * object and a chain of Binding records kept on the stack, and values come back up to the
 * comparison nodes. Substitution builds new nodes only along changed paths and shares the others,
 * so a finished node must not be modified.
 */
#include "foundation/Predicate.h"

#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/RegularExpression.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>

namespace fnd {

namespace detail {
// The variables in scope: SUBQUERY bindings, innermost first, then the substitution variables.
struct Binding {
    std::string_view name;
    // Null in the root record and during substitution, where just the name matters. Otherwise it
    // points at an element of the array being filtered, so a Binding must not outlive the call
    // that made it.
    const Id* value;
    const Binding* next;
    // Set only in the root record made by evaluateWithObject, which ends the chain; records for
    // SUBQUERY leave it null.
    const Variables* substitutions;
};
} // namespace detail

namespace {

using detail::Binding;

[[noreturn]] void raise(std::string reason) {
    Exception::raise(ExceptionName::invalidArgument, std::move(reason));
}

// Turns the shared null object into a null pointer, so the code that compares, calculates and
// follows key paths has a single form of nil to test.
Id normalised(Id value) {
    return value == Null::null() ? nullptr : value;
}

const Number* asNumber(const Id& value) {
    return dynamic_cast<const Number*>(value.get());
}

// Two nils are equal and a nil never equals a value. isEqual is called only when both sides exist.
bool equalValues(const Id& a, const Id& b) {
    return (!a && !b) || (a && b && a->isEqual(*b));
}

// A nil on either side gives unordered, which is neither less, greater nor equivalent. The
// ordering operators and BETWEEN are therefore false for nil: with a missing age, both age < 5 and
// age >= 5 fail.
std::partial_ordering order(const Id& a, const Id& b) {
    return a && b ? a->compare(*b) : std::partial_ordering::unordered;
}

// A side that is not text, nil included, gives false, whereas a pattern that does not compile
// raises. The pattern has to cover the entire text: "b" does not match "abc", but ".*b.*" does.
bool matches(const Id& text, const Id& pattern) {
    auto* subject = dynamic_cast<const String*>(text.get());
    auto* expression = dynamic_cast<const String*>(pattern.get());
    if (!subject || !expression) {
        return false;
    }
    auto compiled = RegularExpression::create(expression->value());
    if (!compiled) {
        raise(fmt::format("Can't do regex matching, reason: ({})", compiled.error().localizedDescription()));
    }
    return compiled->matchesEntireText(subject->value());
}

Id arithmetic(char op, const Id& lhs, const Id& rhs) {
    const Number* a = asNumber(lhs);
    const Number* b = asNumber(rhs);
    if (!a || !b) {
        raise(fmt::format("Can't do arithmetic '{}' on {} and {}", op, describe(lhs), describe(rhs)));
    }
    // Whole numbers stay whole while the result fits 64 bits. 9223372036854775807 + 1 overflows,
    // so it falls through to the doubles below and gives a floating number of about 9.22e18. An
    // operator other than + or - multiplies, here and below; the parser passes just +, - and *.
    if (a->isIntegral() && b->isIntegral()) {
        std::int64_t result = 0;
        std::int64_t x = a->integerValue(), y = b->integerValue();
        bool overflow = op == '+'   ? __builtin_add_overflow(x, y, &result)
                        : op == '-' ? __builtin_sub_overflow(x, y, &result)
                                    : __builtin_mul_overflow(x, y, &result);
        if (!overflow) {
            return Number::integer(result);
        }
    }
    double x = a->doubleValue(), y = b->doubleValue();
    return Number::floating(op == '+' ? x + y : op == '-' ? x - y : x * y);
}

std::string constantText(const Id& value) {
    if (!value) {
        return "nil";
    }
    if (auto* text = dynamic_cast<const String*>(value.get())) {
        std::string quoted = "\"";
        for (char c : text->value()) {
            // Quotes and backslashes get a backslash in front, which Parser::quoted removes again
            // when the printed text is parsed.
            if (c == '"' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        return quoted + "\"";
    }
    return value->description();
}

const char* operatorText(Predicate::Operator op) {
    switch (op) {
    case Predicate::Operator::equalTo:
        return "==";
    case Predicate::Operator::notEqualTo:
        return "!=";
    case Predicate::Operator::lessThan:
        return "<";
    case Predicate::Operator::lessThanOrEqualTo:
        return "<=";
    case Predicate::Operator::greaterThan:
        return ">";
    case Predicate::Operator::greaterThanOrEqualTo:
        return ">=";
    case Predicate::Operator::matches:
        return "MATCHES";
    case Predicate::Operator::between:
        return "BETWEEN";
    }
    return "";
}

// Kept apart from Exception so that parseNot can catch it and try another reading of the same
// text.
struct ParseFailure {
    std::string reason;
};

// The format reader: a recursive descent over the subset described in Predicate.h.
class Parser {
public:
    // The parser keeps a view of the format and a reference to the arguments, so both must stay
    // alive and unmoved until parse returns.
    Parser(std::string_view format, const std::vector<Id>& arguments) : text_(format), arguments_(arguments) {}

    PredicateRef parse() {
        PredicateRef predicate = parseOr();
        skipBlanks();
        // The grammar stops at the first thing it cannot continue with, so without this test "a ==
        // 1 b" would be accepted as "a == 1".
        if (position_ != text_.size()) {
            fail("unexpected text");
        }
        return predicate;
    }

private:
    [[noreturn]] void fail(std::string_view what) const {
        throw ParseFailure{
            fmt::format("Unable to parse the format string \"{}\" ({} at offset {})", text_, what, position_)};
    }

    void skipBlanks() {
        // std::isspace is undefined for negative values, hence the cast to unsigned char, which
        // the other character tests here need as well.
        while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_]))) {
            ++position_;
        }
    }

    bool atIdentifierCharacter(std::size_t at) const {
        // The end of the text counts as the end of a word, which lets acceptKeyword take a keyword
        // that comes last.
        if (at >= text_.size()) {
            return false;
        }
        unsigned char c = text_[at];
        return std::isalnum(c) || c == '_';
    }

    // Takes a punctuation token when it is next.
    bool accept(std::string_view token) {
        skipBlanks();
        if (text_.substr(position_).starts_with(token)) {
            position_ += token.size();
            return true;
        }
        return false;
    }

    // Takes a keyword (any letter case) when it is next as a whole word.
    bool acceptKeyword(std::string_view keyword) {
        skipBlanks();
        // The character after the keyword must not continue the word, so "ORDER" is not read as
        // OR. The length test also keeps the loop below inside the text. Keywords have to be
        // passed in upper case, because only the text is converted.
        if (position_ + keyword.size() > text_.size() || atIdentifierCharacter(position_ + keyword.size())) {
            return false;
        }
        for (std::size_t i = 0; i < keyword.size(); ++i) {
            if (std::toupper(static_cast<unsigned char>(text_[position_ + i])) != keyword[i]) {
                return false;
            }
        }
        position_ += keyword.size();
        return true;
    }

    void expect(std::string_view token) {
        if (!accept(token)) {
            fail(fmt::format("expected \"{}\"", token));
        }
    }

    std::string identifier() {
        skipBlanks();
        std::size_t start = position_;
        if (position_ < text_.size() && text_[position_] == '@') {
            ++position_;
        }
        while (atIdentifierCharacter(position_)) {
            ++position_;
        }
        // A name may begin with "@", as in "@count", but not with a digit.
        if (position_ == start || (text_[start] != '@' && std::isdigit(static_cast<unsigned char>(text_[start])))) {
            fail("expected a name");
        }
        return std::string(text_.substr(start, position_ - start));
    }

    // Arguments are handed out in the order in which %@ and %K are met in the text. Whoever moves
    // position_ back must restore nextArgument_ too.
    const Id& nextArgument() {
        if (nextArgument_ >= arguments_.size()) {
            fail("too few arguments");
        }
        return arguments_[nextArgument_++];
    }

    // OR is the outermost level and calls parseAnd for its terms, so AND binds tighter: "a == 1 OR
    // b == 2 AND c == 3" groups the last two. A single term is returned as it is, without a
    // disjunction around it.
    PredicateRef parseOr() {
        std::vector<PredicateRef> terms{parseAnd()};
        while (acceptKeyword("OR") || accept("||")) {
            terms.push_back(parseAnd());
        }
        return terms.size() == 1 ? terms.front() : Predicate::orPredicate(std::move(terms));
    }

    PredicateRef parseAnd() {
        std::vector<PredicateRef> terms{parseNot()};
        while (acceptKeyword("AND") || accept("&&")) {
            terms.push_back(parseNot());
        }
        return terms.size() == 1 ? terms.front() : Predicate::andPredicate(std::move(terms));
    }

    PredicateRef parseNot() {
        // Calling itself lets NOT be repeated and makes it cover one whole comparison: "NOT a == 1
        // AND b == 2" negates just the first. The test for "!=" keeps that operator from being
        // split into "!" and "=".
        if (acceptKeyword("NOT") || (!lookingAt("!=") && accept("!"))) {
            return Predicate::notPredicate(parseNot());
        }
        if (acceptKeyword("TRUEPREDICATE")) {
            return Predicate::withValue(true);
        }
        if (acceptKeyword("FALSEPREDICATE")) {
            return Predicate::withValue(false);
        }
        skipBlanks();
        if (lookingAt("(")) {
            // A parenthesised predicate, unless the parentheses hold an operand of a comparison.
            std::size_t start = position_;
            std::size_t argumentsStart = nextArgument_;
            // What an opening parenthesis means shows only later. In "(a + b) * 2 > 6" the attempt
            // reads a + b, finds ")" where a comparison operator should be and fails;
            // parseComparison then reads the same text again as an operand.
            try {
                expect("(");
                PredicateRef inner = parseOr();
                expect(")");
                return inner;
            } catch (const ParseFailure&) {
                // Both positions go back together. If the argument index stayed, a %@ inside the
                // parentheses would take the following argument on the second reading.
                position_ = start;
                nextArgument_ = argumentsStart;
            }
        }
        return parseComparison();
    }

    bool lookingAt(std::string_view token) {
        skipBlanks();
        return text_.substr(position_).starts_with(token);
    }

    PredicateRef parseComparison() {
        ExpressionRef lhs = parseExpression();
        struct Spelling {
            std::string_view text;
            Predicate::Operator op;
        };
        // The first match wins, so longer spellings must come before their own beginnings. With
        // "<" ahead of "<=", the text "a <= 3" would leave "= 3" to be read as an operand.
        static constexpr Spelling symbols[] = {
            {"==", Predicate::Operator::equalTo},
            {"!=", Predicate::Operator::notEqualTo},
            {"<>", Predicate::Operator::notEqualTo},
            {"<=", Predicate::Operator::lessThanOrEqualTo},
            {"=<", Predicate::Operator::lessThanOrEqualTo},
            {">=", Predicate::Operator::greaterThanOrEqualTo},
            {"=>", Predicate::Operator::greaterThanOrEqualTo},
            {"<", Predicate::Operator::lessThan},
            {">", Predicate::Operator::greaterThan},
            {"=", Predicate::Operator::equalTo},
        };
        for (const auto& symbol : symbols) {
            if (accept(symbol.text)) {
                return Predicate::comparison(lhs, symbol.op, parseExpression());
            }
        }
        if (acceptKeyword("MATCHES")) {
            return Predicate::comparison(lhs, Predicate::Operator::matches, parseExpression());
        }
        if (acceptKeyword("BETWEEN")) {
            return Predicate::comparison(lhs, Predicate::Operator::between, parseExpression());
        }
        fail("expected a comparison");
    }

    // Each new operator takes everything read so far as its left side, so 10 - 3 - 2 is (10 - 3) -
    // 2 = 5. Products are read one level down and bind tighter: 7 - 2 * 3 gives 1. As operators
    // are tried first, "a -1" is a subtraction, not a followed by a negative number.
    ExpressionRef parseExpression() {
        ExpressionRef lhs = parseProduct();
        while (true) {
            if (accept("+")) {
                lhs = Expression::arithmetic('+', lhs, parseProduct());
            } else if (accept("-")) {
                lhs = Expression::arithmetic('-', lhs, parseProduct());
            } else {
                return lhs;
            }
        }
    }

    ExpressionRef parseProduct() {
        ExpressionRef lhs = parseKeyPath();
        while (accept("*")) {
            lhs = Expression::arithmetic('*', lhs, parseKeyPath());
        }
        return lhs;
    }

    // An operand followed by ".name" components, which lengthen one key path.
    ExpressionRef parseKeyPath() {
        ExpressionRef operand = parseOperand();
        while (accept(".")) {
            std::string component = identifier();
            // "a.b.c" becomes one key path "a.b.c" on the evaluated object instead of three nested
            // nodes. After another kind of operand a new path begins and then grows:
            // "$x.name.first" is the path "name.first" on the variable x.
            operand = operand->kind() == Expression::Kind::keyPath
                          ? Expression::keyPath(operand->keyPath() + "." + component, operand->operand())
                          : Expression::keyPath(component, operand);
        }
        return operand;
    }

    ExpressionRef parseOperand() {
        skipBlanks();
        if (position_ >= text_.size()) {
            fail("expected an operand");
        }
        if (accept("%@")) {
            return Expression::constant(normalised(nextArgument()));
        }
        if (accept("%K")) {
            auto* key = dynamic_cast<const String*>(nextArgument().get());
            if (!key) {
                fail("%K needs a text argument");
            }
            // The argument is used as the path without going through the keyword tests below, so a
            // key spelled like NIL or SELF can be reached this way.
            return Expression::keyPath(key->value());
        }
        if (accept("$")) {
            return Expression::variable(identifier());
        }
        if (accept("(")) {
            ExpressionRef inner = parseExpression();
            expect(")");
            return inner;
        }
        if (accept("{")) {
            std::vector<ExpressionRef> elements;
            // An empty list "{}" is allowed, so the closing brace is tried before the first
            // element.
            if (!accept("}")) {
                do {
                    elements.push_back(parseExpression());
                } while (accept(","));
                expect("}");
            }
            return Expression::aggregate(std::move(elements));
        }
        char c = text_[position_];
        if (c == '"' || c == '\'') {
            return Expression::constant(makeString(quoted(c)));
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
            return Expression::constant(number());
        }
        // Keywords are tried before names, and only as whole words: "nil" is the constant, while
        // "nilCount" still becomes a key path at the end of this method.
        if (acceptKeyword("NIL") || acceptKeyword("NULL")) {
            return Expression::constant(nullptr);
        }
        if (acceptKeyword("YES") || acceptKeyword("TRUE")) {
            return Expression::constant(Number::boolean(true));
        }
        if (acceptKeyword("NO") || acceptKeyword("FALSE")) {
            return Expression::constant(Number::boolean(false));
        }
        if (acceptKeyword("SELF")) {
            return Expression::evaluatedObject();
        }
        if (acceptKeyword("SUBQUERY")) {
            expect("(");
            ExpressionRef collection = parseExpression();
            expect(",");
            expect("$");
            std::string variable = identifier();
            expect(",");
            // A complete predicate is read here, so AND and OR work inside SUBQUERY without
            // further parentheses. A reference to the variable is parsed like any other; its
            // binding is looked up during evaluation.
            PredicateRef predicate = parseOr();
            expect(")");
            return Expression::subquery(collection, variable, predicate);
        }
        return Expression::keyPath(identifier());
    }

    std::string quoted(char quote) {
        ++position_;
        std::string value;
        while (position_ < text_.size() && text_[position_] != quote) {
            // A backslash is dropped and the character after it is taken literally, so an escaped
            // quote does not end the text, and a backslash followed by n gives the letter n, not a
            // line break.
            if (text_[position_] == '\\' && position_ + 1 < text_.size()) {
                ++position_;
            }
            value += text_[position_++];
        }
        if (position_ >= text_.size()) {
            fail("unterminated text");
        }
        ++position_;
        return value;
    }

    Id number() {
        std::size_t start = position_;
        if (text_[position_] == '-') {
            ++position_;
        }
        bool floating = false;
        while (position_ < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[position_])) || text_[position_] == '.' ||
                text_[position_] == 'e' || text_[position_] == 'E')) {
            // One character other than a digit makes the number floating: "12" is an integer,
            // while "12.0" and "1e3" are floating. The leading minus was passed before the loop
            // and does not count.
            floating |= !std::isdigit(static_cast<unsigned char>(text_[position_]));
            ++position_;
        }
        std::string digits(text_.substr(start, position_ - start));
        try {
            return floating ? Number::floating(std::stod(digits)) : Number::integer(std::stoll(digits));
        } catch (const std::exception&) {
            fail("expected a number");
        }
    }

    std::string_view text_;
    const std::vector<Id>& arguments_;
    std::size_t position_ = 0;
    std::size_t nextArgument_ = 0;
};

} // namespace

// Expressions

ExpressionRef Expression::constant(Id value) {
    auto expression = std::shared_ptr<Expression>(new Expression(Kind::constant));
    expression->value_ = std::move(value);
    return expression;
}

ExpressionRef Expression::evaluatedObject() {
    return std::shared_ptr<Expression>(new Expression(Kind::evaluatedObject));
}

ExpressionRef Expression::variable(std::string name) {
    auto expression = std::shared_ptr<Expression>(new Expression(Kind::variable));
    expression->name_ = std::move(name);
    return expression;
}

// A null operand means that the path starts at the evaluated object.
ExpressionRef Expression::keyPath(std::string path, ExpressionRef operand) {
    auto expression = std::shared_ptr<Expression>(new Expression(Kind::keyPath));
    expression->name_ = std::move(path);
    expression->lhs_ = std::move(operand);
    return expression;
}

ExpressionRef Expression::arithmetic(char op, ExpressionRef lhs, ExpressionRef rhs) {
    auto expression = std::shared_ptr<Expression>(new Expression(Kind::arithmetic));
    expression->op_ = op;
    expression->lhs_ = std::move(lhs);
    expression->rhs_ = std::move(rhs);
    return expression;
}

ExpressionRef Expression::subquery(ExpressionRef collection, std::string variable, PredicateRef predicate) {
    auto expression = std::shared_ptr<Expression>(new Expression(Kind::subquery));
    expression->lhs_ = std::move(collection);
    expression->name_ = std::move(variable);
    expression->predicate_ = std::move(predicate);
    return expression;
}

ExpressionRef Expression::aggregate(std::vector<ExpressionRef> elements) {
    auto expression = std::shared_ptr<Expression>(new Expression(Kind::aggregate));
    expression->elements_ = std::move(elements);
    return expression;
}

std::string Expression::format() const {
    switch (kind_) {
    case Kind::constant:
        return constantText(value_);
    case Kind::evaluatedObject:
        return "SELF";
    case Kind::variable:
        return "$" + name_;
    case Kind::keyPath:
        return lhs_ ? lhs_->format() + "." + name_ : name_;
    case Kind::arithmetic:
        return fmt::format("{} {} {}", lhs_->format(), op_, rhs_->format());
    case Kind::subquery:
        return fmt::format("SUBQUERY({}, ${}, {})", lhs_->format(), name_, predicate_->predicateFormat());
    case Kind::aggregate: {
        std::string text;
        for (const auto& element : elements_) {
            text += (text.empty() ? "" : ", ") + element->format();
        }
        return "{" + text + "}";
    }
    }
    return {};
}

// Values are returned as found, possibly as the shared null object; the code that uses a result
// normalises it first. The object stays the same through the whole tree, also inside SUBQUERY, and
// only the bindings grow.
Id Expression::evaluate(const Id& object, const Binding* bindings) const {
    switch (kind_) {
    case Kind::constant:
        return value_;
    case Kind::evaluatedObject:
        return object;
    case Kind::variable:
        // The chain runs from the innermost SUBQUERY outwards, so an inner variable hides an outer
        // one of the same name. The substitution variables are consulted last, at the record
        // without a successor. A name found nowhere raises, and since raise does not return,
        // control cannot run on into the next case.
        for (const Binding* binding = bindings; binding; binding = binding->next) {
            if (binding->value && binding->name == name_) {
                return *binding->value;
            }
            if (!binding->next && binding->substitutions) {
                if (auto it = binding->substitutions->find(name_); it != binding->substitutions->end()) {
                    return it->second;
                }
            }
        }
        raise(fmt::format("Can't get value for '{}' in bindings.", name_));
    case Kind::keyPath: {
        Id target = lhs_ ? normalised(lhs_->evaluate(object, bindings)) : object;
        // A nil target gives nil instead of an error, so a key path through a missing object
        // compares like NIL.
        return target ? target->valueForKeyPath(name_) : nullptr;
    }
    case Kind::arithmetic:
        return fnd::arithmetic(op_, normalised(lhs_->evaluate(object, bindings)),
                               normalised(rhs_->evaluate(object, bindings)));
    case Kind::subquery: {
        Id collection = normalised(lhs_->evaluate(object, bindings));
        auto result = Array::make();
        // A nil collection counts as empty, whereas a value that is not an Array raises below.
        if (!collection) {
            return result;
        }
        auto* array = dynamic_cast<const Array*>(collection.get());
        if (!array) {
            raise("Can't perform collection evaluate with non-collection object.");
        }
        for (const auto& element : *array) {
            // The predicate is still evaluated against the outer object, and the element is
            // reachable only through the variable. In SUBQUERY(items, $x, $x.price > limit), limit
            // is read from the object that owns items. Matching elements keep their order.
            Binding inner{name_, &element, bindings, nullptr};
            if (predicate_->evaluate(object, &inner)) {
                result->addObject(element);
            }
        }
        return result;
    }
    case Kind::aggregate: {
        std::vector<Id> values;
        for (const auto& element : elements_) {
            values.push_back(element->evaluate(object, bindings));
        }
        return Array::make(std::move(values));
    }
    }
    return nullptr;
}

// Returns a new expression when something below was replaced and null when nothing was. Callers
// then keep the existing child, so unchanged subtrees are shared between the old tree and the new
// one. A variable without a value in the map stays in place and can still be supplied at
// evaluation.
ExpressionRef Expression::substituting(const Variables& variables, const Binding* bound) const {
    switch (kind_) {
    case Kind::constant:
    case Kind::evaluatedObject:
        break;
    case Kind::variable: {
        for (const Binding* binding = bound; binding; binding = binding->next) {
            if (binding->name == name_) {
                return nullptr; // bound by an enclosing SUBQUERY
            }
        }
        if (auto it = variables.find(name_); it != variables.end()) {
            return constant(it->second);
        }
        break;
    }
    case Kind::keyPath:
        if (lhs_) {
            if (auto operand = lhs_->substituting(variables, bound)) {
                return keyPath(name_, operand);
            }
        }
        break;
    case Kind::arithmetic: {
        auto lhs = lhs_->substituting(variables, bound);
        auto rhs = rhs_->substituting(variables, bound);
        if (lhs || rhs) {
            return arithmetic(op_, lhs ? lhs : lhs_, rhs ? rhs : rhs_);
        }
        break;
    }
    case Kind::subquery: {
        auto collection = lhs_->substituting(variables, bound);
        // Only the name matters here, to protect the variable of this SUBQUERY. For
        // SUBQUERY(items, $x, $x.price > $min) with values for x and min, $min becomes a constant
        // and $x stays. The collection was handled with the outer bindings, because $x is not yet
        // in scope there.
        Binding inner{name_, nullptr, bound, nullptr};
        auto predicate = predicate_->substituting(variables, &inner);
        if (collection || predicate) {
            return subquery(collection ? collection : lhs_, name_, predicate ? predicate : predicate_);
        }
        break;
    }
    case Kind::aggregate: {
        bool changed = false;
        std::vector<ExpressionRef> elements;
        for (const auto& element : elements_) {
            auto substituted = element->substituting(variables, bound);
            changed |= bool(substituted);
            // Unchanged elements are collected as well, because the new list has to be complete if
            // another element changes.
            elements.push_back(substituted ? substituted : element);
        }
        if (changed) {
            return aggregate(std::move(elements));
        }
        break;
    }
    }
    return nullptr;
}

// Predicates

void Predicate::describe(ClassBuilder<Predicate>& builder) {
    builder.name("Predicate").immutable();
}

// Leaves format_ empty. Each factory fills in the children first and then calls printed(), which
// reads them.
std::shared_ptr<Predicate> Predicate::make(Kind kind) {
    auto predicate = std::shared_ptr<Predicate>(new Predicate());
    predicate->kind_ = kind;
    return predicate;
}

std::shared_ptr<Predicate> Predicate::withFormat(std::string format, std::vector<Id> arguments) {
    PredicateRef parsed;
    try {
        // The parser refers to format and arguments, so they may be moved into the predicate only
        // after parsing has finished.
        parsed = Parser(format, arguments).parse();
    } catch (const ParseFailure& failure) {
        raise(failure.reason);
    }
    // The root node is copied so that it can carry the caller's own text and arguments in place of
    // the printed form; the nodes below it are shared.
    auto predicate = std::shared_ptr<Predicate>(new Predicate(*parsed));
    predicate->format_ = std::move(format);
    predicate->arguments_ = std::move(arguments);
    return predicate;
}

std::shared_ptr<Predicate> Predicate::withValue(bool value) {
    auto predicate = make(value ? Kind::truePredicate : Kind::falsePredicate);
    predicate->format_ = predicate->printed();
    return predicate;
}

std::shared_ptr<Predicate> Predicate::comparison(ExpressionRef lhs, Operator op, ExpressionRef rhs) {
    auto predicate = make(Kind::comparison);
    predicate->lhs_ = std::move(lhs);
    predicate->op_ = op;
    predicate->rhs_ = std::move(rhs);
    predicate->format_ = predicate->printed();
    return predicate;
}

std::shared_ptr<Predicate> Predicate::andPredicate(std::vector<PredicateRef> predicates) {
    auto predicate = make(Kind::conjunction);
    predicate->subpredicates_ = std::move(predicates);
    predicate->format_ = predicate->printed();
    return predicate;
}

std::shared_ptr<Predicate> Predicate::orPredicate(std::vector<PredicateRef> predicates) {
    auto predicate = make(Kind::disjunction);
    predicate->subpredicates_ = std::move(predicates);
    predicate->format_ = predicate->printed();
    return predicate;
}

std::shared_ptr<Predicate> Predicate::notPredicate(PredicateRef inner) {
    auto predicate = make(Kind::negation);
    predicate->subpredicates_ = {std::move(inner)};
    predicate->format_ = predicate->printed();
    return predicate;
}

std::string Predicate::printed() const {
    auto part = [](const PredicateRef& predicate) {
        bool compound = predicate->kind_ == Kind::conjunction || predicate->kind_ == Kind::disjunction;
        // Compound children get parentheses so that the grouping survives in the text: a
        // disjunction of a == 1 and a conjunction of b == 2 and c == 3 prints as "a == 1 OR (b ==
        // 2 AND c == 3)".
        return compound ? "(" + predicate->format_ + ")" : predicate->format_;
    };
    switch (kind_) {
    case Kind::truePredicate:
        return "TRUEPREDICATE";
    case Kind::falsePredicate:
        return "FALSEPREDICATE";
    case Kind::comparison:
        return fmt::format("{} {} {}", lhs_->format(), operatorText(op_), rhs_->format());
    case Kind::conjunction:
    case Kind::disjunction: {
        std::string text;
        for (const auto& predicate : subpredicates_) {
            text += (text.empty() ? "" : kind_ == Kind::conjunction ? " AND " : " OR ") + part(predicate);
        }
        return text;
    }
    case Kind::negation:
        return "NOT " + part(subpredicates_.front());
    }
    return {};
}

bool Predicate::evaluate(const Id& object, const Binding* bindings) const {
    switch (kind_) {
    case Kind::truePredicate:
        return true;
    case Kind::falsePredicate:
        return false;
    case Kind::conjunction:
        // Evaluation stops at the first false part, so a later part that would raise is not
        // reached. An empty conjunction is true, and an empty disjunction below is false.
        return std::all_of(subpredicates_.begin(), subpredicates_.end(),
                           [&](const PredicateRef& p) { return p->evaluate(object, bindings); });
    case Kind::disjunction:
        return std::any_of(subpredicates_.begin(), subpredicates_.end(),
                           [&](const PredicateRef& p) { return p->evaluate(object, bindings); });
    case Kind::negation:
        return !subpredicates_.front()->evaluate(object, bindings);
    case Kind::comparison:
        break;
    }
    // Both sides are evaluated before the operator is looked at, so an error on either side raises
    // whatever the operator is.
    Id lhs = normalised(lhs_->evaluate(object, bindings));
    Id rhs = normalised(rhs_->evaluate(object, bindings));
    switch (op_) {
    case Operator::equalTo:
        return equalValues(lhs, rhs);
    case Operator::notEqualTo:
        return !equalValues(lhs, rhs);
    case Operator::lessThan:
        return order(lhs, rhs) == std::partial_ordering::less;
    case Operator::lessThanOrEqualTo: {
        auto result = order(lhs, rhs);
        // Written out rather than as "not greater", because an unordered result has to give false.
        return result == std::partial_ordering::less || result == std::partial_ordering::equivalent;
    }
    case Operator::greaterThan:
        return order(lhs, rhs) == std::partial_ordering::greater;
    case Operator::greaterThanOrEqualTo: {
        auto result = order(lhs, rhs);
        return result == std::partial_ordering::greater || result == std::partial_ordering::equivalent;
    }
    case Operator::matches:
        return fnd::matches(lhs, rhs);
    case Operator::between: {
        auto* bounds = dynamic_cast<const Array*>(rhs.get());
        // The bounds are checked before the value is compared, so a malformed list raises even
        // when the left side is nil.
        if (!bounds || bounds->count() != 2) {
            raise("BETWEEN needs a list of two bounds");
        }
        auto low = order(lhs, normalised(bounds->objectAtIndex(0)));
        auto high = order(lhs, normalised(bounds->objectAtIndex(1)));
        // Both bounds are included: for 5 BETWEEN {5, 10} the first comparison is equivalent and
        // the second is less, so the result is true.
        return (low == std::partial_ordering::greater || low == std::partial_ordering::equivalent) &&
               (high == std::partial_ordering::less || high == std::partial_ordering::equivalent);
    }
    }
    return false;
}

// Follows the same convention as Expression::substituting: null means unchanged, and the caller
// keeps the node it has. A changed node is rebuilt through its factory, which also prints its text
// anew.
PredicateRef Predicate::substituting(const Variables& variables, const Binding* bound) const {
    switch (kind_) {
    case Kind::truePredicate:
    case Kind::falsePredicate:
        return nullptr;
    case Kind::comparison: {
        auto lhs = lhs_->substituting(variables, bound);
        auto rhs = rhs_->substituting(variables, bound);
        return lhs || rhs ? comparison(lhs ? lhs : lhs_, op_, rhs ? rhs : rhs_) : nullptr;
    }
    case Kind::conjunction:
    case Kind::disjunction:
    case Kind::negation: {
        bool changed = false;
        std::vector<PredicateRef> predicates;
        for (const auto& predicate : subpredicates_) {
            auto substituted = predicate->substituting(variables, bound);
            changed |= bool(substituted);
            predicates.push_back(substituted ? substituted : predicate);
        }
        if (!changed) {
            return nullptr;
        }
        return kind_ == Kind::conjunction   ? andPredicate(std::move(predicates))
               : kind_ == Kind::disjunction ? orPredicate(std::move(predicates))
                                            : notPredicate(predicates.front());
    }
    }
    return nullptr;
}

std::shared_ptr<Predicate> Predicate::withSubstitutionVariables(const Variables& variables) const {
    auto substituted = substituting(variables, nullptr);
    // The result is a separate object even when nothing was replaced. It keeps the text and
    // arguments of the predicate it came from, not the text printed with the new constants.
    auto predicate = std::shared_ptr<Predicate>(new Predicate(substituted ? *substituted : *this));
    predicate->format_ = format_;
    predicate->arguments_ = arguments_;
    return predicate;
}

bool Predicate::evaluateWithObject(const Id& object, const Variables& substitutionVariables) const {
    // This record has no name and no value and only carries the substitution variables to the end
    // of the chain. It and the map are referred to by pointer, which suffices because the
    // evaluation ends before this method returns.
    Binding root{{}, nullptr, nullptr, &substitutionVariables};
    return evaluate(object, &root);
}

// Compares the text and the arguments, not the trees, so spacing counts: "a==1" and "a == 1" are
// different. The arguments have to be compared too, because %@ stands in the text whatever value
// was passed for it. Argument lists of different lengths are told apart before std::equal walks
// them in step.
bool Predicate::isEqual(const Object& other) const {
    auto* predicate = dynamic_cast<const Predicate*>(&other);
    return predicate && predicate->format_ == format_ && predicate->arguments_.size() == arguments_.size() &&
           std::equal(arguments_.begin(), arguments_.end(), predicate->arguments_.begin(),
                      [](const Id& a, const Id& b) { return equalValues(a, b); });
}

} // namespace fnd
