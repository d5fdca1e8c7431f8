/*
 * Turns a symbol name and an optional configuration into an image filled from font glyphs.
 * Image::systemNamed resolves the name to a Drawing, which may combine a glyph, a mark in its
 * middle and a slash, then works out a height and weight and has drawSymbol make the picture.
 * drawSymbol lays the glyphs out with Pango and fills, cuts and strokes their outlines with cairo.
 * The name tables are built on first use and only read afterwards, while finished images are
 * shared through a cache behind a mutex. An unknown name or an unavailable glyph gives null.
 */
#include "ui/GraphicsImageRenderer.h"
#include "ui/Image.h"
#include "ui/PangoSupport.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <pango/pangocairo.h>
#include <string_view>
#include <tuple>

namespace ui {

namespace {

// Symbols are glyphs of the symbol fonts that scripts/deps installs: the icon font first, a pictograph font for
// animals, weather, food and the like, and the text font for arrows, shapes and signs.
enum class Face : std::uint8_t { icons, pictographs, text };

// The name is used twice by glyphLayout: to ask Pango for the font, and to check that the font
// Pango settled on is that one. It therefore has to be the font's real family name, not an alias
// that fontconfig would resolve to another font.
const char* family(Face face) {
    switch (face) {
    case Face::pictographs:
        return "Symbola";
    case Face::text:
        return "DejaVu Sans";
    default:
        return "FontAwesome";
    }
}

// A character together with the font it is taken from, as the same code can be drawn by several
// fonts. A code of 0 stands for no glyph, and that is what the code below tests; the face of such
// a glyph means nothing. The face defaults to the icon font, so {0xf05d} in a table is enough to
// name an icon.
struct Glyph {
    char32_t code = 0;
    Face face = Face::icons;
    // Needed because Drawing's own defaulted comparison, which orders the image cache, compares
    // its glyphs.
    auto operator<=>(const Glyph&) const = default;
};

// One name of the catalogue: its glyph, the solid form when the font draws one apart (for ".fill"), and a mark
// drawn in its middle (a shield with an exclamation mark), cut out of a solid glyph or drawn on an outlined one.
struct Symbol {
    Glyph glyph;
    // Code 0 when the font has no separate solid form; filled() then falls back on the plain
    // drawing.
    Glyph filled;
    // Code 0 when the symbol has no mark. A name with a mark cannot be put in a circle or a
    // square, see variantOf.
    Glyph mark;
    // Applies to the plain form only. When there is a separate solid form, filled() cuts the mark
    // out whatever this says.
    bool cutMark = false;
};

// The solid form gets the face even when its code is 0, which does no harm as only the code is
// tested. For example fa(0xf006, 0xf005) has an outline and a solid form, while fa(0xf013) has one
// glyph that serves for both.
constexpr Symbol fa(char32_t code, char32_t filled = 0) {
    return {{code, Face::icons}, {filled, Face::icons}, {}};
}
constexpr Symbol pict(char32_t code, char32_t filled = 0) {
    return {{code, Face::pictographs}, {filled, Face::pictographs}, {}};
}
constexpr Symbol text(char32_t code, char32_t filled = 0) {
    return {{code, Face::text}, {filled, Face::text}, {}};
}
// A mark cut out of the glyph when it is solid (it has no solid form apart), drawn on it when it is outlined.
constexpr Symbol marked(Symbol outer, char32_t mark) {
    // Marks are taken from the icon font, whatever font the outer glyph comes from.
    outer.mark = {mark, Face::icons};
    // With no solid form the glyph is taken to be solid itself: marked(fa(0xf0a3), 0xf00c) cuts
    // the mark out in the plain form. With two forms, as in marked(fa(0xf0e5, 0xf075), 0xf12a),
    // the plain form has the mark drawn on it and the ".fill" form has it cut out.
    outer.cutMark = !outer.filled.code;
    return outer;
}
// A mark drawn on an outlined glyph that has no solid form.
constexpr Symbol outlined(Symbol outer, char32_t mark) {
    // cutMark stays false, so the mark is added to the outline. With no solid form given, ".fill"
    // yields this same drawing.
    outer.mark = {mark, Face::icons};
    return outer;
}

// The names a definition may ask for. Each also comes as ".fill", ".circle", ".circle.fill", ".square",
// ".square.fill", ".slash" and ".slash.fill", composed from its glyph (see variantOf).
const std::map<std::string, Symbol, std::less<>>& catalogue() {
    // Built once, on the first call. The transparent comparison lets variantOf look up a
    // string_view slice of a name without making a string. A map keeps one entry per key, so a
    // name should be listed once. Its sorted order is also the order in which systemSymbolNames
    // lists the names.
    static const std::map<std::string, Symbol, std::less<>> table{
        // People
        {"person", fa(0xf007)},
        {"person.2", fa(0xf0c0)},
        {"person.3", pict(0x1f465)},
        {"person.bust", pict(0x1f464)},
        {"person.crop.circle", fa(0xf2be, 0xf2bd)},
        {"person.crop.rectangle", fa(0xf2bc, 0xf2bb)},
        {"person.text.rectangle", fa(0xf2c3, 0xf2c2)},
        {"person.crop.square", fa(0xf2ba, 0xf2b9)},
        {"person.badge.plus", fa(0xf234)},
        {"person.badge.key", fa(0xf2c1)},
        {"person.fill.xmark", fa(0xf235)},
        {"figure.stand", fa(0xf183)},
        {"figure.stand.dress", fa(0xf182)},
        {"figure.dress.line.vertical.figure", pict(0x1f6bb)},
        {"figure.walk", pict(0x1f6b6)},
        {"figure.run", pict(0x1f3c3)},
        {"figure.roll", fa(0xf193)},
        {"figure.child", fa(0xf1ae)},
        {"figure.2", pict(0x1f46b)},
        {"figure.2.and.child.holdinghands", pict(0x1f46a)},
        {"figure.wave", pict(0x1f64b)},
        {"figure.mind.and.body", pict(0x1f9d8)},
        {"figure.climbing", pict(0x1f9d7)},
        {"figure.pool.swim", pict(0x1f3ca)},
        {"figure.surfing", pict(0x1f3c4)},
        {"figure.golf", pict(0x1f3cc)},
        {"figure.skiing.downhill", pict(0x26f7)},
        {"figure.outdoor.cycle", pict(0x1f6b4)},
        {"figure.strengthtraining.traditional", pict(0x1f3cb)},
        {"figure.blind", fa(0xf29d)},
        {"accessibility", fa(0xf29a)},
        {"hand.raised", fa(0xf256)},
        {"hand.thumbsup", fa(0xf087, 0xf164)},
        {"hand.thumbsdown", fa(0xf088, 0xf165)},
        {"hand.point.right", fa(0xf0a4)},
        {"hand.point.left", fa(0xf0a5)},
        {"hand.point.up", fa(0xf0a6)},
        {"hand.point.down", fa(0xf0a7)},
        {"hand.point.up.left", fa(0xf25a)},
        {"hand.wave", pict(0x1f44b)},
        {"hands.clap", pict(0x1f44f)},
        {"hand.draw", pict(0x270d)},
        {"handshake", fa(0xf2b5)},
        {"face.smiling", fa(0xf118)},
        {"eye", fa(0xf06e)},
        {"eyes", pict(0x1f440)},
        {"ear", pict(0x1f442)},
        {"nose", pict(0x1f443)},
        {"mouth", pict(0x1f444)},
        {"brain", pict(0x1f9e0)},
        {"crown", pict(0x1f451)},
        {"tshirt", pict(0x1f455)},
        {"eyeglasses", pict(0x1f453)},
        {"shoe", pict(0x1f45f)},
        {"shoeprints", pict(0x1f463)},
        {"backpack", pict(0x1f392)},
        {"graduationcap", fa(0xf19d)},
        {"theatermasks", pict(0x1f3ad)},
        {"zzz", pict(0x1f4a4)},

        // Objects and tools
        {"wrench", fa(0xf0ad)},
        {"wrench.adjustable", pict(0x1f527)},
        {"hammer", pict(0x1f528)},
        {"wrench.and.screwdriver", pict(0x1f6e0)},
        {"nut", pict(0x1f529)},
        {"gear", fa(0xf013)},
        {"gearshape", fa(0xf013)},
        {"gearshape.2", fa(0xf085)},
        {"scissors", fa(0xf0c4)},
        {"paintbrush", fa(0xf1fc)},
        {"paintbrush.pointed", pict(0x1f58c)},
        {"pencil", fa(0xf040)},
        {"pencil.line", pict(0x270e)},
        {"square.and.pencil", fa(0xf044, 0xf14b)},
        {"eraser", fa(0xf12d)},
        {"ruler", pict(0x1f4cf)},
        {"paperclip", fa(0xf0c6)},
        {"pin", fa(0xf08d)},
        {"scope", fa(0xf05b)},
        {"magnifyingglass", fa(0xf002)},
        {"plus.magnifyingglass", fa(0xf00e)},
        {"minus.magnifyingglass", fa(0xf010)},
        {"lightbulb", fa(0xf0eb)},
        {"flashlight.on", pict(0x1f526)},
        {"key", fa(0xf084)},
        {"lock", fa(0xf023)},
        {"lock.open", fa(0xf09c)},
        {"shield", pict(0x1f6e1)},
        {"shield.lefthalf.filled", fa(0xf132)},
        {"bolt", fa(0xf0e7)},
        {"battery.100", fa(0xf240)},
        {"battery.75", fa(0xf241)},
        {"battery.50", fa(0xf242)},
        {"battery.25", fa(0xf243)},
        {"battery.0", fa(0xf244)},
        {"powerplug", fa(0xf1e6)},
        {"power", fa(0xf011)},
        {"hourglass", fa(0xf254)},
        {"hourglass.tophalf.filled", fa(0xf251)},
        {"hourglass.bottomhalf.filled", fa(0xf253)},
        {"timer", pict(0x23f2)},
        {"stopwatch", pict(0x23f1)},
        {"alarm", pict(0x23f0)},
        {"clock", fa(0xf017)},
        {"clock.arrow.circlepath", fa(0xf1da)},
        {"calendar", fa(0xf133, 0xf073)},
        {"calendar.badge.plus", fa(0xf271)},
        {"calendar.badge.minus", fa(0xf272)},
        {"calendar.badge.checkmark", fa(0xf274)},
        {"calendar.badge.xmark", fa(0xf273)},
        {"book", fa(0xf02d)},
        {"book.closed", pict(0x1f4d5)},
        {"book.pages", pict(0x1f4d6)},
        {"books.vertical", pict(0x1f4da)},
        {"text.book.closed", pict(0x1f4d4)},
        {"notebook", pict(0x1f4d3)},
        {"newspaper", fa(0xf1ea)},
        {"bookmark", fa(0xf097, 0xf02e)},
        {"gift", fa(0xf06b)},
        {"balloon", pict(0x1f388)},
        {"party.popper", pict(0x1f389)},
        {"birthday.cake", fa(0xf1fd)},
        {"trophy", fa(0xf091)},
        {"medal", pict(0x1f3c5)},
        {"rosette", pict(0x1f3f5)},
        {"puzzlepiece", fa(0xf12e)},
        {"gamecontroller", fa(0xf11b)},
        {"dice", pict(0x1f3b2)},
        {"paintpalette", pict(0x1f3a8)},
        {"photo.artframe", pict(0x1f5bc)},
        {"film", fa(0xf008)},
        {"ticket", fa(0xf145)},
        {"sparkles", pict(0x2728)},
        {"wand.and.stars", fa(0xf0d0)},
        {"binoculars", fa(0xf1e5)},
        {"magnet", fa(0xf076)},
        {"umbrella", fa(0xf0e9)},
        {"briefcase", fa(0xf0b1)},
        {"suitcase", fa(0xf0f2)},
        {"case", fa(0xf0f2)},
        {"lifepreserver", fa(0xf1cd)},
        {"bell", fa(0xf0a2, 0xf0f3)},
        {"bell.and.waves.left.and.right", pict(0x1f514)},
        {"megaphone", fa(0xf0a1)},
        {"flag", fa(0xf11d, 0xf024)},
        {"flag.checkered", fa(0xf11e)},
        {"flag.2.crossed", pict(0x1f38c)},
        {"tag", fa(0xf02b)},
        {"trash", fa(0xf014, 0xf1f8)},
        {"archivebox", fa(0xf187)},
        {"tray", fa(0xf01c)},
        {"tray.and.arrow.down", fa(0xf019)},
        {"tray.and.arrow.up", fa(0xf093)},
        {"folder", fa(0xf114, 0xf07b)},
        {"doc", fa(0xf016, 0xf15b)},
        {"doc.text", fa(0xf0f6, 0xf15c)},
        {"doc.plaintext", fa(0xf0f6, 0xf15c)},
        {"doc.on.doc", fa(0xf0c5)},
        {"doc.on.clipboard", fa(0xf0ea)},
        {"doc.zipper", fa(0xf1c6)},
        {"doc.text.image", fa(0xf1c5)},
        {"clipboard", fa(0xf0ea)},
        {"list.clipboard", pict(0x1f4cb)},
        {"note", fa(0xf24a, 0xf249)},
        {"note.text", fa(0xf24a, 0xf249)},
        {"scroll", pict(0x1f4dc)},
        {"signature", pict(0x270d)},
        {"scalemass", fa(0xf24e)},
        {"cylinder", fa(0xf1c0)},
        {"cube", fa(0xf1b2)},
        {"cube.box", fa(0xf1b2)},
        {"shippingbox", fa(0xf1b2)},
        {"square.stack.3d.up", fa(0xf1b3)},
        {"flask", fa(0xf0c3)},
        {"bed.double", fa(0xf236)},
        {"sofa", pict(0x1f6cb)},
        {"door.left.hand.closed", pict(0x1f6aa)},
        {"shower", fa(0xf2cc)},
        {"bathtub", fa(0xf2cd)},
        {"toilet", pict(0x1f6bd)},
        {"mailbox", pict(0x1f4eb)},
        {"fork.knife", fa(0xf0f5)},
        {"cup.and.saucer", fa(0xf0f4)},
        {"mug", pict(0x2615)},
        {"wineglass", pict(0x1f377)},
        {"waterbottle", pict(0x1f37c)},
        {"takeoutbag.and.cup.and.straw", pict(0x1f964)},
        {"frying.pan", pict(0x1f373)},
        {"popcorn", pict(0x1f37f)},
        {"carrot", pict(0x1f955)},
        {"house", fa(0xf015)},
        {"building", fa(0xf1ad)},
        {"building.2", fa(0xf0f7)},
        {"building.columns", fa(0xf19c)},
        {"storefront", pict(0x1f3ea)},
        {"house.lodge", pict(0x1f3e1)},
        {"tent", pict(0x26fa)},

        // Transport
        {"car", fa(0xf1b9)},
        {"car.rear", pict(0x1f698)},
        {"car.side", pict(0x1f697)},
        {"bus", fa(0xf207)},
        {"bus.doubledecker", pict(0x1f68c)},
        {"tram", fa(0xf238)},
        {"train.side.front.car", pict(0x1f686)},
        {"lightrail", fa(0xf239)},
        {"cablecar", pict(0x1f6a0)},
        {"bicycle", fa(0xf206)},
        {"scooter", pict(0x1f6f4)},
        {"motorcycle", fa(0xf21c)},
        {"airplane", fa(0xf072)},
        {"airplane.departure", pict(0x1f6eb)},
        {"airplane.arrival", pict(0x1f6ec)},
        {"ferry", fa(0xf21a)},
        {"sailboat", pict(0x26f5)},
        {"fuelpump", pict(0x26fd)},
        {"truck.box", fa(0xf0d1)},
        {"box.truck", fa(0xf0d1)},
        {"road.lanes", fa(0xf018)},
        {"parkingsign", pict(0x1f17f)},
        {"signpost.right", fa(0xf277)},
        {"stroller", pict(0x1f6bc)},
        {"steeringwheel", pict(0x2388)},

        // Places and maps
        {"globe", fa(0xf0ac)},
        {"globe.europe.africa", pict(0x1f30d)},
        {"globe.americas", pict(0x1f30e)},
        {"globe.asia.australia", pict(0x1f30f)},
        {"map", fa(0xf278, 0xf279)},
        {"mappin", fa(0xf041)},
        {"mappin.and.ellipse", fa(0xf041)},
        {"location", fa(0xf124)},
        {"location.north", pict(0x2b99)},
        {"mountain.2", pict(0x26f0)},
        {"beach.umbrella", pict(0x26f1)},
        {"water.waves", fa(0xf043)},

        // Nature and weather
        {"sun.max", fa(0xf185)},
        {"sun.min", pict(0x263c)},
        {"sunrise", pict(0x1f305)},
        {"sunset", pict(0x1f307)},
        {"moon", fa(0xf186)},
        {"moon.stars", pict(0x1f303)},
        {"cloud", fa(0xf0c2)},
        {"cloud.rain", pict(0x1f327)},
        {"cloud.heavyrain", pict(0x26c6)},
        {"cloud.snow", pict(0x1f328)},
        {"cloud.bolt", pict(0x1f329)},
        {"cloud.bolt.rain", pict(0x26c8)},
        {"cloud.sun", pict(0x26c5)},
        {"cloud.sun.rain", pict(0x1f326)},
        {"cloud.fog", pict(0x1f32b)},
        {"smoke", pict(0x1f32b)},
        {"wind", pict(0x224b)},
        {"tornado", pict(0x1f32a)},
        {"hurricane", pict(0x1f300)},
        {"snowflake", fa(0xf2dc)},
        {"thermometer", fa(0xf2c9)},
        {"thermometer.high", fa(0xf2c7)},
        {"thermometer.medium", fa(0xf2c9)},
        {"thermometer.low", fa(0xf2cb)},
        {"drop", fa(0xf043)},
        {"humidity", pict(0x1f4a7)},
        {"flame", fa(0xf06d)},
        {"rainbow", pict(0x1f308)},
        {"sparkle", pict(0x2747)},
        {"star", fa(0xf006, 0xf005)},
        {"star.leadinghalf.filled", fa(0xf123)},
        {"tree", fa(0xf1bb)},
        {"leaf", fa(0xf06c)},
        {"camera.macro", pict(0x1f337)},
        {"ant", pict(0x1f41c)},
        {"ladybug", pict(0x1f41e)},
        {"tortoise", pict(0x1f422)},
        {"hare", pict(0x1f407)},
        {"bird", pict(0x1f426)},
        {"fish", pict(0x1f41f)},
        {"cat", pict(0x1f408)},
        {"dog", pict(0x1f415)},
        {"lizard", pict(0x1f98e)},
        {"fossil.shell", pict(0x1f41a)},
        {"pawprint", fa(0xf1b0)},
        {"atom", pict(0x269b)},

        // Health
        {"heart", fa(0xf08a, 0xf004)},
        {"heart.text.square", fa(0xf21e)},
        {"waveform.path.ecg", fa(0xf21e)},
        {"cross", text(0x271a)},
        {"cross.case", fa(0xf0fa)},
        {"staroflife", text(0x2733)},
        {"pills", pict(0x1f48a)},
        {"syringe", pict(0x1f489)},
        {"stethoscope", fa(0xf0f1)},
        {"medical.thermometer", fa(0xf2c9)},
        {"hearingdevice.ear", fa(0xf2a2)},
        {"ear.trianglebadge.exclamationmark", fa(0xf2a4)},
        {"eye.trianglebadge.exclamationmark", fa(0xf2a8)},
        {"dumbbell", pict(0x1f3cb)},

        // Commerce
        {"cart", fa(0xf07a)},
        {"cart.badge.plus", fa(0xf217)},
        {"basket", fa(0xf291)},
        {"bag", fa(0xf290)},
        {"creditcard", fa(0xf09d)},
        {"creditcard.and.123", fa(0xf283)},
        {"banknote", fa(0xf0d6)},
        {"dollarsign", fa(0xf155)},
        {"eurosign", fa(0xf153)},
        {"sterlingsign", fa(0xf154)},
        {"yensign", fa(0xf157)},
        {"rublesign", fa(0xf158)},
        {"wonsign", fa(0xf159)},
        {"indianrupeesign", fa(0xf156)},
        {"bitcoinsign", fa(0xf15a)},
        {"turkishlirasign", fa(0xf195)},
        {"shekelsign", fa(0xf20b)},
        {"centsign", text(0x00a2)},
        {"francsign", text(0x20a3)},
        {"lirasign", text(0x20a4)},
        {"pesosign", text(0x20b1)},
        {"percent", fa(0xf295)},
        {"chart.bar", fa(0xf080)},
        {"chart.bar.xaxis", fa(0xf080)},
        {"chart.pie", fa(0xf200)},
        {"chart.line.uptrend.xyaxis", fa(0xf201)},
        {"chart.xyaxis.line", fa(0xf1fe)},
        {"chart.line.downtrend.xyaxis", pict(0x1f4c9)},
        {"barcode", fa(0xf02a)},
        {"qrcode", fa(0xf029)},
        {"qrcode.viewfinder", fa(0xf029)},
        {"giftcard", pict(0x1f381)},

        // Communication
        {"phone", fa(0xf095)},
        {"phone.arrow.up.right", fa(0xf2a0)},
        {"teletype", fa(0xf1e4)},
        {"envelope", fa(0xf003, 0xf0e0)},
        {"envelope.open", fa(0xf2b7, 0xf2b6)},
        {"paperplane", fa(0xf1d9, 0xf1d8)},
        {"bubble.left", fa(0xf0e5, 0xf075)},
        {"bubble.right", fa(0xf0e5, 0xf075)},
        {"message", fa(0xf0e5, 0xf075)},
        {"bubble.left.and.bubble.right", fa(0xf0e6, 0xf086)},
        {"text.bubble", fa(0xf27b, 0xf27a)},
        {"exclamationmark.bubble", marked(fa(0xf0e5, 0xf075), 0xf12a)},
        {"questionmark.bubble", marked(fa(0xf0e5, 0xf075), 0xf128)},
        {"plus.bubble", marked(fa(0xf0e5, 0xf075), 0xf067)},
        {"ellipsis.bubble", marked(fa(0xf0e5, 0xf075), 0xf141)},
        {"quote.bubble", marked(fa(0xf0e5, 0xf075), 0xf10d)},
        {"heart.text.clipboard", marked(fa(0xf0ea), 0xf004)},
        {"quote.opening", fa(0xf10d)},
        {"quote.closing", fa(0xf10e)},
        {"at", fa(0xf1fa)},
        {"number", fa(0xf292)},
        {"link", fa(0xf0c1)},
        {"antenna.radiowaves.left.and.right", pict(0x1f4e1)},
        {"dot.radiowaves.up.forward", fa(0xf09e)},
        {"network", fa(0xf0e8)},
        {"character.bubble", fa(0xf1ab)},
        {"translate", fa(0xf1ab)},
        {"arrowshape.turn.up.left", fa(0xf112)},
        {"arrowshape.turn.up.right", fa(0xf064)},
        {"arrowshape.turn.up.left.2", fa(0xf122)},
        {"square.and.arrow.up", fa(0xf045)},
        {"square.and.arrow.down", fa(0xf019)},
        {"square.and.arrow.up.on.square", fa(0xf14d)},
        {"rectangle.portrait.and.arrow.right", fa(0xf08b)},
        {"rectangle.portrait.and.arrow.forward", fa(0xf08b)},
        {"arrow.up.forward.app", fa(0xf08e)},
        {"envelope.badge", pict(0x1f4e8)},

        // Media
        {"play", fa(0xf04b)},
        {"pause", fa(0xf04c)},
        {"stop", fa(0xf04d)},
        {"playpause", pict(0x23ef)},
        {"backward", fa(0xf04a)},
        {"forward", fa(0xf04e)},
        {"backward.end", fa(0xf048)},
        {"forward.end", fa(0xf051)},
        {"backward.end.alt", fa(0xf049)},
        {"forward.end.alt", fa(0xf050)},
        {"eject", fa(0xf052)},
        {"record.circle", pict(0x23fa)},
        {"shuffle", fa(0xf074)},
        {"repeat", pict(0x1f501)},
        {"repeat.1", pict(0x1f502)},
        {"goforward", fa(0xf01e)},
        {"gobackward", fa(0xf0e2)},
        {"music.note", fa(0xf001)},
        {"music.quarternote.3", pict(0x1f3b6)},
        {"music.note.list", pict(0x1f3bc)},
        {"music.mic", pict(0x1f3a4)},
        {"guitars", pict(0x1f3b8)},
        {"pianokeys", pict(0x1f3b9)},
        {"headphones", fa(0xf025)},
        {"speaker", fa(0xf026)},
        {"speaker.wave.1", fa(0xf027)},
        {"speaker.wave.2", fa(0xf028)},
        {"speaker.wave.3", fa(0xf028)},
        {"mic", fa(0xf130)},
        {"radio", pict(0x1f4fb)},
        {"camera", fa(0xf030)},
        {"camera.viewfinder", fa(0xf083)},
        {"video", fa(0xf03d)},
        {"photo", fa(0xf03e)},
        {"photo.on.rectangle", fa(0xf1c5)},
        {"tv", fa(0xf26c)},
        {"play.tv", pict(0x1f4fa)},
        {"film.stack", pict(0x1f39e)},
        {"opticaldisc", pict(0x1f4bf)},
        {"recordingtape", pict(0x1f4fc)},
        {"captions.bubble", fa(0xf20a)},
        {"waveform", pict(0x223f)},
        {"light.ribbon", pict(0x1f397)},
        {"crop", fa(0xf125)},
        {"eyedropper", fa(0xf1fb)},
        {"slider.horizontal.3", fa(0xf1de)},

        // Devices
        {"desktopcomputer", fa(0xf108)},
        {"display", fa(0xf108)},
        {"laptopcomputer", fa(0xf109)},
        {"smartphone", fa(0xf10b)},
        {"candybarphone", fa(0xf10b)},
        {"keyboard", fa(0xf11c)},
        {"computermouse", pict(0x1f5b1)},
        {"printer", fa(0xf02f)},
        {"faxmachine", fa(0xf1ac)},
        {"server.rack", fa(0xf233)},
        {"externaldrive", fa(0xf0a0)},
        {"internaldrive", fa(0xf0a0)},
        {"opticaldiscdrive", pict(0x1f4bd)},
        {"cpu", fa(0xf2db)},
        {"memorychip", fa(0xf2db)},
        {"cable.connector", fa(0xf287)},
        {"wifi", fa(0xf1eb)},
        {"cellularbars", fa(0xf012)},
        {"watch.analog", pict(0x231a)},
        {"joystick", pict(0x1f579)},
        {"videoprojector", pict(0x1f4fd)},
        {"battery.100.bolt", pict(0x1f50b)},
        {"terminal", fa(0xf120)},
        {"chevron.left.forwardslash.chevron.right", fa(0xf121)},
        {"curlybraces", text(0x007b)},
        {"cursorarrow", fa(0xf245)},
        {"character.cursor.ibeam", fa(0xf246)},
        {"command", text(0x2318)},
        {"option", text(0x2325)},
        {"control", text(0x2303)},
        {"shift", text(0x21e7, 0x2b06)},
        {"capslock", text(0x21ea)},
        {"delete.left", text(0x232b)},
        {"delete.right", text(0x2326)},
        {"return", text(0x23ce)},
        {"escape", pict(0x238b)},
        {"space", text(0x2423)},

        // Text
        {"textformat", fa(0xf031)},
        {"bold", fa(0xf032)},
        {"italic", fa(0xf033)},
        {"underline", fa(0xf0cd)},
        {"strikethrough", fa(0xf0cc)},
        {"textformat.size", fa(0xf034)},
        {"textformat.superscript", fa(0xf12b)},
        {"textformat.subscript", fa(0xf12c)},
        {"text.alignleft", fa(0xf036)},
        {"text.aligncenter", fa(0xf037)},
        {"text.alignright", fa(0xf038)},
        {"text.justify", fa(0xf039)},
        {"increase.indent", fa(0xf03c)},
        {"decrease.indent", fa(0xf03b)},
        {"paragraphsign", fa(0xf1dd)},
        {"list.bullet", fa(0xf0ca)},
        {"list.number", fa(0xf0cb)},
        {"list.dash", fa(0xf03a)},
        {"list.bullet.rectangle", fa(0xf022)},
        {"checklist", fa(0xf0ae)},
        {"line.3.horizontal", fa(0xf0c9)},
        {"line.horizontal.3", fa(0xf0c9)},
        {"line.3.horizontal.decrease", fa(0xf0b0)},
        {"tablecells", fa(0xf0ce)},
        {"rectangle.split.3x1", fa(0xf0db)},
        {"sidebar.left", fa(0xf0db)},
        {"square.grid.2x2", fa(0xf009)},
        {"square.grid.3x3", fa(0xf00a)},
        {"list.bullet.below.rectangle", fa(0xf00b)},
        {"rectangle.3.group", fa(0xf247)},
        {"rectangle.on.rectangle", fa(0xf24d)},
        {"square.on.square", fa(0xf24d)},
        {"sum", text(0x2211)},
        {"function", text(0x0192)},
        {"x.squareroot", text(0x221a)},
        {"infinity", text(0x221e)},
        {"pi", text(0x03c0)},
        {"divide", text(0x00f7)},
        {"equal", text(0x003d)},
        {"lessthan", text(0x003c)},
        {"greaterthan", text(0x003e)},
        {"plusminus", text(0x00b1)},
        {"notequal", text(0x2260)},
        {"lessthanorequalto", text(0x2264)},
        {"greaterthanorequalto", text(0x2265)},
        {"multiply", fa(0xf00d)},
        {"asterisk", fa(0xf069)},
        {"c.circle", fa(0xf1f9)},
        {"r.circle", fa(0xf25d)},
        {"trademark", fa(0xf25c)},
        {"0", text(0x0030)},
        {"1", text(0x0031)},
        {"2", text(0x0032)},
        {"3", text(0x0033)},
        {"4", text(0x0034)},
        {"5", text(0x0035)},
        {"6", text(0x0036)},
        {"7", text(0x0037)},
        {"8", text(0x0038)},
        {"9", text(0x0039)},

        // Arrows
        {"arrow.up", fa(0xf062)},
        {"arrow.down", fa(0xf063)},
        {"arrow.left", fa(0xf060)},
        {"arrow.right", fa(0xf061)},
        {"arrow.backward", fa(0xf060)},
        {"arrow.forward", fa(0xf061)},
        {"arrow.up.left", text(0x2196)},
        {"arrow.up.right", text(0x2197)},
        {"arrow.down.right", text(0x2198)},
        {"arrow.down.left", text(0x2199)},
        {"arrow.up.backward", text(0x2196)},
        {"arrow.up.forward", text(0x2197)},
        {"arrow.down.forward", text(0x2198)},
        {"arrow.down.backward", text(0x2199)},
        {"arrow.left.and.right", fa(0xf07e)},
        {"arrow.up.and.down", fa(0xf07d)},
        {"arrow.up.arrow.down", fa(0xf0dc)},
        {"arrow.left.arrow.right", fa(0xf0ec)},
        {"arrow.right.arrow.left", fa(0xf0ec)},
        {"arrow.clockwise", fa(0xf01e)},
        {"arrow.counterclockwise", fa(0xf0e2)},
        {"arrow.triangle.2.circlepath", fa(0xf021)},
        {"arrow.2.circlepath", fa(0xf021)},
        {"arrow.3.trianglepath", fa(0xf1b8)},
        {"arrow.triangle.branch", fa(0xf126)},
        {"arrow.triangle.swap", fa(0xf079)},
        {"arrow.uturn.left", text(0x21b6)},
        {"arrow.uturn.right", text(0x21b7)},
        {"arrow.uturn.backward", text(0x21b6)},
        {"arrow.uturn.forward", text(0x21b7)},
        {"arrow.turn.down.right", text(0x21b3)},
        {"arrow.turn.down.left", text(0x21b2)},
        {"arrow.turn.up.right", text(0x21b1)},
        {"arrow.turn.up.left", text(0x21b0)},
        {"arrow.turn.left.up", fa(0xf148)},
        {"arrow.turn.right.down", fa(0xf149)},
        {"arrow.right.to.line", text(0x21e5)},
        {"arrow.left.to.line", text(0x21e4)},
        {"arrow.up.to.line", pict(0x2912)},
        {"arrow.down.to.line", pict(0x2913)},
        {"arrow.up.and.down.and.arrow.left.and.right", fa(0xf047)},
        {"arrow.up.left.and.arrow.down.right", fa(0xf065)},
        {"arrow.down.right.and.arrow.up.left", fa(0xf066)},
        {"arrow.up.left.and.down.right.and.arrow.up.right.and.down.left", fa(0xf0b2)},
        {"arrow.up.right.and.arrow.down.left.rectangle", fa(0xf2d2)},
        {"arrow.up.bin", fa(0xf093)},
        {"arrow.down.app", fa(0xf019)},
        {"arrow.down.to.line.compact", fa(0xf019)},
        {"chevron.up", fa(0xf077)},
        {"chevron.down", fa(0xf078)},
        {"chevron.left", fa(0xf053)},
        {"chevron.right", fa(0xf054)},
        {"chevron.backward", fa(0xf053)},
        {"chevron.forward", fa(0xf054)},
        {"chevron.left.2", fa(0xf100)},
        {"chevron.right.2", fa(0xf101)},
        {"chevron.up.2", fa(0xf102)},
        {"chevron.down.2", fa(0xf103)},
        {"chevron.compact.up", fa(0xf106)},
        {"chevron.compact.down", fa(0xf107)},
        {"chevron.compact.left", fa(0xf104)},
        {"chevron.compact.right", fa(0xf105)},
        {"chevron.up.chevron.down", fa(0xf0dc)},
        {"arrowtriangle.up", text(0x25b3, 0x25b2)},
        {"arrowtriangle.down", text(0x25bd, 0x25bc)},
        {"arrowtriangle.left", text(0x25c1, 0x25c0)},
        {"arrowtriangle.right", text(0x25b7, 0x25b6)},
        {"arrowshape.left", pict(0x1f844)},
        {"arrowshape.right", pict(0x1f846)},
        {"arrowshape.up", pict(0x1f845)},
        {"arrowshape.down", pict(0x1f847)},
        {"arrowshape.backward", pict(0x1f844)},
        {"arrowshape.forward", pict(0x1f846)},
        {"arrowshape.zigzag.right", text(0x21dd)},
        {"arrow.down.left.and.arrow.up.right", fa(0xf065)},

        // Shapes
        {"circle", fa(0xf10c, 0xf111)},
        {"square", fa(0xf096, 0xf0c8)},
        {"app", text(0x25a2)},
        {"squareshape", text(0x25a1, 0x25a0)},
        {"rectangle", text(0x25ad, 0x25ac)},
        {"rectangle.portrait", text(0x25af, 0x25ae)},
        {"triangle", text(0x25b3, 0x25b2)},
        {"diamond", text(0x25c7, 0x25c6)},
        {"rhombus", text(0x25ca, 0x29eb)},
        {"pentagon", pict(0x2b20, 0x2b1f)},
        {"hexagon", pict(0x2b21, 0x2b22)},
        {"octagon", pict(0x2bc4)},
        {"oval", pict(0x2b2d, 0x2b2c)},
        {"capsule", pict(0x2b2d, 0x2b2c)},
        {"seal", fa(0xf0a3)},
        {"circle.lefthalf.filled", text(0x25d0)},
        {"circle.righthalf.filled", text(0x25d1)},
        {"circle.bottomhalf.filled", text(0x25d2)},
        {"circle.tophalf.filled", text(0x25d3)},
        {"circle.dashed", text(0x25cc)},
        {"circle.dotted", text(0x25cc)},
        {"square.dashed", pict(0x2b1a)},
        {"square.lefthalf.filled", text(0x25e7)},
        {"square.righthalf.filled", text(0x25e8)},
        {"square.split.diagonal", text(0x25e9)},
        {"suit.heart", text(0x2661, 0x2665)},
        {"suit.club", text(0x2667, 0x2663)},
        {"suit.spade", text(0x2664, 0x2660)},
        {"suit.diamond", text(0x2662, 0x2666)},
        {"target", fa(0xf140)},
        {"smallcircle.filled.circle", fa(0xf192)},
        {"largecircle.fill.circle", fa(0xf192)},
        {"burst", text(0x2739)},
        {"rays", text(0x2600)},
        {"line.diagonal", text(0x2571)},
        {"scribble", pict(0x27b0)},
        {"circlebadge", text(0x25cf)},
        {"dot.square", text(0x25a3)},
        {"checkerboard.rectangle", text(0x2592)},
        {"square.stack", fa(0xf0c5)},
        {"rectangle.stack", fa(0xf0c5)},
        {"rectangle.split.2x2", text(0x229e)},

        // Indicators
        {"checkmark", fa(0xf00c)},
        {"xmark", fa(0xf00d)},
        {"plus", fa(0xf067)},
        {"minus", fa(0xf068)},
        {"exclamationmark", fa(0xf12a)},
        {"exclamationmark.2", text(0x203c)},
        {"questionmark", fa(0xf128)},
        {"info", fa(0xf129)},
        {"exclamationmark.triangle", fa(0xf071)},
        {"exclamationmark.octagon", pict(0x1f6d1)},
        {"exclamationmark.shield", outlined(pict(0x1f6e1), 0xf12a)},
        {"checkmark.shield", outlined(pict(0x1f6e1), 0xf00c)},
        {"xmark.shield", outlined(pict(0x1f6e1), 0xf00d)},
        {"lock.shield", outlined(pict(0x1f6e1), 0xf023)},
        {"person.badge.shield.checkmark", outlined(pict(0x1f6e1), 0xf007)},
        {"checkmark.seal", marked(fa(0xf0a3), 0xf00c)},
        {"xmark.seal", marked(fa(0xf0a3), 0xf00d)},
        {"exclamationmark.seal", marked(fa(0xf0a3), 0xf12a)},
        {"questionmark.diamond", marked(text(0x25c7, 0x25c6), 0xf128)},
        {"exclamationmark.lock", marked(fa(0xf023), 0xf12a)},
        {"checkmark.rectangle", marked(text(0x25ad, 0x25ac), 0xf00c)},
        {"xmark.rectangle", fa(0xf2d4, 0xf2d3)},
        {"plus.rectangle", marked(text(0x25ad, 0x25ac), 0xf067)},
        {"minus.rectangle", marked(text(0x25ad, 0x25ac), 0xf068)},
        {"nosign", fa(0xf05e)},
        {"ellipsis", fa(0xf141)},
        {"ellipsis.vertical", fa(0xf142)},
        {"checkmark.bubble", marked(fa(0xf0e5, 0xf075), 0xf00c)},
        {"switch.2", fa(0xf205)},
        {"togglepower", fa(0xf011)},
        {"gauge", fa(0xf0e4)},
        {"gauge.medium", fa(0xf0e4)},
        {"speedometer", fa(0xf0e4)},
        {"dial.low", fa(0xf0e4)},
    };
    return table;
}

// Variants the icon font draws itself, better than the composed ones.
const std::map<std::string, Glyph, std::less<>>& drawnVariants() {
    // Consulted after the catalogue and before variantOf, so an entry here replaces what would
    // have been composed from a ring, disc or slash. The keys are full names, suffix included. A
    // missing sibling is still composed: "eye.slash" is drawn from here, while "eye.slash.fill" is
    // the eye glyph with a stroked slash. The one-number entries get the icon font as their face
    // by default.
    static const std::map<std::string, Glyph, std::less<>> table{
        {"checkmark.circle", {0xf05d}},
        {"checkmark.circle.fill", {0xf058}},
        {"checkmark.square", {0xf046}},
        {"checkmark.square.fill", {0xf14a}},
        {"xmark.circle", {0xf05c}},
        {"xmark.circle.fill", {0xf057}},
        {"questionmark.circle", {0xf29c}},
        {"questionmark.circle.fill", {0xf059}},
        {"info.circle.fill", {0xf05a}},
        {"exclamationmark.circle.fill", {0xf06a}},
        {"play.circle", {0xf01d}},
        {"play.circle.fill", {0xf144}},
        {"pause.circle", {0xf28c}},
        {"pause.circle.fill", {0xf28b}},
        {"stop.circle", {0xf28e}},
        {"stop.circle.fill", {0xf28d}},
        {"plus.circle", {0xf055}},
        {"plus.circle.fill", {0xf055}},
        {"minus.circle", {0xf056}},
        {"minus.circle.fill", {0xf056}},
        {"plus.square", {0xf196}},
        {"plus.square.fill", {0xf0fe}},
        {"minus.square", {0xf147}},
        {"minus.square.fill", {0xf146}},
        {"person.circle", {0xf2be}},
        {"person.circle.fill", {0xf2bd}},
        {"arrow.up.circle", {0xf01b}},
        {"arrow.down.circle", {0xf01a}},
        {"arrow.left.circle", {0xf190}},
        {"arrow.right.circle", {0xf18e}},
        {"arrow.up.circle.fill", {0xf0aa}},
        {"arrow.down.circle.fill", {0xf0ab}},
        {"arrow.left.circle.fill", {0xf0a8}},
        {"arrow.right.circle.fill", {0xf0a9}},
        {"chevron.left.circle.fill", {0xf137}},
        {"chevron.right.circle.fill", {0xf138}},
        {"chevron.up.circle.fill", {0xf139}},
        {"chevron.down.circle.fill", {0xf13a}},
        {"chevron.down.square", {0xf150}},
        {"chevron.up.square", {0xf151}},
        {"chevron.right.square", {0xf152}},
        {"chevron.left.square", {0xf191}},
        {"eye.slash", {0xf070}},
        {"mic.slash", {0xf131}},
        {"bell.slash", {0xf1f7}},
        {"bell.slash.fill", {0xf1f6}},
        {"phone.circle", {0xf098}},
        {"envelope.square", {0xf199}},
        {"line.3.horizontal.decrease.circle", {0xf0b0}},
        {"arrow.up.right.square", {0xf14c}},
    };
    return table;
}

// What one name draws: a glyph, maybe a mark in its middle (cut out of it or drawn on it), maybe a slash across.
struct Drawing {
    // The outer glyph, which sets the width of the canvas and whose ink places the mark and the
    // slash.
    Glyph glyph;
    // Drawn at the centre of the glyph at a reduced size; code 0 means none.
    Glyph mark;
    // True erases the mark from the glyph, leaving a transparent hole; false fills it on top,
    // which shows only where the glyph leaves space.
    bool markCut = false;
    bool slash = false;
    // Orders the keys of the image cache in systemNamed. Any field added here that changes the
    // picture takes part in the comparison by itself, so two different drawings cannot share a
    // cached image.
    auto operator<=>(const Drawing&) const = default;
};

// The shapes that variantOf puts around a glyph: outlined and solid circle, outlined and solid
// square. They are the same codes as the catalogue's "circle" and "square" entries.
constexpr Glyph ring{0xf10c}, disc{0xf111}, frame{0xf096}, tile{0xf0c8};

// The form for a name without a suffix, and the fallback of filled() for a symbol with no solid
// form.
Drawing plain(const Symbol& symbol) {
    return {symbol.glyph, symbol.mark, symbol.cutMark, false};
}

// A name without a solid form is not refused: "gear.fill" gives the same drawing as "gear", and so
// shares its cached image too.
Drawing filled(const Symbol& symbol) {
    if (!symbol.filled.code) {
        return plain(symbol);
    }
    // On a solid glyph a mark filled in the same colour would vanish, so it is cut out whenever
    // there is one, without regard to cutMark.
    return {symbol.filled, symbol.mark, symbol.mark.code != 0, false};
}

// A variant of a catalogue name, composed from the name's glyph; none when the name is not one.
std::optional<Drawing> variantOf(std::string_view name) {
    // The two-part suffixes come before ".fill", so "star.circle.fill" is first split into "star"
    // and a solid circle. The first suffix that leaves a catalogue name decides the result.
    static constexpr std::array<std::string_view, 7> suffixes{".circle.fill", ".square.fill", ".slash.fill", ".fill",
                                                              ".circle",      ".square",      ".slash"};
    for (std::string_view suffix : suffixes) {
        if (!name.ends_with(suffix)) {
            continue;
        }
        // Only the catalogue is searched for the base, and only one suffix is taken off.
        // "star.circle.slash" leaves "star.circle", which is not in the catalogue, so it yields
        // nothing.
        auto found = catalogue().find(name.substr(0, name.size() - suffix.size()));
        if (found == catalogue().end()) {
            // A shorter suffix may still fit. "person.crop.circle.fill" first leaves
            // "person.crop", which is unknown, and then by ".fill" leaves "person.crop.circle",
            // which is in the catalogue and has a solid form.
            continue;
        }
        const Symbol& base = found->second;
        if (suffix == ".fill") {
            return filled(base);
        }
        if (suffix == ".slash" || suffix == ".slash.fill") {
            // The slash is independent of the mark, so a marked symbol keeps its mark under the
            // slash. ".slash.fill" on a symbol without a solid form equals ".slash".
            Drawing drawing = suffix == ".slash" ? plain(base) : filled(base);
            drawing.slash = true;
            return drawing;
        }
        if (base.mark.code) {
            return std::nullopt; // a mark inside a mark inside a shape would not read
        }
        // The glyph as the mark of an outlined shape, or cut out of a solid one.
        const bool solid = suffix.ends_with(".fill");
        // The suffix picks the shape: ".circle" the ring, ".circle.fill" the disc, ".square" the
        // frame and ".square.fill" the tile.
        const Glyph shape = suffix.starts_with(".circle") ? (solid ? disc : ring) : (solid ? tile : frame);
        // The base glyph moves into the mark's place. "star.circle" becomes the ring with 0xf006
        // drawn in it; "star.circle.fill" becomes the disc with the solid star 0xf005 cut out.
        // "gear.square.fill" has no solid gear to use, so 0xf013 itself is cut out of the tile.
        return Drawing{shape, solid && base.filled.code ? base.filled : base.glyph, solid, false};
    }
    return std::nullopt;
}

// The order settles names that could be found in more than one way. An exact catalogue name wins,
// even one that ends like a variant, such as "record.circle"; next come the variants with a glyph
// of their own; composition is the last resort. None is returned when all three fail.
std::optional<Drawing> drawingNamed(std::string_view name) {
    if (auto found = catalogue().find(name); found != catalogue().end()) {
        return plain(found->second);
    }
    if (auto found = drawnVariants().find(name); found != drawnVariants().end()) {
        return Drawing{found->second, {}, false, false};
    }
    return variantOf(name);
}

// Encodes one code point for Pango, which takes its text as UTF-8. 0xa2 takes two bytes, c2 a2;
// 0xf007 takes three, ef 80 87; 0x1f465 takes four, f0 9f 91 a5. The value is not checked for
// being a valid code point, so a table entry has to be one.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
    return out;
}

// Whether the text was set in the font asked for, not in one that fontconfig fell back on.
bool setInFamily(PangoLayout* layout, const char* wanted) {
    // Looking at the first run is enough because glyphLayout sets a single character. The iterator
    // belongs to this function and is freed on the one way out.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    bool found = false;
    // The run is null for a line without glyphs, and its font may be missing as well; both count
    // as not found.
    if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter); run && run->item->analysis.font) {
        PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
        const char* name = pango_font_description_get_family(used);
        // Family names are compared without regard to ASCII case. The name belongs to the
        // description, so the comparison has to come before the description is freed.
        found = name && g_ascii_strcasecmp(name, wanted) == 0;
        pango_font_description_free(used);
    }
    pango_layout_iter_free(iter);
    return found;
}

