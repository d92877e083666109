#include "ui/run/SettingsView.h"

#include "app/UserDefaults.h"
#include "ui/common/PlainText.h"
#include "ui/common/Style.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace tolva {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("tolva::SettingsView", text);
}

} // namespace

QWidget* makeSettingsView(AppModel& model, const QString& version, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("settingsView"));
    auto* form = new QFormLayout(view);
    form->setContentsMargins(style::points(20), style::points(20), style::points(20), style::points(20));

    auto* showsMenuBarItem = new QCheckBox(tr("Show in menu bar"), view);
    showsMenuBarItem->setObjectName(QStringLiteral("showsMenuBarItem"));
    UserDefaults& defaults = model.defaults();
    const auto follow = [showsMenuBarItem, &defaults] {
        showsMenuBarItem->setChecked(defaults.boolean(UserDefaults::showsMenuBarItemKey, true));
    };
    follow();
    QObject::connect(&defaults, &UserDefaults::changed, showsMenuBarItem, [follow](const QString& key) {
        if (key == UserDefaults::showsMenuBarItemKey)
            follow();
    });
    QObject::connect(showsMenuBarItem, &QCheckBox::toggled, view, [&defaults](bool on) {
        if (defaults.boolean(UserDefaults::showsMenuBarItemKey, true) != on)
            defaults.setBoolean(UserDefaults::showsMenuBarItemKey, on);
    });
    form->addRow(showsMenuBarItem);
    form->addRow(tr("Version"), plainText::label(version, view));
    return view;
}

} // namespace tolva
