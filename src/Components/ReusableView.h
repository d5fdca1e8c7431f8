#pragma once

#include "Components/NibLoadable.h"
#include "foundation/Exception.h"
#include "ui/CollectionView.h"
#include "ui/CollectionViewCell.h"
#include "ui/IndexPath.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewHeaderFooterView.h"
#include "ui/TypeName.h"

#include <concepts>
#include <memory>
#include <string>
#include <typeinfo>

// Cells, header/footer and supplementary views registered and dequeued by their type rather than by hand-written
// identifiers. A dequeue that finds no view of the type means the type was never registered: a programming error,
// raised as an internal inconsistency. (A type registered from an interface file raises when it is made: this
// platform decodes none.)
namespace brivant {

// The type's own unqualified name, unless it declares a static defaultReuseIdentifier() of its own.
template <class T> std::string defaultReuseIdentifier() {
    if constexpr (requires {
                      { T::defaultReuseIdentifier() } -> std::convertible_to<std::string>;
                  }) {
        return T::defaultReuseIdentifier();
    } else {
        return ui::unqualifiedTypeName(typeid(T));
    }
}

namespace detail {
template <class T> std::string reuseName() {
    return ui::unqualifiedTypeName(typeid(T));
}
[[noreturn]] void failToDequeue(const std::string& message);
// The factory of a type registered from its interface file: it raises whenever a view is asked of it.
template <class T, class Base> auto nibFactory() {
    return [nib = T::nib()](const auto&...) -> std::shared_ptr<Base> { nib.failToLoad(reuseName<T>()); };
}
// What `make` gives, when registered, as a T; a failed precondition with the message otherwise.
template <class T, class Make> std::shared_ptr<T> dequeued(bool registered, Make make, const std::string& message) {
    std::shared_ptr<T> typed;
    if (registered) {
        typed = std::dynamic_pointer_cast<T>(make());
    }
    if (!typed) {
        failToDequeue(message);
    }
    return typed;
}
} // namespace detail

// --- Table views

template <std::derived_from<ui::TableViewCell> Cell> void registerCell(ui::TableView& tableView) {
    if constexpr (NibLoadableType<Cell>) {
        tableView.registerCell(detail::reuseName<Cell>(), detail::nibFactory<Cell, ui::TableViewCell>());
    } else {
        tableView.registerCellClass<Cell>(detail::reuseName<Cell>());
    }
}

template <class View>
requires std::derived_from<View, ui::TableViewHeaderFooterView> && NibLoadableType<View>
void registerHeaderFooter(ui::TableView& tableView) {
    tableView.registerHeaderFooter(detail::reuseName<View>(),
                                   detail::nibFactory<View, ui::TableViewHeaderFooterView>());
}

template <std::derived_from<ui::TableViewCell> Cell>
std::shared_ptr<Cell> dequeueReusableCell(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    std::string identifier = detail::reuseName<Cell>();
    return detail::dequeued<Cell>(
        tableView.isCellRegistered(identifier), [&] { return tableView.dequeueReusableCell(identifier, indexPath); },
        "Could not dequeue cell with identifier: " + identifier);
}

template <std::derived_from<ui::TableViewHeaderFooterView> View>
std::shared_ptr<View> dequeueHeaderFooterView(ui::TableView& tableView) {
    std::string identifier = detail::reuseName<View>();
    // The table answers none for an identifier it does not know.
    return detail::dequeued<View>(
        true, [&] { return tableView.dequeueReusableHeaderFooterView(identifier); },
        "Could not dequeue header/footer view with identifier: " + identifier);
}

// --- Collection views

template <std::derived_from<ui::CollectionViewCell> Cell> void registerCell(ui::CollectionView& collectionView) {
    if constexpr (NibLoadableType<Cell>) {
        collectionView.registerCell(detail::reuseName<Cell>(), detail::nibFactory<Cell, ui::CollectionViewCell>());
    } else {
        collectionView.registerCellClass<Cell>(detail::reuseName<Cell>());
    }
}

template <std::derived_from<ui::CollectionReusableView> View>
void registerSupplementaryView(ui::CollectionView& collectionView, const std::string& kind) {
    if constexpr (NibLoadableType<View>) {
        collectionView.registerSupplementaryView(kind, defaultReuseIdentifier<View>(),
                                                 detail::nibFactory<View, ui::CollectionReusableView>());
    } else {
        collectionView.registerSupplementaryViewClass<View>(kind, defaultReuseIdentifier<View>());
    }
}

template <std::derived_from<ui::CollectionViewCell> Cell>
std::shared_ptr<Cell> dequeueReusableCell(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    std::string identifier = detail::reuseName<Cell>();
    return detail::dequeued<Cell>(
        collectionView.isCellRegistered(identifier),
        [&] { return collectionView.dequeueReusableCell(identifier, indexPath); },
        "Could not dequeue reusable cell with identifier: " + identifier);
}

template <std::derived_from<ui::CollectionReusableView> View>
std::shared_ptr<View> dequeueReusableSupplementaryViewOfKind(ui::CollectionView& collectionView,
                                                             const std::string& kind, const ui::IndexPath& indexPath) {
    std::string identifier = defaultReuseIdentifier<View>();
    return detail::dequeued<View>(
        collectionView.isSupplementaryViewRegistered(kind, identifier),
        [&] { return collectionView.dequeueReusableSupplementaryView(kind, identifier, indexPath); },
        "Could not dequeue reusable supplementary view of kind: '" + kind + "' with identifier: '" + identifier + "'");
}

} // namespace brivant
