#pragma once

#include "foundation/Bundle.h"
#include "foundation/Json.h"
#include "foundation/Object.h"
#include "ui/Image.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// Turns a text of a definition into the text shown; the base gives the text back unchanged.
class PLQESerializationLocalizer {
public:
    virtual ~PLQESerializationLocalizer() = default;
    virtual std::string localizedStringForString(const std::string& string) const { return string; }
};

// The bundle's localised text for the key equal to the text, in the named table.
class PLQESerializationBundleLocalizer : public PLQESerializationLocalizer {
public:
    PLQESerializationBundleLocalizer(std::shared_ptr<fnd::Bundle> bundle, std::string tableName);

    std::string localizedStringForString(const std::string& string) const override;

    std::shared_ptr<fnd::Bundle> bundle;
    std::string tableName;
};

// Texts through a translation table; a missing or empty translation keeps the text.
class PLQESerializationDictionaryLocalizer : public PLQESerializationLocalizer {
public:
    explicit PLQESerializationDictionaryLocalizer(std::map<std::string, std::string> translations);

    std::string localizedStringForString(const std::string& string) const override;

    std::map<std::string, std::string> translations;
};

class PLQESerializationStringInterpolator {
public:
    virtual ~PLQESerializationStringInterpolator() = default;
    virtual std::string interpolatedStringForString(const std::string& string) const = 0;
};

// Images by reference: what a definition names and what an encoded object holds in place of an image.
class PLQESerializationImageProvider {
public:
    virtual ~PLQESerializationImageProvider() = default;
    virtual std::shared_ptr<ui::Image> imageForReference(const fnd::Json& reference) const = 0;
    virtual std::optional<fnd::Json> referenceBySavingImage(const std::shared_ptr<ui::Image>& image) const = 0;
};

// {"imageName": name}: a system symbol of that name, else the bundle's image for the device's idiom.
class PLQESerializationBundleImageProvider : public PLQESerializationImageProvider {
public:
    explicit PLQESerializationBundleImageProvider(std::shared_ptr<fnd::Bundle> bundle);

    // No image for a reference that is not an object with a text "imageName".
    std::shared_ptr<ui::Image> imageForReference(const fnd::Json& reference) const override;
    // Saves nothing: always {"imageName": ""}.
    std::optional<fnd::Json> referenceBySavingImage(const std::shared_ptr<ui::Image>& image) const override;

    std::shared_ptr<fnd::Bundle> bundle;
};

// One forced property value; keypath is "ClassName.propertyName". Type 0 with a text value names a file of the
// bundle.
class PLQESerializationPropertyModifier {
public:
    PLQESerializationPropertyModifier(std::string keypath, fnd::Json value, std::int64_t type);

    std::string keypath;
    fnd::Json value;
    std::int64_t type = 0;
};

class PLQESerializationPropertyInjector {
public:
    PLQESerializationPropertyInjector(std::shared_ptr<fnd::Bundle> bundle,
                                      const std::vector<PLQESerializationPropertyModifier>& modifiers);

    // A copy of the object with every injected keypath of its "_class" replaced where the object has the key.
    // Keypaths without a dot are ignored.
    fnd::Json injectedDictionaryWithDictionary(const fnd::Json& dictionary) const;

    std::shared_ptr<fnd::Bundle> bundle;
    std::map<std::string, fnd::Json> propertyValues;
};

// What one serializer run may use; every collaborator may be absent.
class PLQESerializationContext {
public:
    PLQESerializationContext() = default;
    PLQESerializationContext(std::shared_ptr<PLQESerializationLocalizer> localizer,
                             std::shared_ptr<PLQESerializationImageProvider> imageProvider,
                             std::shared_ptr<PLQESerializationStringInterpolator> stringInterpolator,
                             std::shared_ptr<PLQESerializationPropertyInjector> propertyInjector);
    PLQESerializationContext(const std::shared_ptr<fnd::Bundle>& bundle, const std::string& localizationTableName,
                             std::shared_ptr<PLQESerializationStringInterpolator> stringInterpolator,
                             const std::vector<PLQESerializationPropertyModifier>& propertyModifiers);
    PLQESerializationContext(const std::shared_ptr<fnd::Bundle>& bundle, const std::string& localizationTableName,
                             const std::vector<PLQESerializationPropertyModifier>& propertyModifiers);

    std::shared_ptr<PLQESerializationLocalizer> localizer;
    std::shared_ptr<PLQESerializationImageProvider> imageProvider;
    std::shared_ptr<PLQESerializationStringInterpolator> stringInterpolator;
    std::shared_ptr<PLQESerializationPropertyInjector> propertyInjector;
};

} // namespace pollaris
