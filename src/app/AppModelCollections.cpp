// The user's collections: saved setups, custom kits, added taps and held
// items, with the status of a setup against this Mac and its snapshot.
#include "app/AppModel.h"

#include "model/DotfilesError.h"
#include "model/MacPreferencesError.h"
#include "model/Ref.h"
#include "model/Text.h"
#include "model/Uniqued.h"

#include <algorithm>

namespace tolva {

namespace {

// A name as the user typed it, without surrounding white space and line
// breaks; `fallback` when nothing is left.
QString trimmedName(const QString& text, const QString& fallback)
{
    // Serves setups and kits alike. Renames pass the current name as the fallback, so a name of
    // only spaces and line breaks, such as "  \n", keeps the old name, while a new setup or kit
    // gets its default name.
    const QString trimmed = text::trimmedWhitespace(text);
    return trimmed.isEmpty() ? fallback : trimmed;
}

} // namespace

// --- Setups ---

QUuid AppModel::createSetup(const QString& name, const QList<Item>& items)
{
    // Each setup gets a fresh random id, so two setups with the same name and items stay distinct
    // entries; the id is returned so the caller can refer to the new setup.
    SavedSetup setup;
    setup.id = QUuid::createUuid();
    setup.name = trimmedName(name, tr("My setup"));
    setup.items = items;
    setup.createdAt = Timestamp::now();
    addSetup(setup);
    return setup.id;
}

// Prepends, so the newest setup heads the list, then writes the file; saveSetups skips the write
// while the setups file has a load error, leaving that file as it is.
void AppModel::addSetup(const SavedSetup& setup)
{
    changeInPlace(m_setups, &AppModel::setupsChanged, [&setup](QList<SavedSetup>& setups) { setups.prepend(setup); });
    saveSetups();
}

// Appends at the end and, unlike addSetup, writes no file: only setupsChanged is emitted.
void AppModel::appendSetup(const SavedSetup& setup)
{
    changeInPlace(m_setups, &AppModel::setupsChanged, [&setup](QList<SavedSetup>& setups) { setups.append(setup); });
}

// editSetup returns false for an unknown id, so nothing is saved then; setRule, replaceItem and
// updateSetup below follow the same pattern.
void AppModel::renameSetup(const QUuid& id, const QString& name)
{
    if (editSetup(id, [&name](SavedSetup& setup) { setup.name = trimmedName(name, setup.name); }))
        saveSetups();
}

// Works on a copy and sets it whole; an unknown id leaves the list as it was, yet the file is
// still written.
void AppModel::deleteSetup(const QUuid& id)
{
    QList<SavedSetup> setups = m_setups;
    setups.removeIf([&id](const SavedSetup& setup) { return setup.id == id; });
    setSetups(std::move(setups));
    saveSetups();
}

void AppModel::setRule(std::optional<PackagePolicy::Rule> rule, const Item& item, const QUuid& setupId)
{
    if (editSetup(setupId, [&](SavedSetup& setup) { setup.setRule(rule, item); }))
        saveSetups();
}

void AppModel::replaceItem(const Item& old, const Item& replacement, const QUuid& setupId)
{
    if (editSetup(setupId, [&](SavedSetup& setup) { setup.replaceItem(old, replacement); }))
        saveSetups();
}

void AppModel::updateSetup(const QUuid& id, const std::function<void(SavedSetup&)>& change)
{
    if (editSetup(id, change))
        saveSetups();
}

// Unlike editSetup, this writes the file before the model changes. The change runs on a copy, so
// if the change or the write throws, m_setups stays as it was and no signal fires. Both refusals
// throw the exception built by `invalid`, so each caller picks its own error type.
void AppModel::changeSetupWritingFirst(const QUuid& id, const std::function<void(SavedSetup&)>& change,
                                       const std::function<std::exception_ptr(const QString&)>& invalid)
{
    // The file that failed to load must not be overwritten, and the editor
    // must hear of it: refuse rather than skip.
    if (m_setupsLoadError)
        std::rethrow_exception(invalid(*m_setupsLoadError));
    const auto found = std::find_if(m_setups.cbegin(), m_setups.cend(),
                                    [&id](const SavedSetup& setup) { return setup.id == id; });
    if (found == m_setups.cend())
        std::rethrow_exception(invalid(tr("This setup no longer exists.")));

    // The copy has the same order as m_setups, so the found iterator's offset indexes the same
    // setup in it.
    QList<SavedSetup> setups = m_setups;
    change(setups[found - m_setups.cbegin()]);
    m_setupsFile.write(setups);
    setSetups(std::move(setups));
}

void AppModel::setDotfiles(const std::optional<DotfilesConfiguration>& dotfiles, const QUuid& setupId)
{
    changeSetupWritingFirst(
        setupId,
        [&dotfiles](SavedSetup& setup) {
            // A null configuration clears the setup's dotfiles; a present one is stored as
            // validated() returns it, so an exception from validation leaves both file and model
            // untouched.
            setup.dotfiles = dotfiles ? std::optional(dotfiles->validated()) : std::nullopt;
        },
        [](const QString& text) { return std::make_exception_ptr(DotfilesError::invalid(text)); });
}

void AppModel::setMacPreferences(const QList<MacPreference>& preferences, const QUuid& setupId)
{
    changeSetupWritingFirst(
        setupId, [&preferences](SavedSetup& setup) { setup.macPreferences = MacPreference::validateAll(preferences); },
        [](const QString& text) { return std::make_exception_ptr(MacPreferencesError::invalid(text)); });
}

// Creates nothing itself: it only raises a name prompt holding the installed items and a suggested
// name.
QCoro::Task<void> AppModel::saveThisMacAsSetup()
{
    if (!m_homebrew) {
        setAlertMessage(tr("Tolva needs Homebrew to see what's installed on this Mac."));
        co_return;
    }
    // Empty formula and cask lists are taken as not yet read, so the state is read once first; an
    // error from that reading or an earlier one stops here with its message.
    if (m_installed.formulae.isEmpty() && m_installed.casks.isEmpty())
        co_await refreshInstalled();
    if (m_installedError) {
        setAlertMessage(*m_installedError);
        co_return;
    }
    const QString suggestedName = m_layers.computerName->name().value_or(tr("This Mac"));
    setNamePrompt(NamePrompt::newSetup(m_installed.items(), suggestedName));
}

std::optional<SetupDrift> AppModel::setupStatus(const SavedSetup& setup) const
{
    // App Store apps alone are no sign that Homebrew has been read.
    if (!m_homebrew || m_installedError || (m_installed.formulae.isEmpty() && m_installed.casks.isEmpty()))
        return std::nullopt;
    return SetupDrift::make(setup, m_installed.items(), *this);
}

// --- Custom kits ---

bool AppModel::editCustomKit(const QString& slug, const std::function<void(Kit&)>& change)
{
    // Returns false without a signal when no kit has the slug, so callers save only on true.
    const auto found = std::find_if(m_customKits.cbegin(), m_customKits.cend(),
                                    [&slug](const Kit& kit) { return kit.slug == slug; });
    if (found == m_customKits.cend())
        return false;
    const qsizetype index = found - m_customKits.cbegin();
    changeInPlace(m_customKits, &AppModel::customKitsChanged, [&](QList<Kit>& kits) { change(kits[index]); });
    return true;
}

QString AppModel::insertNewKit(const QString& symbol, const QString& title, const QList<Item>& items)
{
    // The slug is the custom prefix followed by a lower-case UUID without braces, so each new kit
    // gets its own slug; the fourth field starts as an empty string, and uniqued drops repeated
    // items.
    const Kit kit{Kit::customSlugPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), symbol, title,
                  QString(), uniqued(items)};
    changeInPlace(m_customKits, &AppModel::customKitsChanged, [&kit](QList<Kit>& kits) { kits.prepend(kit); });
    saveKits();
    setReveal(Destination::kit(kit.slug));
    return kit.slug;
}

