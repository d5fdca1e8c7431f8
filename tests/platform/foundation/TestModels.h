#pragma once

// Small model classes shared by the object-model tests.

#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Model.h"
#include "foundation/Number.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testmodels {

enum class Shade { none, light, dark };

class Card : public fnd::Subclass<Card, fnd::Model> {
public:
    static void describe(fnd::ClassBuilder<Card>& c) {
        c.name("TestCard")
            .property("title", &Card::title)
            .property("count", &Card::count)
            .property("ratio", &Card::ratio)
            .property("visible", &Card::visible)
            .property("shade", &Card::shade, fnd::Prop::all - fnd::Prop::hashed)
            .property("note", &Card::note, fnd::Prop::none)
            .property("badge", &Card::badge, fnd::Prop::all | fnd::Prop::storesCopy)
            .readOnly("isUntitled", &Card::isUntitled);
    }

    bool isUntitled() const { return !title; }

    std::optional<std::string> title;
    std::int64_t count = 0;
    double ratio = 0;
    bool visible = false;
    Shade shade = Shade::none;
    std::optional<std::string> note;
    std::shared_ptr<Card> badge;
};

class BigCard : public fnd::Subclass<BigCard, Card> {
public:
    static void describe(fnd::ClassBuilder<BigCard>& c) { c.name("TestBigCard").property("size", &BigCard::size); }

    std::int64_t size = 0;
};

// A tree whose children point back to their parent weakly.
class Node : public fnd::Subclass<Node, fnd::Model> {
public:
    static void describe(fnd::ClassBuilder<Node>& c) {
        c.name("TestNode")
            .property("name", &Node::name)
            .property("value", &Node::value)
            .property("children", &Node::children, &Node::setChildren)
            .property("parent", &Node::parent, fnd::Prop::archived)
            .property("shared", &Node::shared);
    }

    void setChildren(std::vector<std::shared_ptr<Node>> nodes) {
        for (const auto& child : children) {
            child->parent.reset();
        }
        children = std::move(nodes);
        for (const auto& child : children) {
            child->parent = std::static_pointer_cast<Node>(self());
        }
    }

    std::optional<std::string> name;
    std::int64_t value = 0;
    std::vector<std::shared_ptr<Node>> children;
    std::weak_ptr<Node> parent;
    std::shared_ptr<Card> shared;
};

} // namespace testmodels
