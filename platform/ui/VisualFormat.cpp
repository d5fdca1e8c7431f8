// LayoutConstraint::constraintsWithVisualFormat: the visual format language.

#include "ui/LayoutConstraint.h"
#include "ui/LayoutDiagnostics.h"
#include "ui/View.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace ui {

namespace {

// Used for a plain "-" between two views. A plain "-" next to the superview goes to its margin
// instead.
constexpr double standardSpacing = 8;

// One predicate: a relation to a constant or to another view's dimension, at a priority.
struct Predicate {
    // The defaults stand for what the text leaves out: "(100)" is equal to 100 at required
    // priority.
    LayoutRelation relation = LayoutRelation::equal;
    double constant = 0;
    std::shared_ptr<View> view;
    float priority = LayoutPriority::required;
};

// Between two items: flush (no predicates, spacing 0), standard ("-"), or predicates.
struct Connection {
    bool standard = false;
    std::vector<Predicate> predicates;
};

// A view in brackets with its size predicates. An empty list adds no size constraint.
struct ViewTerm {
    std::shared_ptr<View> view;
    std::vector<Predicate> size;
};

class ParseError : public std::runtime_error {
public:
    // The position is an index into the text given to the parser, from which white space has
    // already been removed.
    ParseError(const std::string& what, std::size_t at) : std::runtime_error(what), at(at) {}
    std::size_t at;
};

// A recursive descent parser that moves pos_ forward through the text. It holds references to the
// text and both maps, so they must outlive it. After parse() returns, terms has at least one entry
// and between has one fewer than terms; the superview connections are set exactly when their flags
// are.
class Parser {
public:
    Parser(const std::string& text, const std::map<std::string, double>& metrics,
           const std::map<std::string, std::shared_ptr<View>>& views)
        : text_(text), metrics_(metrics), views_(views) {}

    bool vertical = false;
    bool leadingSuperview = false;
    bool trailingSuperview = false;
    std::optional<Connection> leadingConnection;
    std::vector<ViewTerm> terms;
    std::vector<Connection> between; // between terms[i] and terms[i + 1]
    std::optional<Connection> trailingConnection;

    // For "H:|-[a]-8-[b]|" this leaves a standard leading connection, the terms a and b, one
    // connection of 8 between them and a flush trailing one. Without "H:" or "V:" the format is
    // horizontal.
    void parse() {
        if (text_.size() >= 2 && (text_[0] == 'H' || text_[0] == 'V') && text_[1] == ':') {
            vertical = text_[0] == 'V';
            pos_ = 2;
        }
        if (accept('|')) {
            leadingSuperview = true;
            leadingConnection = connection();
        }
        terms.push_back(viewTerm());
        while (pos_ < text_.size()) {
            // The connection is read before it is known whether a view or the closing superview
            // follows, so it is stored once that is decided.
            Connection c = connection();
            if (accept('|')) {
                trailingSuperview = true;
                trailingConnection = c;
                break;
            }
            between.push_back(c);
            terms.push_back(viewTerm());
        }
        // The loop otherwise runs to the end of the text, so text can remain only after a closing
        // "|", as in "[a]|[b]".
        if (pos_ != text_.size()) {
            fail("unexpected text after the superview");
        }
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw ParseError(what, pos_); }