// One glyph at a size (the em square's height); none when its font is not installed or lacks the glyph.
detail::GObjectPtr<PangoLayout> glyphLayout(Glyph glyph, double size) {
    detail::GObjectPtr<PangoLayout> layout(pango_layout_new(detail::pangoContext()));
    detail::PangoFontDescriptionPtr font(pango_font_description_new());
    pango_font_description_set_family(font.get(), family(glyph.face));
    // An absolute size is not affected by the font resolution, unlike one in points, so the em
    // square matches the canvas height. Pango counts in 1/1024 units: a size of 17 is passed as
    // 17408.
    pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font.get());
    std::string text = utf8(glyph.code);
    // The length is in bytes, not characters: 3 for an icon code such as 0xf007.
    pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    // Two different failures are caught. The first test finds a character that no font could draw,
    // which Pango would show as a placeholder box. The second finds one that another font
    // supplied, whose picture for the same code may be quite different, above all for the icons'
    // private-use codes.
    if (pango_layout_get_unknown_glyphs_count(layout.get()) > 0 || !setInFamily(layout.get(), family(glyph.face))) {
        return nullptr;
    }
    return layout;
}

// A glyph placed on a symbol's canvas: where its layout starts, at what scale, and where its ink lies.
struct Placed {
    // Owns the layout, which addPath needs again when the drawing is made; it is never null in a
    // Placed that place() returns.
    detail::GObjectPtr<PangoLayout> layout;
    // The position is that of the layout's top left corner on the canvas, not of the ink. The
    // scale applies to the layout around that corner, and x and y are already in canvas units.
    double x = 0, y = 0, scale = 1;
    // In canvas coordinates, after scaling, so drawSymbol can centre a mark and lay a slash on it
    // without knowing how the glyph was placed. It does not include growth added by a weight.
    Rect ink;
    // The width of the whole canvas, with the room at the sides, not just of the ink. The height
    // is not kept since it is the one the caller passed.
    double width = 0;
};

