#pragma once

#include "app/AppModel.h"
#include "app/Destination.h"
#include "model/OnboardingStep.h"
#include "ui/items/FilePanel.h"
#include "ui/common/ViewTask.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QSplitter;
class QStackedLayout;
class QVBoxLayout;

namespace tolva {

class ConnectionBanner;
class ListFilterText;
class OnboardingView;
class Screen;
class SelectionBar;
class Sidebar;
class SourcePicker;
class WindowPresenter;

// The main window's content. Until the user has been through the first-run
// assistant it shows only that; then the split view: the sidebar, whose
// choice is the window's place both ways, and the detail column, which
// holds the connection banner, the screen of the current place and, below
// it, the selection bar. It owns the
// window's place, its search text and its source, decides whether the text
// filters the list on screen or searches the catalogue, presents every sheet
// and alert the model asks for, follows the model's navigation requests,
// reads this Mac again whenever the application becomes active, and imports
// a Brewfile dropped on it.
class RootView : public QWidget {
    Q_OBJECT
public:
    // Files the user picks or names go through a file dialog of its own.
    explicit RootView(AppModel& model, QWidget* parent = nullptr);
    // Files go through `panel`, which outlives the view.
    RootView(AppModel& model, FilePanel& panel, QWidget* parent = nullptr);
    ~RootView() override;

    // --- Place, search and source ---

    // None counts as browse, except that it never filters a list.
    const std::optional<Destination>& destination() const { return m_destination; }
    void setDestination(std::optional<Destination> destination);
    // The place shown: the destination, or browse.
    Destination shownDestination() const;
    // Whether the search text filters the list on screen there rather than
    // searching the catalogue.
    static bool filtersList(const std::optional<Destination>& destination);

    // The search field's text, as typed.
    QString query() const;
    std::optional<Item::Kind> kind() const { return m_kind; }
    void setKind(std::optional<Item::Kind> kind);
    // The text the lists on screen filter by: the search text where the
    // place filters, empty elsewhere.
    ListFilterText& listFilter() const { return *m_listFilter; }

    // --- What it shows ---

    bool showsOnboarding() const;
    OnboardingView* onboarding() const { return m_onboarding; }
    Screen* screen() const { return m_screen; }
    // The current screen's; the window shows both.
    QString title() const;
    QString subtitle() const;
    QLineEdit* searchField() const { return m_searchField; }
    SourcePicker* sourcePicker() const { return m_sourcePicker; }
    QSplitter* splitView() const { return m_split; }
    ConnectionBanner* banner() const { return m_banner; }
    // The split view's first column, which holds the sidebar.
    QWidget* sidebarColumn() const { return m_sidebarColumn; }
    Sidebar* sidebar() const { return m_sidebar; }
    // Under the detail column's screen, which holds the selection bar.
    QWidget* bottomSlot() const { return m_bottomSlot; }
    SelectionBar* selectionBar() const { return m_selectionBar; }
    WindowPresenter& presenter() const { return *m_presenter; }
    // Where the window's imports and exports ask for their files.
    FilePanel& filePanel() const { return *m_panel; }

    // The steps of the assistant as `read` gives them (the application's
    // resource); none when they do not decode.
    static QList<OnboardingStep> onboardingSteps(const std::function<QList<OnboardingStep>()>& read
                                                 = &OnboardingStep::bundled);

    // --- What it does ---

    // The assistant's end: its gate opens and the browse screen shows.
    void finishOnboarding();
    // A drop of URLs on the split view: the first names a local file, which
    // is imported as a Brewfile, and the Selected screen shows. Returns
    // whether the drop was taken: a drop without a local file is not.
    bool importDroppedUrls(const QList<QUrl>& urls);

public slots:
    // The application became active: setups and kits are read again when
    // they sync (and no run is under way), and the installed state is read
    // again. While such a read runs, further activations start none; one
    // more follows it when any came meanwhile.
    void reloadOnActivation();

signals:
    void destinationChanged();
    // The title or subtitle changed.
    void headingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Without a panel, one of its own.
    RootView(AppModel& model, FilePanel* panel, QWidget* parent);

    void followOnboardingGate();
    void revealDestination();
    void browseOnSearch(const QString& text);
    void route();
    void followPlace();
    void followHeading();
    QWidget* buildToolbar();
    QWidget* buildSplitView();

    QPointer<AppModel> m_model;
    std::unique_ptr<FilePanel> m_ownPanel;
    FilePanel* m_panel;
    std::optional<Destination> m_destination = Destination::browse();
    std::optional<Item::Kind> m_kind;
    ListFilterText* m_listFilter;
    WindowPresenter* m_presenter;
    ViewTask m_start{this};
    bool m_activationRefreshRunning = false;
    bool m_activationRefreshPending = false;

    QStackedLayout* m_gate;
    QWidget* m_onboardingPage;
    OnboardingView* m_onboarding = nullptr;
    QWidget* m_main;
    QLineEdit* m_searchField = nullptr;
    SourcePicker* m_sourcePicker = nullptr;
    QSplitter* m_split = nullptr;
    QWidget* m_sidebarColumn = nullptr;
    Sidebar* m_sidebar = nullptr;
    ConnectionBanner* m_banner = nullptr;
    QVBoxLayout* m_screenSlot = nullptr;
    Screen* m_screen = nullptr;
    QString m_screenIdentity;
    QWidget* m_bottomSlot = nullptr;
    SelectionBar* m_selectionBar = nullptr;
};

} // namespace tolva
