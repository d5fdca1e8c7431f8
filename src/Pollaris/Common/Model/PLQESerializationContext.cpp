/*
 * Supplies the helpers a serializer run may call on: text lookup in a bundle or a table, images by
 * name, and forced property values, gathered in one context. The bundle constructors of the
 * context build the localizer, image provider and injector from the same bundle; the first
 * constructor takes ready-made helpers instead. The injector resolves bundle file paths once, when
 * it is built, and afterwards changes copies of the JSON objects it is given.
 */
#include "Pollaris/Common/Model/PLQESerializationContext.h"

#include "ui/Image.h"
#include "ui/TraitCollection.h"

namespace pollaris {

PLQESerializationBundleLocalizer::PLQESerializationBundleLocalizer(std::shared_ptr<fnd::Bundle> bundle,
                                                                   std::string tableName)
    : bundle(std::move(bundle)), tableName(std::move(tableName)) {}

// The text is passed twice, as the key and as the fallback value, so a text the table does not
// have comes back as it is.
std::string PLQESerializationBundleLocalizer::localizedStringForString(const std::string& string) const {
    return bundle ? bundle->localizedString(string, string, tableName) : string;
}

PLQESerializationDictionaryLocalizer::PLQESerializationDictionaryLocalizer(
    std::map<std::string, std::string> translations)
    : translations(std::move(translations)) {}

std::string PLQESerializationDictionaryLocalizer::localizedStringForString(const std::string& string) const {
    auto found = translations.find(string);
    return found != translations.end() && !found->second.empty() ? found->second : string;
}

PLQESerializationBundleImageProvider::PLQESerializationBundleImageProvider(std::shared_ptr<fnd::Bundle> bundle)
    : bundle(std::move(bundle)) {}

std::shared_ptr<ui::Image> PLQESerializationBundleImageProvider::imageForReference(const fnd::Json& reference) const {
    auto name = fnd::jsonString(reference, "imageName");
    if (!name) {
        return nullptr;
    }
    // A symbol only when the name is one: an unknown name draws a placeholder symbol, which must not hide the
    // bundle's image of that name.
    if (auto symbol = ui::Image::systemNamed(*name)) {
        return symbol;
    }
    // Only the idiom is taken from the current traits. The others keep the values of a new
    // collection, so the present appearance or scale is not part of the request.
    ui::TraitCollection traits;
    traits.userInterfaceIdiom = ui::TraitCollection::current().userInterfaceIdiom;
    return ui::Image::named(*name, bundle, traits);
}

std::optional<fnd::Json>
PLQESerializationBundleImageProvider::referenceBySavingImage(const std::shared_ptr<ui::Image>&) const {
    return fnd::Json{{"imageName", ""}};
}

PLQESerializationPropertyModifier::PLQESerializationPropertyModifier(std::string keypath, fnd::Json value,
                                                                     std::int64_t type)
    : keypath(std::move(keypath)), value(std::move(value)), type(type) {}

// Later modifiers replace earlier ones with the same keypath. For a bundle at /App.bundle, a type
// 0 value "intro.html" is stored as "/App.bundle/intro.html"; without a bundle, or with another
// type, the value is stored unchanged.
PLQESerializationPropertyInjector::PLQESerializationPropertyInjector(
    std::shared_ptr<fnd::Bundle> bundle, const std::vector<PLQESerializationPropertyModifier>& modifiers)
    : bundle(std::move(bundle)) {
    for (const auto& modifier : modifiers) {
        // The plain name bundle means the parameter here, which has been moved from and is null;
        // the member needs this->.
        if (modifier.type == 0 && modifier.value.is_string() && this->bundle) {
            propertyValues[modifier.keypath] =
                (this->bundle->bundlePath() / modifier.value.get<std::string>()).string();
        } else {
            propertyValues[modifier.keypath] = modifier.value;
        }
    }
}

fnd::Json PLQESerializationPropertyInjector::injectedDictionaryWithDictionary(const fnd::Json& dictionary) const {
    fnd::Json result = dictionary;
    auto className = fnd::jsonString(dictionary, "_class");
    if (!className || !result.is_object()) {
        return result;
    }
    // The map runs in key order, so when two keypaths name the same property, the one that sorts
    // later has the last word.
    for (const auto& [keypath, value] : propertyValues) {
        auto dot = keypath.find('.');
        if (dot == std::string::npos) {
            continue;
        }
        auto next = keypath.find('.', dot + 1);
        // Takes the part between the first and second dot. "Step.title.x" has dots at 4 and 10, so
        // five characters from position 5 give "title"; with a single dot the rest of the keypath
        // is taken.
        std::string property = keypath.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
        // The class name must match exactly: a keypath written for a superclass does not reach
        // objects of its subclasses.
        if (keypath.compare(0, dot, *className) == 0 && result.contains(property)) {
            result[property] = value;
        }
    }
    return result;
}

PLQESerializationContext::PLQESerializationContext(
    std::shared_ptr<PLQESerializationLocalizer> localizer,
    std::shared_ptr<PLQESerializationImageProvider> imageProvider,
    std::shared_ptr<PLQESerializationStringInterpolator> stringInterpolator,
    std::shared_ptr<PLQESerializationPropertyInjector> propertyInjector)
    : localizer(std::move(localizer)), imageProvider(std::move(imageProvider)),
      stringInterpolator(std::move(stringInterpolator)), propertyInjector(std::move(propertyInjector)) {}

// The bundle goes to three helpers, so it is shared by reference count rather than moved. A null
// bundle still gives a localizer, which then returns texts unchanged.
PLQESerializationContext::PLQESerializationContext(
    const std::shared_ptr<fnd::Bundle>& bundle, const std::string& localizationTableName,
    std::shared_ptr<PLQESerializationStringInterpolator> stringInterpolator,
    const std::vector<PLQESerializationPropertyModifier>& propertyModifiers)
    : PLQESerializationContext(std::make_shared<PLQESerializationBundleLocalizer>(bundle, localizationTableName),
                               std::make_shared<PLQESerializationBundleImageProvider>(bundle),
                               std::move(stringInterpolator),
                               std::make_shared<PLQESerializationPropertyInjector>(bundle, propertyModifiers)) {}

// A null interpolator makes the serializer leave out that step and only localise texts.
PLQESerializationContext::PLQESerializationContext(
    const std::shared_ptr<fnd::Bundle>& bundle, const std::string& localizationTableName,
    const std::vector<PLQESerializationPropertyModifier>& propertyModifiers)
    : PLQESerializationContext(bundle, localizationTableName, nullptr, propertyModifiers) {}

} // namespace pollaris
