/*
 * Builds the fixed table of preset settings that presets() returns and Preset::find searches.
 * Small helpers turn UTF-8 literals into options and presets. makePresets lists the presets
 * grouped by Dock, Finder, Keyboard and Screenshots, in editor order. The table is built once, on
 * first use, and find returns pointers into it that stay valid for the rest of the program.
 */
#include "model/MacPreference.h"

namespace tolva {
namespace {

using Preset = MacPreference::Preset;
using Option = MacPreference::Preset::Option;
using Value = MacPreferenceValue;

// The shared option list for boolean settings: On (true), then Off (false), in display order.
QList<Option> onOff()
{
    return {{QStringLiteral("On"), Value::boolean(true)}, {QStringLiteral("Off"), Value::boolean(false)}};
}

Option integerOption(const char* title, qint64 value)
{
    return {QString::fromUtf8(title), Value::integer(value)};
}

Option stringOption(const char* title, const char* value)
{
    return {QString::fromUtf8(title), Value::string(QString::fromUtf8(value))};
}

// range defaults to none. In this table, only the three integer presets pass one, and
// Range::contains treats its bounds as inclusive, e.g. tilesize accepts 16 through 128.
Preset preset(const char* group, const char* title, const char* domain, const char* key, QList<Option> options,
              std::optional<Preset::Range> range = std::nullopt)
{
    return {QString::fromUtf8(group), QString::fromUtf8(title), QString::fromUtf8(domain), QString::fromUtf8(key),
            std::move(options), range};
}

QList<Preset> makePresets()
{
    // AppleShowAllExtensions sits in the Finder group but is written to the global domain, so a
    // preset's group does not determine its domain.
    const char* dock = "com.apple.dock";
    const char* finder = "com.apple.finder";
    const char* global = "NSGlobalDomain";
    const char* screenshots = "com.apple.screencapture";
    return {
        preset("Dock", "Automatically hide and show the Dock", dock, "autohide", onOff()),
        preset("Dock", "Size", dock, "tilesize",
               {integerOption("Small", 32), integerOption("Medium", 48), integerOption("Large", 64),
                integerOption("Extra Large", 96)},
               Preset::Range{16, 128}),
        preset("Dock", "Magnification", dock, "magnification", onOff()),
        preset("Dock", "Show suggested and recent apps", dock, "show-recents", onOff()),
        preset("Finder", "Show hidden files", finder, "AppleShowAllFiles", onOff()),
        preset("Finder", "Show path bar", finder, "ShowPathbar", onOff()),
        preset("Finder", "Show status bar", finder, "ShowStatusBar", onOff()),
        preset("Finder", "Show all filename extensions", global, "AppleShowAllExtensions", onOff()),
        preset("Keyboard", "Key repeat rate", global, "KeyRepeat",
               {integerOption("Slowest", 120), integerOption("Slow", 60), integerOption("Medium", 30),
                integerOption("Fast", 6), integerOption("Fastest", 2)},
               Preset::Range{1, 300}),
        preset("Keyboard", "Delay until repeat", global, "InitialKeyRepeat",
               {integerOption("Longest", 120), integerOption("Long", 68), integerOption("Medium", 35),
                integerOption("Short", 25), integerOption("Shortest", 15)},
               Preset::Range{10, 300}),
        preset("Keyboard", "Correct spelling automatically", global, "NSAutomaticSpellingCorrectionEnabled", onOff()),
        preset("Keyboard", "Use smart quotes", global, "NSAutomaticQuoteSubstitutionEnabled", onOff()),
        preset("Keyboard", "Use smart dashes", global, "NSAutomaticDashSubstitutionEnabled", onOff()),
        preset("Screenshots", "Format", screenshots, "type",
               {stringOption("PNG", "png"), stringOption("JPEG", "jpg"), stringOption("HEIC", "heic"),
                stringOption("PDF", "pdf"), stringOption("TIFF", "tiff")}),
        // "disable-shadow" is a negative: keeping the shadow writes false.
        preset("Screenshots", "Window shadow", screenshots, "disable-shadow",
               {{QStringLiteral("Include"), Value::boolean(false)},
                {QStringLiteral("Leave Out"), Value::boolean(true)}}),
    };
}

} // namespace

const QList<MacPreference::Preset>& MacPreference::presets()
{
    // A function-local static is initialised once, thread-safely, on the first call. Its element
    // addresses then never change, which find's returned pointers depend on.
    static const QList<Preset> table = makePresets();
    return table;
}

const MacPreference::Preset* MacPreference::Preset::find(const QString& domain, const QString& key)
{
    // The id is built once and compared exactly, case-sensitively, against each of the fifteen
    // rows in a linear scan; the first match is returned.
    const QString id = makeId(domain, key);
    for (const Preset& preset : presets()) {
        if (preset.id() == id)
            return &preset;
    }
    return nullptr;
}

} // namespace tolva