// The icon font's glyphs sit on the em square as the font puts them, a canvas of their advance across. Glyphs of
// the other fonts are scaled so that their ink is as large as an icon's and centred, with a little room each side.
std::optional<Placed> place(Glyph glyph, double height) {
    // Laid out at the full height first, for all fonts. What the ink measures at that size then
    // decides the scale for glyphs that are not icons.
    auto layout = glyphLayout(glyph, height);
    if (!layout) {
        return std::nullopt;
    }
    PangoRectangle inkUnits, logicalUnits;
    pango_layout_get_extents(layout.get(), &inkUnits, &logicalUnits);
    // Relative to the layout's top left corner, so the ink rarely starts at 0, and a glyph that
    // reaches out to the left has a negative x.
    const Rect ink(detail::fromPangoUnits(inkUnits.x), detail::fromPangoUnits(inkUnits.y),
                   detail::fromPangoUnits(inkUnits.width), detail::fromPangoUnits(inkUnits.height));
    // A blank glyph has nothing to draw, and a zero size would be divided by in the scale below.
    if (ink.width() <= 0 || ink.height() <= 0) {
        return std::nullopt;
    }
    Placed placed;
    if (glyph.face == Face::icons) {
        placed.width = detail::fromPangoUnits(logicalUnits.width);
        // The font's line may be taller or shorter than the em square, so it is centred on the
        // canvas. With a height of 17 and a line of 21, y is -2. x stays 0 and the scale 1, so the
        // icons keep the side bearings and the relative sizes that their font gives them.
        placed.y = (height - detail::fromPangoUnits(logicalUnits.height)) / 2;
    } else {
        static constexpr double iconInk = 0.8, side = 0.07;
        // The larger side of the ink is brought to 0.8 of the height, but no glyph grows more than
        // 1.6 times, so a small sign stays small. At height 20, ink of 12.5 by 5 is scaled by 16 /
        // 12.5 = 1.28 to 16 by 6.4; ink of 4 by 4 would need a factor of 4 and is held at 1.6,
        // ending as 6.4 by 6.4.
        placed.scale = std::min(iconInk * height / std::max(ink.width(), ink.height()), 1.6);
        // The canvas follows the ink, not the advance, with 0.07 of the height free on each side.
        // In the example of 12.5 by 5 at height 20 it is 16 + 2.8 = 18.8 wide.
        placed.width = ink.width() * placed.scale + 2 * side * height;
        // Takes off the ink's own offset so that the ink, not the layout, starts at the side room.
        // With ink starting at 1 and a scale of 1.28, x is 1.4 - 1.28 = 0.12, and the ink then
        // begins at 1.4.
        placed.x = side * height - ink.minX() * placed.scale;
        // Puts the middle of the ink at half the height. With ink from 8 to 13, a scale of 1.28
        // and a height of 20, y is 10 - 10.5 * 1.28 = -3.44, and the ink then runs from 6.8 to
        // 13.2.
        placed.y = height / 2 - (ink.minY() + ink.height() / 2) * placed.scale;
    }
    // Maps the measured ink through the same shift and scale that addPath applies; the two have to
    // agree, or marks and slashes would sit off the glyph.
    placed.ink = Rect(placed.x + ink.minX() * placed.scale, placed.y + ink.minY() * placed.scale,
                      ink.width() * placed.scale, ink.height() * placed.scale);
    placed.layout = std::move(layout);
    return placed;
}

