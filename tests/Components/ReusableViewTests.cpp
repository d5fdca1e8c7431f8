/*
 * Covers registering and dequeuing cells, headers and supplementary views by C++ type, and loading
 * types from interface files. The type's unqualified name serves as both reuse identifier and file
 * name, unless the type supplies its own identifier. Registration has to come before dequeuing,
 * and a failed dequeue raises an exception whose text the tests read through a shared helper.
 * Types tied to an interface file can be registered, but raise when an instance is requested,
 * because such files are located and not decoded.
 */
#include "Components/NibLoadable.h"
#include "Components/ReusableView.h"
#include "support/TempDirectory.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using brivant::defaultReuseIdentifier;
using ui::CollectionView;
using ui::CollectionViewLayout;
using ui::Rect;
using ui::TableView;

namespace first {
// Shares its unqualified name with the class in namespace second, so both map to the identifier
// \"SubtitleCell\".
class SubtitleCell : public ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
};
} // namespace first

namespace second {
class SubtitleCell : public ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
};
} // namespace second

namespace {

class OtherCell : public ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
};

class TileCell : public ui::CollectionViewCell {};

class SectionTitle : public ui::CollectionReusableView {};

class RenamedTitle : public ui::CollectionReusableView {
public:
    // A static member of this name takes precedence over the identifier derived from the type
    // name.
    static std::string defaultReuseIdentifier() { return "Title"; }
};

// Passing itself as the template argument lets the base work out the file name from the derived
// type.
class DesignedCell : public ui::TableViewCell, public brivant::NibLoadable<DesignedCell> {
public:
    using TableViewCell::TableViewCell;
};

class DesignedHeader : public ui::TableViewHeaderFooterView, public brivant::NibLoadable<DesignedHeader> {
public:
    using TableViewHeaderFooterView::TableViewHeaderFooterView;
};

class DesignedScreen : public ui::ViewController, public brivant::NibLoadable<DesignedScreen> {};

// Runs the action and hands back the reason of the exception it raises, after checking that the
// name is internalInconsistency. If nothing is raised, it records a failure and returns an empty
// string, so the caller's own comparison fails too. Exceptions of other types pass through to the
// test framework.
std::string reasonOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), fnd::ExceptionName::internalInconsistency);
        return exception.reason();
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

} // namespace

TEST(ReusableView, IdentifiersAreUnqualifiedTypeNames) {
    EXPECT_EQ(defaultReuseIdentifier<first::SubtitleCell>(), "SubtitleCell");
    EXPECT_EQ(defaultReuseIdentifier<ui::TableViewHeaderFooterView>(), "TableViewHeaderFooterView");
    EXPECT_EQ(defaultReuseIdentifier<RenamedTitle>(), "Title");

    // Two types of one name share the identifier: the later registration wins.
    auto table = TableView::create(Rect(0, 0, 320, 480));
    // Registered first and then overwritten under the same identifier by the registration from
    // namespace second.
    brivant::registerCell<first::SubtitleCell>(*table);
    EXPECT_TRUE(table->isCellRegistered("SubtitleCell"));
    brivant::registerCell<second::SubtitleCell>(*table);
    auto cell = brivant::dequeueReusableCell<second::SubtitleCell>(*table, {0, 3});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "SubtitleCell");
    // The identifier is registered, but now makes cells of the other type. The typed dequeue
    // rejects such a cell with the same message as for an identifier that was not registered.
    EXPECT_EQ(reasonOf([&] {
                  brivant::dequeueReusableCell<first::SubtitleCell>(*table, {0, 0});
              }),
              "Could not dequeue cell with identifier: SubtitleCell");
}

TEST(ReusableView, TableDequeueOfAnUnregisteredTypeFailsWithItsMessage) {
    auto table = TableView::create(Rect(0, 0, 320, 480));
    EXPECT_EQ(reasonOf([&] {
                  brivant::dequeueReusableCell<OtherCell>(*table, {0, 0});
              }),
              "Could not dequeue cell with identifier: OtherCell");
    EXPECT_EQ(reasonOf([&] { brivant::dequeueHeaderFooterView<ui::TableViewHeaderFooterView>(*table); }),
              "Could not dequeue header/footer view with identifier: TableViewHeaderFooterView");
    // Registering straight on the table under the type's name is enough, since the typed dequeue
    // looks up that same string.
    table->registerHeaderFooterClass<ui::TableViewHeaderFooterView>("TableViewHeaderFooterView");
    EXPECT_NE(brivant::dequeueHeaderFooterView<ui::TableViewHeaderFooterView>(*table), nullptr);
}

