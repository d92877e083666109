#pragma once

#include "app/AppModel.h"
#include "engine/InstallPlan.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>

class QPushButton;

namespace tolva {

// What installing the selection would do, asked before it starts: without
// Homebrew, the offer to download its installer; with it, how many items
// the plan installs, what it skips as installed already, how many need
// administrator rights and whether the App Store is involved, with
// "Install" (when there is anything to install) and "Cancel".
//
// The selection is planned when the box opens and again whenever the
// selection, what is installed, the catalogue or Homebrew changes while it
// is open; nothing else plans again.
class InstallConfirmation : public QMessageBox {
    Q_OBJECT
public:
    // The confirmation's texts for a plan.
    struct Content {
        QString title;
        QString message; // lines separated by line feeds
        bool offersInstall = false;
        bool operator==(const Content&) const = default;
    };

    // The items the plan installs, in step order; tools the App Store
    // items need count too.
    static QList<Item> installs(const InstallPlan& plan);
    // Those of the installs that ask for administrator rights: App Store
    // apps, and whatever the loaded catalogue marks so.
    static QList<Item> adminItems(const AppModel& model, const QList<Item>& installs);
    static Content content(const AppModel& model, const InstallPlan& plan);

    InstallConfirmation(AppModel& model, QWidget* parent = nullptr);

    // The Homebrew alert in place of the confirmation.
    bool asksForHomebrew() const { return m_asksForHomebrew; }
    const InstallPlan& plan() const { return m_plan; }
    // How many times the selection was planned.
    int plannings() const { return m_plannings; }

    // The buttons on show; null when absent.
    QPushButton* installButton() const { return m_install; }
    QPushButton* downloadButton() const { return m_download; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void refresh();
    void clearButtons();
    void act(QAbstractButton* button);

    QPointer<AppModel> m_model;
    bool m_asksForHomebrew = false;
    InstallPlan m_plan;
    int m_plannings = 0;
    QPushButton* m_install = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace tolva