// Appends the glyph's outline to the current path without painting it. The shift and scale hold
// only while the path is being built: cairo's restore undoes them but leaves the path, which stays
// where it was put. A stroke made afterwards therefore has its width in canvas units, not
// multiplied by the glyph's scale.
void addPath(cairo_t* cairo, PangoLayout* layout, double x, double y, double scale) {
    cairo_save(cairo);
    cairo_translate(cairo, x, y);
    cairo_scale(cairo, scale, scale);
    // Pango starts the layout's top left corner at the current point, so this fixes it at the
    // shifted origin.
    cairo_move_to(cairo, 0, 0);
    pango_cairo_layout_path(cairo, layout);
    cairo_restore(cairo);
}

// Multiplies the point size into the height of the canvas. An unspecified scale counts as medium,
// so 20 points give 16 when small, 20 when medium or unspecified, and 26 when large.
double scaleFactor(SymbolScale scale) {
    switch (scale) {
    case SymbolScale::small:
        return 0.8;
    case SymbolScale::large:
        return 1.3;
    default:
        return 1.0;
    }
}

// How much a weight thickens (or, below regular, thins) the glyph's strokes, as a share of the symbol's height. The
// fonts have one weight; the others are the outline grown or worn away.
double weightGrowth(FontWeight weight) {
    // Indexed by the enum's number, so FontWeight has to run from 0 to 8, from thinnest to
    // thickest, with regular at 3, where the growth is 0. The value is the distance the edge moves
    // on each side: at height 20 the last entry moves it out by 1.3, the first one in by 1. The
    // values are not evenly spaced.
    static constexpr double growth[] = {-0.05, -0.04, -0.025, 0, 0.012, 0.024, 0.036, 0.05, 0.065};
    // There is no range check; a weight outside the nine entries would read past the table.
    return growth[static_cast<int>(weight)];
}