    bool accept(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void expect(char c) {
        if (!accept(c)) {
            fail(std::string("expected '") + c + "'");
        }
    }

    bool atNameStart() const {
        return pos_ < text_.size() && (std::isalpha(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_');
    }

    std::string name() {
        std::size_t start = pos_;
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
            ++pos_;
        }
        if (pos_ == start) {
            fail("expected a name");
        }
        return text_.substr(start, pos_ - start);
    }

    std::optional<double> number() {
        const char* begin = text_.c_str() + pos_;
        char* end = nullptr;
        // The test of the first character keeps a name such as "inf" from being read by strtod as
        // a number. A minus sign is let through, so "[a]--8-[b]" gives a spacing of -8, an
        // overlap. When nothing is read, pos_ stays where it was and the caller can try a name.
        if (pos_ >= text_.size() ||
            !(std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.' || text_[pos_] == '-')) {
            return std::nullopt;
        }
        double value = std::strtod(begin, &end);
        if (end == begin) {
            return std::nullopt;
        }
        pos_ += std::size_t(end - begin);
        return value;
    }

    double metric(const std::string& key) {
        auto it = metrics_.find(key);
        if (it == metrics_.end()) {
            fail("no metric named '" + key + "'");
        }
        return it->second;
    }

    // A number or a metric.
    double constant() {
        if (auto n = number()) {
            return *n;
        }
        if (atNameStart()) {
            return metric(name());
        }
        fail("expected a number or a metric");
    }

    // Reads an optional relation, a value and an optional priority: "(>=100@750)" gives
    // greaterThanOrEqual, 100 and 750. The value is a number, a metric or, if allowView is set, a
    // view whose dimension is matched.
    Predicate predicate(bool allowView) {
        Predicate p;
        if (text_.compare(pos_, 2, "==") == 0) {
            pos_ += 2;
        } else if (text_.compare(pos_, 2, "<=") == 0) {
            p.relation = LayoutRelation::lessThanOrEqual;
            pos_ += 2;
        } else if (text_.compare(pos_, 2, ">=") == 0) {
            p.relation = LayoutRelation::greaterThanOrEqual;
            pos_ += 2;
        }
        if (auto n = number()) {
            p.constant = *n;
        } else if (atNameStart()) {
            std::string key = name();
            // Metrics are looked up first, so a name found in both maps means the metric. In a
            // spacing, where allowView is false, a view's name is an error.
            if (auto m = metrics_.find(key); m != metrics_.end()) {
                p.constant = m->second;
            } else if (auto v = views_.find(key); allowView && v != views_.end()) {
                p.view = v->second;
            } else {
                fail("no metric or view named '" + key + "'");
            }
        } else {
            fail("expected a predicate");
        }
        // The priority goes through constant(), so it can be a metric too, as in "(100@high)".
        if (accept('@')) {
            p.priority = float(constant());
        }
        return p;
    }

    // Relations, priorities and lists need parentheses: "(>=8,<=20)" gives two predicates, which
    // become two constraints. Without them a single number or metric is read, meaning equal and
    // required. That bare form serves spacings, since viewTerm() calls this only at a "(".
    std::vector<Predicate> predicateList(bool allowView) {
        std::vector<Predicate> list;
        if (accept('(')) {
            do {
                list.push_back(predicate(allowView));
            } while (accept(','));
            expect(')');
        } else {
            Predicate p;
            p.constant = constant();
            list.push_back(p);
        }
        return list;
    }

    // Tells three forms apart: no "-" is flush, "-" directly before "[" or "|" is standard, and
    // anything else must be a predicate list closed by a second "-", as in "-8-" or "-(>=8)-".
    Connection connection() {
        Connection c;
        if (!accept('-')) {
            return c; // flush
        }
        if (pos_ < text_.size() && (text_[pos_] == '[' || text_[pos_] == '|')) {
            c.standard = true;
            return c;
        }
        c.predicates = predicateList(false);
        expect('-');
        return c;
    }

    ViewTerm viewTerm() {
        expect('[');
        ViewTerm term;
        std::string key = name();
        auto it = views_.find(key);
        // A name mapped to a null pointer fails like an unknown one, so the view of a parsed term
        // is never null and the code below can use it unchecked.
        if (it == views_.end() || !it->second) {
            fail("no view named '" + key + "'");
        }
        term.view = it->second;
        if (pos_ < text_.size() && text_[pos_] == '(') {
            term.size = predicateList(true);
        }
        expect(']');
        return term;
    }

    const std::string& text_;
    const std::map<std::string, double>& metrics_;
    const std::map<std::string, std::shared_ptr<View>>& views_;
    std::size_t pos_ = 0;
};

} // namespace

// Parses the format, then turns the terms and connections into constraints in this order: sizes,
// leading superview, gaps between views, trailing superview, alignments. A format that can't be
// parsed, or that names a superview the first view lacks, is reported and gives an empty list,
// never a partial one.
std::vector<LayoutConstraintPtr>
LayoutConstraint::constraintsWithVisualFormat(const std::string& format, LayoutFormatOptions options,
                                              const std::map<std::string, double>& metrics,
                                              const std::map<std::string, std::shared_ptr<View>>& views) {
    using A = LayoutAttribute;
    // White space is dropped up front so that the parser needn't skip it. Error positions
    // therefore count in the compact text: for "[a] [c]" with no view c, the position is 5, in
    // "[a][c]".
    std::string compact;
    for (char c : format) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            compact += c;
        }
    }
    Parser parser(compact, metrics, views);
    try {
        parser.parse();
    } catch (const ParseError& error) {
        reportLayoutDiagnostic("Unable to parse the visual format \"" + format + "\": " + error.what() +
                               " at position " + std::to_string(error.at));
        return {};
    }
    // Both "|" ends mean the superview of the first view, so the views need to be in that
    // hierarchy before this is called.
    auto superview = parser.terms.front().view->superview();
    if ((parser.leadingSuperview || parser.trailingSuperview) && !superview) {
        reportLayoutDiagnostic("The visual format \"" + format + "\" names the superview of a view that has none");
        return {};
    }

    bool vertical = parser.vertical;
    // Two bits of the options hold the direction: 1 is left to right, 2 is right to left, and
    // otherwise leading to trailing is used. A vertical format ignores them.
    unsigned direction = static_cast<unsigned>(options) & (3u << 16);
    A lead = vertical ? A::top : direction == (1u << 16) ? A::left : direction == (2u << 16) ? A::right : A::leading;
    A trail = vertical                  ? A::bottom
              : direction == (1u << 16) ? A::right
              : direction == (2u << 16) ? A::left
                                        : A::trailing;
    // Each margin attribute is on the same side as the edge chosen above, so right to left pairs
    // right with rightMargin for the lead.
    A leadMargin = vertical           ? A::topMargin
                   : lead == A::left  ? A::leftMargin
                   : lead == A::right ? A::rightMargin
                                      : A::leadingMargin;
    A trailMargin = vertical            ? A::bottomMargin
                    : trail == A::right ? A::rightMargin
                    : trail == A::left  ? A::leftMargin
                                        : A::trailingMargin;
    A length = vertical ? A::height : A::width;
    // Going right to left, a positive spacing moves the later item to smaller x.
    double sign = (!vertical && direction == (2u << 16)) ? -1 : 1;