QString AppModel::createKit(const QString& name, const QList<Item>& items)
{
    return insertNewKit(QStringLiteral("star"), trimmedName(name, tr("My Kit")), items);
}

QString AppModel::duplicateKit(const Kit& kit)
{
    // The copy has a new slug and the same symbol and items; in English its title gets " Copy"
    // appended, e.g. "Web" becomes "Web Copy".
    return insertNewKit(kit.symbol, tr("%1 Copy").arg(kit.title), kit.items);
}

void AppModel::renameKit(const QString& slug, const QString& name)
{
    if (editCustomKit(slug, [&name](Kit& kit) { kit.title = trimmedName(name, kit.title); }))
        saveKits();
}

void AppModel::setKitSymbol(const QString& slug, const QString& symbol)
{
    if (editCustomKit(slug, [&symbol](Kit& kit) { kit.symbol = symbol; }))
        saveKits();
}

// As with setups, an unknown slug changes nothing, but the kits file is still written.
void AppModel::deleteKit(const QString& slug)
{
    QList<Kit> kits = m_customKits;
    kits.removeIf([&slug](const Kit& kit) { return kit.slug == slug; });
    setCustomKits(std::move(kits));
    saveKits();
}

void AppModel::addToKit(const QString& slug, const QList<Item>& items)
{
    // uniqued removes repeats from the joined list, so adding an item already in the kit doesn't
    // list it twice.
    if (editCustomKit(slug, [&items](Kit& kit) { kit.items = uniqued(kit.items + items); }))
        saveKits();
}