// Fills the current path with the weight's growth; an erasing fill cuts the path (grown the same way) out.
void fillWithWeight(cairo_t* cairo, double growth, bool erase = false) {
    // The operator, the line width and the join set below are undone at the end, so the next
    // drawing step starts from the caller's state.
    cairo_save(cairo);
    // Growing happens by stroking the outline, and mitred joins would put spikes on the sharp
    // corners of a glyph.
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    if (erase) {
        // This operator removes what is already on the canvas where the source is opaque, leaving
        // it transparent. The source colour plays no part, only its alpha.
        cairo_set_operator(cairo, CAIRO_OPERATOR_DEST_OUT);
    }
    // The path is kept because the stroke that changes the thickness runs along the same outline.
    cairo_fill_preserve(cairo);
    if (growth != 0) {
        // A stroke lies half on each side of the outline, so its width is twice the growth: a
        // growth of 0.6 strokes 1.2 wide and moves the edge by 0.6. The half that falls on the
        // other side changes nothing, as the fill has already settled it.
        cairo_set_line_width(cairo, std::abs(growth) * 2);
        // Thinning a fill wears its edge away; thinning a cut puts the edge back.
        cairo_set_operator(cairo, (growth > 0) == erase ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER);
        // The four cases of the operator: growing a fill paints the edge, thinning a fill erases
        // it, growing a cut erases it, and thinning a cut paints it.
        cairo_stroke_preserve(cairo);
    }
    cairo_restore(cairo);
    // Restoring the state does not drop the path. Without this the glyph's outline would still be
    // there when the mark or the slash is added, and would be filled or stroked a second time.
    cairo_new_path(cairo);
}

