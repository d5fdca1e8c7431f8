/*
 * Finds an image file in a bundle by name, trying the variants for the display's scale and the
 * device idiom from best to worst, and remembers what it loaded. One mutex covers both the cache
 * and the loading.
 */
#include "foundation/Bundle.h"
#include "ui/Image.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace ui {

namespace {

// The bundle's path is part of the key, so equal names in two bundles stay apart. The defaulted
// comparison gives std::map its order.
struct CacheKey {
    std::filesystem::path bundle;
    std::string name;
    int scale;
    UserInterfaceIdiom idiom;
    auto operator<=>(const CacheKey&) const = default;
};

// The scales to look for, best first: the display's own, then larger ones, then smaller ones.
std::vector<int> scaleOrder(double displayScale) {
    // A scale of 2 gives the order 2, 3, 1; a scale of 4 is clamped and gives 3, 2, 1.
    int preferred = std::clamp(static_cast<int>(std::lround(displayScale)), 1, 3);
    std::vector<int> order{preferred};
    for (int s = preferred + 1; s <= 3; ++s) {
        order.push_back(s);
    }
    for (int s = preferred - 1; s >= 1; --s) {
        order.push_back(s);
    }
    return order;
}

} // namespace

std::shared_ptr<Image> Image::named(const std::string& name, const std::shared_ptr<fnd::Bundle>& bundle,
                                    const TraitCollection& traits) {
    std::shared_ptr<fnd::Bundle> source = bundle ? bundle : fnd::Bundle::main();
    if (!source || name.empty()) {
        return nullptr;
    }
    static std::mutex mutex;
    static std::map<CacheKey, std::shared_ptr<Image>> cache;
    CacheKey key{source->bundlePath(), name, static_cast<int>(std::lround(traits.displayScale)),
                 traits.userInterfaceIdiom};
    // Held while loading too, so two threads asking for one image load it once. A name that is not
    // found is not remembered and is searched for again next time.
    std::lock_guard lock(mutex);
    if (auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }

    std::string base = name;
    std::vector<std::string> types{"png", "jpg", "jpeg"};
    // "icon.png" becomes the base "icon" with only png to try, while "icon.large" stays whole. A
    // leading dot does not count as an extension. heic is tried only when the name asks for it.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        std::string type = name.substr(dot + 1);
        if (std::find(types.begin(), types.end(), type) != types.end() || type == "heic") {
            base = name.substr(0, dot);
            types = {type};
        }
    }
    std::vector<std::string> idiomSuffixes;
    if (traits.userInterfaceIdiom == UserInterfaceIdiom::pad) {
        idiomSuffixes.push_back("~pad");
    } else if (traits.userInterfaceIdiom == UserInterfaceIdiom::phone) {
        idiomSuffixes.push_back("~phone");
    }
    idiomSuffixes.push_back("");

    for (int scale : scaleOrder(traits.displayScale)) {
        std::vector<std::string> stems{base + "@" + std::to_string(scale) + "x"};
        // At scale 1 the plain name is tried before the one with "@1x".
        if (scale == 1) {
            stems.insert(stems.begin(), base);
        }
        for (const std::string& stem : stems) {
            // On a phone at scale 2, "icon" is looked up as icon@2x~phone in each type, then as
            // icon@2x, and only then at scale 3.
            for (const std::string& suffix : idiomSuffixes) {
                for (const std::string& type : types) {
                    auto path = source->pathForResource(stem + suffix, type);
                    if (!path) {
                        continue;
                    }
                    if (auto loaded = fromFile(*path)) {
                        // Takes the scale of the file found, not the display's, so that the image
                        // keeps its size in points. A file that does not load falls through to the
                        // next candidate.
                        auto image = create(loaded->bitmap(), scale);
                        cache.emplace(key, image);
                        return image;
                    }
                }
            }
        }
    }
    return nullptr;
}

} // namespace ui