void AppModel::removeFromKit(const QString& slug, const QList<Item>& items)
{
    const QSet<Item> removed(items.cbegin(), items.cend());
    if (editCustomKit(slug, [&removed](Kit& kit) {
            kit.items.removeIf([&removed](const Item& item) { return removed.contains(item); });
        }))
        saveKits();
}

// --- Taps and held items ---

QCoro::Task<void> AppModel::addTap(QString text)
{
    QString tap;
    try {
        // A text that isn't a valid tap raises an alert and stops before any request is made.
        tap = Ref::parseTap(text);
    } catch (const std::exception& error) {
        setAlertMessage(userMessage(error));
        co_return;
    }

    std::optional<TapListing> listing;
    try {
        // A failed fetch raises an alert and leaves the tap list unchanged.
        listing = co_await m_tapFetch.listing(tap);
    } catch (const std::exception& error) {
        setAlertMessage(userMessage(error));
        co_return;
    }

    // The list as it is now: it may have changed while the listing came.
    const auto found = std::find_if(m_taps.cbegin(), m_taps.cend(),
                                    [&tap](const TapListing& listed) { return listed.name == tap; });
    // -1 marks a tap not yet listed, which is appended; a tap already listed is replaced where it
    // stands, keeping its place.
    const qsizetype index = found == m_taps.cend() ? -1 : found - m_taps.cbegin();
    changeInPlace(m_taps, &AppModel::tapsChanged, [&](QList<TapListing>& taps) {
        if (index < 0)
            taps.append(*listing);
        else
            taps[index] = *listing;
    });
    saveTaps();
}

void AppModel::removeTap(const QString& name)
{
    QList<TapListing> taps = m_taps;
    taps.removeIf([&name](const TapListing& listing) { return listing.name == name; });
    setTaps(std::move(taps));
    saveTaps();
}

// The held set and the isHeld flag of any pending update for the item are kept in step, each with
// its own signal.
void AppModel::setHeld(const Item& item, bool held)
{
    changeInPlace(m_heldItems, &AppModel::heldItemsChanged, [&](QSet<Item>& items) {
        if (held)
            items.insert(item);
        else
            items.remove(item);
    });
    if (m_updates.contains(item))
        changeInPlace(m_updates, &AppModel::updatesChanged,
                      [&](QHash<Item, AvailableUpdate>& updates) { updates.find(item)->isHeld = held; });
    saveHeldItems();
}

} // namespace tolva