// The drawing filled at a height (the em square's) and weight, on a canvas as wide as its glyph.
std::shared_ptr<Image> drawSymbol(const Drawing& drawing, double height, FontWeight weight) {
    // The outer glyph is placed and also defines the canvas.
    auto outer = place(drawing.glyph, height);
    // The mark is only laid out, not placed: it gets its position and scale from the outer glyph's
    // ink below. The full height is used merely as a size to measure it at.
    auto mark = drawing.mark.code ? glyphLayout(drawing.mark, height) : nullptr;
    // A mark that cannot be drawn fails the whole symbol, since a bare ring or bubble would pass
    // for a different symbol.
    if (!outer || (drawing.mark.code && !mark)) {
        return nullptr;
    }
    // From a share of the height to canvas units. For a pictograph the outer glyph gets a further
    // 0.02 of the height: at height 20 and regular weight the growth is 0, but the outer outline
    // still grows by 0.4 on each side.
    const double growth = height * weightGrowth(weight);
    // The pictograph font draws in hairlines, which a small symbol would lose.
    const double outerGrowth = growth + (drawing.glyph.face == Face::pictographs ? height * 0.02 : 0);
    const Rect ink = outer->ink;
    // The canvas is exactly as wide as place() worked out. Growth beyond it is not allowed for, so
    // thick weights use up the room at the sides.
    return GraphicsImageRenderer({outer->width, height}).image([&](GraphicsContext& context) {
        cairo_t* cairo = context.cairo();
        // Opaque black serves every step below: it is the ink where something is painted, and its
        // full alpha removes everything where something is cut out.
        cairo_set_source_rgb(cairo, 0, 0, 0);
        addPath(cairo, outer->layout.get(), outer->x, outer->y, outer->scale);
        // The outer glyph has to be painted first, as the mark and the slash cut into what is on
        // the canvas.
        fillWithWeight(cairo, outerGrowth);
        if (mark) {
            // The mark fills half the glyph's ink, at its centre.
            PangoRectangle markInk;
            pango_layout_get_extents(mark.get(), &markInk, nullptr);
            // The shorter side is used so that the mark stays within a wide or a tall glyph: ink
            // of 16 by 12 gives a box of 6.
            const double box = std::min(ink.width(), ink.height()) * 0.5;
            // The longer side of the mark is made to fill the box, keeping its proportions. A mark
            // of 10 by 15 in a box of 6 gets a factor of 0.4 and ends as 4 by 6. This factor is
            // relative to the mark's size at the full height.
            const double fit = box / detail::fromPangoUnits(std::max(markInk.width, markInk.height));
            // addPath needs the layout's corner, so the scaled distance from that corner to the
            // middle of the mark's ink is taken off the centre of the outer ink. The mark's
            // advance and line height do not matter, only what is visible of it.
            addPath(cairo, mark.get(), ink.midX() - detail::fromPangoUnits(markInk.x + markInk.width / 2) * fit,
                    ink.midY() - detail::fromPangoUnits(markInk.y + markInk.height / 2) * fit, fit);
            // The growth is not reduced along with the mark, so its strokes thicken by the same
            // amount as the outer glyph's and look heavier for their size. The extra given to
            // pictographs is left out here, even when the mark is one.
            fillWithWeight(cairo, growth, drawing.markCut);
        }
        if (drawing.slash) {
            // From the ink's top left to its bottom right, with a gap around it so that it reads over the glyph.
            const double line = height * 0.08 + std::max(-height * 0.04, growth * 2);
            // At height 20 the line is 1.6 wide for regular weight and 1.6 + 2.6 = 4.2 for the
            // heaviest. Thin weights take off at most 0.04 of the height, so it does not fall
            // below 0.8 there. The round ends set here hold for both strokes.
            cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
            // Moved in by 5% of the ink's width at each end, while the full height is used.
            cairo_move_to(cairo, ink.minX() + ink.width() * 0.05, ink.minY());
            cairo_line_to(cairo, ink.maxX() - ink.width() * 0.05, ink.maxY());
            // Only the erasing operator and its width are meant to be temporary; the slash itself
            // has to be painted normally again after the restore.
            cairo_save(cairo);
            cairo_set_operator(cairo, CAIRO_OPERATOR_DEST_OUT);
            // The erased band is 2.6 times the line. For a line of 1.6 that is 4.16, which leaves
            // a gap of 1.28 on each side once the line is drawn in the middle. The band has to go
            // first, or it would remove the line.
            cairo_set_line_width(cairo, line * 2.6);
            // Keeps the path, so the visible line follows exactly the middle of the gap.
            cairo_stroke_preserve(cairo);
            cairo_restore(cairo);
            cairo_set_line_width(cairo, line);
            cairo_stroke(cairo);
        }
    });
}

} // namespace