    std::vector<LayoutConstraintPtr> result;
    // Adds the constraint a.aa r b.ba * 1 + constant. A null b with notAnAttribute leaves just the
    // constant.
    auto add = [&](const std::shared_ptr<LayoutItem>& a, A aa, LayoutRelation r, const std::shared_ptr<LayoutItem>& b,
                   A ba, double constant, float priority) {
        auto constraint = LayoutConstraint::create(a, aa, r, b, ba, 1, constant);
        constraint->setPriority(priority);
        result.push_back(constraint);
    };
    // later.lead relation earlier.trail + spacing
    auto connect = [&](const Connection& c, const std::shared_ptr<LayoutItem>& earlier, A earlierEdge,
                       const std::shared_ptr<LayoutItem>& later, A laterEdge) {
        if (c.standard) {
            add(later, laterEdge, LayoutRelation::equal, earlier, earlierEdge, sign * standardSpacing,
                LayoutPriority::required);
        } else if (c.predicates.empty()) {
            add(later, laterEdge, LayoutRelation::equal, earlier, earlierEdge, 0, LayoutPriority::required);
        } else {
            for (const Predicate& p : c.predicates) {
                LayoutRelation r = p.relation;
                // Negating the spacing turns the inequality round as well. Right to left,
                // "[a]-(>=8)-[b]" becomes b.right <= a.left - 8, which still means a gap of at
                // least 8.
                if (sign < 0 && r != LayoutRelation::equal) {
                    r = r == LayoutRelation::lessThanOrEqual ? LayoutRelation::greaterThanOrEqual
                                                             : LayoutRelation::lessThanOrEqual;
                }
                add(later, laterEdge, r, earlier, earlierEdge, sign * p.constant, p.priority);
            }
        }
    };

    for (const ViewTerm& term : parser.terms) {
        for (const Predicate& p : term.size) {
            // A predicate holds either a view or a constant. For "[a(==b)]" the constant is 0, so
            // a takes b's width, or its height in a vertical format.
            if (p.view) {
                add(term.view, length, p.relation, p.view, length, p.constant, p.priority);
            } else {
                add(term.view, length, p.relation, nullptr, A::notAnAttribute, p.constant, p.priority);
            }
        }
    }
    if (parser.leadingSuperview) {
        const Connection& c = *parser.leadingConnection;
        // A plain "-" pins the view to the superview's margin with no further spacing, so "|-[a]"
        // follows the margin while "|-8-[a]" is 8 from the superview's edge.
        if (c.standard) {
            add(parser.terms.front().view, lead, LayoutRelation::equal, superview, leadMargin, 0,
                LayoutPriority::required);
        } else {
            // The superview plays the earlier item, but with its lead edge instead of its trail
            // edge, because the view lies inside it.
            connect(c, superview, lead, parser.terms.front().view, lead);
        }
    }
    for (std::size_t i = 0; i < parser.between.size(); ++i) {
        connect(parser.between[i], parser.terms[i].view, trail, parser.terms[i + 1].view, lead);
    }
    if (parser.trailingSuperview) {
        const Connection& c = *parser.trailingConnection;
        if (c.standard) {
            add(superview, trailMargin, LayoutRelation::equal, parser.terms.back().view, trail, 0,
                LayoutPriority::required);
        } else {
            // Here the superview is the later item, which keeps the spacing's sign: "[b]-8-|"
            // gives superview.trailing == b.trailing + 8, so b ends 8 inside.
            connect(c, parser.terms.back().view, trail, superview, trail);
        }
    }

    const std::pair<LayoutFormatOptions, A> alignments[] = {
        {LayoutFormatOptions::alignAllLeft, A::left},
        {LayoutFormatOptions::alignAllRight, A::right},
        {LayoutFormatOptions::alignAllTop, A::top},
        {LayoutFormatOptions::alignAllBottom, A::bottom},
        {LayoutFormatOptions::alignAllLeading, A::leading},
        {LayoutFormatOptions::alignAllTrailing, A::trailing},
        {LayoutFormatOptions::alignAllCenterX, A::centerX},
        {LayoutFormatOptions::alignAllCenterY, A::centerY},
        {LayoutFormatOptions::alignAllLastBaseline, A::lastBaseline},
        {LayoutFormatOptions::alignAllFirstBaseline, A::firstBaseline},
    };
    for (const auto& [option, attribute] : alignments) {
        if (!contains(options, option)) {
            continue;
        }
        // Aligns each view with the one before it, so three views give two constraints for an
        // option and a single view gives none.
        for (std::size_t i = 1; i < parser.terms.size(); ++i) {
            add(parser.terms[i - 1].view, attribute, LayoutRelation::equal, parser.terms[i].view, attribute, 0,
                LayoutPriority::required);
        }
    }
    return result;
}

} // namespace ui