TEST(ReusableView, CollectionCellsAndSupplementaryViewsByType) {
    auto collection = CollectionView::create(Rect(0, 0, 320, 480), CollectionViewLayout::list({}));
    // Collections word their message differently from tables: \"reusable cell\" here, plain
    // \"cell\" there.
    EXPECT_EQ(reasonOf([&] {
                  brivant::dequeueReusableCell<TileCell>(*collection, {0, 0});
              }),
              "Could not dequeue reusable cell with identifier: TileCell");
    brivant::registerCell<TileCell>(*collection);
    EXPECT_NE(brivant::dequeueReusableCell<TileCell>(*collection, {0, 1}), nullptr);

    const std::string header = CollectionView::elementKindSectionHeader;
    // Both views are registered for the same kind and stay apart by identifier, \"SectionTitle\"
    // and \"Title\".
    brivant::registerSupplementaryView<SectionTitle>(*collection, header);
    brivant::registerSupplementaryView<RenamedTitle>(*collection, header);
    EXPECT_TRUE(collection->isSupplementaryViewRegistered(header, "Title"));
    EXPECT_NE(brivant::dequeueReusableSupplementaryViewOfKind<SectionTitle>(*collection, header, {0, 0}), nullptr);
    EXPECT_NE(brivant::dequeueReusableSupplementaryViewOfKind<RenamedTitle>(*collection, header, {0, 0}), nullptr);
    // Registrations are held per kind: SectionTitle is known for headers, so asking for it as a
    // footer still fails, and the message names both the kind and the identifier.
    EXPECT_EQ(reasonOf([&] {
                  brivant::dequeueReusableSupplementaryViewOfKind<SectionTitle>(
                      *collection, CollectionView::elementKindSectionFooter, {0, 0});
              }),
              "Could not dequeue reusable supplementary view of kind: '" +
                  std::string(CollectionView::elementKindSectionFooter) + "' with identifier: 'SectionTitle'");
}

TEST(NibLoadable, LooksUpTheTypesFileAndCannotDecodeIt) {
    testsupport::TempDirectory directory;
    // A bundle over an empty directory, so the lookup first finds no file. The test later adds one
    // to the same directory and looks again.
    auto bundle = fnd::Bundle::create(directory.path());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(DesignedScreen::nibName(), "DesignedScreen");
    // Asking for the nib of a missing file does not raise; it only has no path. The exception
    // comes when loading is attempted.
    EXPECT_EQ(DesignedScreen::nib(bundle).path(), std::nullopt);
    EXPECT_EQ(DesignedScreen::nib(nullptr).bundle(), fnd::Bundle::main()) << "no bundle means the main bundle";
    EXPECT_EQ(DesignedScreen::nib().bundle(), fnd::Bundle::main()) << "the bundle of the type's code";

    std::string reason = reasonOf([&] { DesignedScreen::loadFromNib(bundle); });
    EXPECT_NE(reason.find("no interface file named \"DesignedScreen.nib\""), std::string::npos) << reason;

    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next lookup. Its contents do not matter, as only its presence changes the outcome.
    std::ofstream(directory.path() / "DesignedScreen.nib") << "binary";
    ASSERT_TRUE(DesignedScreen::nib(bundle).path().has_value());
    // With the file present, loading gets past the lookup and fails at the decoding step instead,
    // with a different reason.
    reason = reasonOf([&] { DesignedScreen::loadFromNib(bundle); });
    EXPECT_NE(reason.find("interface files are not decoded"), std::string::npos) << reason;
}

TEST(NibLoadable, CellsRegisteredFromFilesRaiseWhenMade) {
    auto table = TableView::create(Rect(0, 0, 320, 480));
    // Registration succeeds although no interface file is read yet. The failure surfaces at the
    // dequeue, where an instance has to be made.
    brivant::registerCell<DesignedCell>(*table);
    brivant::registerHeaderFooter<DesignedHeader>(*table);
    EXPECT_TRUE(table->isCellRegistered("DesignedCell"));
    std::string reason = reasonOf([&] { brivant::dequeueReusableCell<DesignedCell>(*table, {0, 0}); });
    EXPECT_NE(reason.find("Could not load DesignedCell"), std::string::npos) << reason;
    reason = reasonOf([&] { brivant::dequeueHeaderFooterView<DesignedHeader>(*table); });
    EXPECT_NE(reason.find("Could not load DesignedHeader"), std::string::npos) << reason;
}