// Lists the catalogue's own names, sorted, and not the variants: "star" is in it but "star.fill"
// is not, although systemNamed accepts both. The list is built once and the same vector is
// returned each time. A listed name can still give no image when its font is not installed.
const std::vector<std::string>& Image::systemSymbolNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, symbol] : catalogue()) {
            out.push_back(name);
        }
        return out;
    }();
    return names;
}

// Resolves the name, settles size and weight, and then either returns a cached image or draws one.
// Null means that the name is unknown or that a glyph it needs cannot be had from its font, so
// callers have to test for it.
std::shared_ptr<Image> Image::systemNamed(const std::string& name,
                                          const std::optional<SymbolConfiguration>& configuration) {
    const auto drawing = drawingNamed(name);
    if (!drawing) {
        return nullptr;
    }
    SymbolConfiguration config = configuration.value_or(SymbolConfiguration{});
    // Used when the configuration has neither a point size nor a text style, including when there
    // is no configuration at all.
    double pointSize = 17;
    FontWeight weight = FontWeight::regular;
    // A point size wins over a text style when both are set, and the style is then ignored
    // altogether, its weight included.
    if (config.pointSize) {
        pointSize = *config.pointSize;
    } else if (config.textStyle) {
        FontDescriptor descriptor = FontDescriptor::preferred(*config.textStyle);
        pointSize = descriptor.pointSize();
        weight = descriptor.weight();
    }
    // An explicit weight wins over the style's, and the style's over regular. withTextStyle leaves
    // the weight empty, so a symbol made that way is as heavy as text in that style.
    weight = config.weight.value_or(weight);
    // The scale is worked into the height here, so nothing after this needs it. withPointSize(20)
    // with a large scale draws at 26.
    const double height = pointSize * scaleFactor(config.scale);
    // Not passed to drawSymbol; it is in the key so that an image made under one display scale is
    // not handed out under another.
    const double displayScale = TraitCollection::current().displayScale;
    // Drawn once per drawing, size, weight and display scale: screens ask for the same few symbols on every build.
    using Key = std::tuple<Drawing, double, FontWeight, double>;
    // Guards the map below, which every caller on any thread shares.
    static std::mutex mutex;
    // Nothing is taken out again, so each distinct combination stays in memory until the program
    // ends. Callers receive the very object held here, so a change made to it would show wherever
    // the symbol is used.
    static std::map<Key, std::shared_ptr<Image>> drawn;
    // Made from what is drawn, not from the name or the configuration. "gear" and "gearshape" lead
    // to the same glyph and share one image, as do 20 points at small scale and 16 at medium, both
    // 16 high.
    const Key key{*drawing, height, weight, displayScale};
    {
        // Held for the lookup only. Drawing takes place without the lock, so a slow symbol does
        // not hold up other threads; in return two threads may draw the same one at the same time.
        std::lock_guard lock(mutex);
        if (auto cached = drawn.find(key); cached != drawn.end()) {
            return cached->second;
        }
    }
    auto image = drawSymbol(*drawing, height, weight);
    // A failure is not stored, so the next request for the symbol tries the fonts again.
    if (image) {
        // Set before the image goes into the map, where other threads can get at it.
        image->isSymbol_ = true;
        std::lock_guard lock(mutex);
        // If another thread stored the same key meanwhile, its image stays and this one is not
        // added. This call still returns its own, so two callers may hold equal pictures in
        // different objects; do not rely on comparing pointers.
        drawn.emplace(key, image);
    }
    return image;
}

} // namespace ui
