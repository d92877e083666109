#include "../Screenshots.h"
#include "../ScriptedFilePanel.h"
#include "../SpontaneousInput.h"
#include "../WheelInputs.h"
#include "../WindowTestHome.h"

#include "WaitUntil.h"

#include "model/Json.h"
#include "ui/editors/CustomSettingSheet.h"
#include "ui/editors/DotfilesView.h"
#include "ui/editors/MacPreferencesView.h"
#include "ui/editors/PresetRow.h"
#include "ui/editors/ServicesView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

using namespace tolva;
using namespace tolva::testing;

namespace {

using Value = MacPreferenceValue;

// How the control came to have the focus, or not.
enum class Focus {
    elsewhere, // in another control of its window
    byClick,
    byTab,
    asOpened, // as its view gave it when it made the control
};

const char* focusName(Focus focus)
{
    switch (focus) {
    case Focus::elsewhere:
        return "focus elsewhere";
    case Focus::byClick:
        return "focused by a click";
    case Focus::byTab:
        return "focused by Tab";
    case Focus::asOpened:
        return "focused as its view opened it";
    }
    return "";
}

QString setupsOnDisk()
{
    return QString::fromUtf8(readFile(AppModel::defaultLocalDataDirectory() + QStringLiteral("/setups.json")));
}

QString encoded(const SavedSetup& setup)
{
    return QString::fromUtf8(QJsonDocument(setup.encode().toObject()).toJson(QJsonDocument::Compact));
}

// One control that saves, applies or replaces something at every change,
// shown in the window that holds it.
class Scene {
public:
    virtual ~Scene() = default;
    virtual QWidget& window() = 0;
    virtual QWidget& control() = 0;
    // The form that scrolls around it; none where nothing does (a sheet).
    virtual QAbstractScrollArea* form() = 0;
    // What a change of it would touch, as saved and as shown.
    virtual QStringList saved() = 0;
    // Another control of its window to hold the focus.
    virtual QWidget* elsewhere() = 0;
    // A plain label of its window, to compare what a turn does there.
    virtual QWidget* label() { return nullptr; }
    virtual QList<Focus> focuses() const { return {Focus::elsewhere, Focus::byClick, Focus::byTab}; }

protected:
    static void showActive(QWidget& window)
    {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// The Mac preferences editor of a setup that holds a custom number for each
// ranged preset and a choice for the path bar.
class PreferencesScene : public Scene {
public:
    enum class Part { number, menu };

    PreferencesScene(const char* domain, const char* key, Part part)
        : m_part(part)
    {
        const QString dock = QStringLiteral("com.apple.dock");
        const QString global = QStringLiteral("NSGlobalDomain");
        SavedSetup setup = setupNamed(QStringLiteral("Work"));
        setup.macPreferences = QList<MacPreference>{
            {dock, QStringLiteral("tilesize"), Value::decimal(47.5)},
            {global, QStringLiteral("KeyRepeat"), Value::integer(8)},
            {global, QStringLiteral("InitialKeyRepeat"), Value::integer(46)},
            {QStringLiteral("com.apple.finder"), QStringLiteral("ShowPathbar"), Value::boolean(true)},
        };
        m_home.m().setSetups({setup});
        m_home.m().saveSetups();
        m_view = std::make_unique<MacPreferencesView>(m_home.m(), setup, m_panel);
        m_view->resize(820, 420);
        showActive(*m_view);
        m_row = m_view->presetRow(MacPreference::makeId(QString::fromUtf8(domain), QString::fromUtf8(key)));
        m_sizeRow = m_view->presetRow(MacPreference::makeId(dock, QStringLiteral("tilesize")));
        EXPECT_TRUE(m_row && m_sizeRow);
        EXPECT_TRUE(part == Part::menu || m_row->isCustomMode());
    }

    QWidget& window() override { return *m_view; }
    QWidget& control() override
    {
        return m_part == Part::number ? static_cast<QWidget&>(*m_row->numberField()) : *m_row->menu();
    }
    QAbstractScrollArea* form() override
    {
        return m_view->findChild<QScrollArea*>(QStringLiteral("macPreferencesForm"));
    }
    QStringList saved() override
    {
        return {QStringLiteral("in the model: ") + encoded(m_home.m().setups().first()),
                QStringLiteral("on the disk: ") + setupsOnDisk(),
                QStringLiteral("shown: ") + QString::number(m_row->numberField()->value()) + QStringLiteral(", ")
                    + m_row->menu()->currentText()};
    }
    QWidget* elsewhere() override
    {
        return m_part == Part::number ? static_cast<QWidget*>(m_row->menu()) : m_sizeRow->numberField();
    }

private:
    Part m_part;
    WindowTestHome m_home;
    ScriptedFilePanel m_panel;
    std::unique_ptr<MacPreferencesView> m_view;
    PresetRow* m_row = nullptr;
    PresetRow* m_sizeRow = nullptr;
};

// The custom setting sheet over a decimal, whose Type picker replaces a
// value that does not read as the kind picked.
class TypePickerScene : public Scene {
public:
    TypePickerScene()
        : m_sheet({QStringLiteral("com.example"), QStringLiteral("Ratio"), Value::Kind::decimal,
                   QStringLiteral("2.5")},
                  std::nullopt, {}, [this](const MacPreference&) { ++m_saves; })
    {
        m_sheet.open();
        showActive(m_sheet);
    }

    QWidget& window() override { return m_sheet; }
    QWidget& control() override { return *m_sheet.typePicker(); }
    QAbstractScrollArea* form() override { return nullptr; }
    QStringList saved() override
    {
        return {QStringLiteral("draft: ") + MacPreferenceValue::label(m_sheet.draft().kind) + QStringLiteral(" ")
                    + m_sheet.draft().text,
                QStringLiteral("shown: ") + m_sheet.typePicker()->currentText() + QStringLiteral(" ")
                    + m_sheet.valueField()->text(),
                QStringLiteral("saves: ") + QString::number(m_saves)};
    }
    QWidget* elsewhere() override { return m_sheet.valueField(); }
    QWidget* label() override
    {
        for (QLabel* each : m_sheet.findChildren<QLabel*>()) {
            if (each->text() == QStringLiteral("Type"))
                return each;
        }
        return nullptr;
    }

private:
    int m_saves = 0;
    CustomSettingSheet m_sheet;
};

// The dotfiles editor of a setup restoring sixteen files, each linked.
class DotfileMethodScene : public Scene {
public:
    DotfileMethodScene()
    {
        m_setupId = m_home.m().createSetup(QStringLiteral("Work"), {});
        QList<Dotfile> files;
        for (int index = 0; index < 16; ++index) {
            const QString name = QStringLiteral(".file-%1").arg(index, 2, 10, QLatin1Char('0'));
            files.append({QUuid::createUuid(), DotfilePath::validated(name), DotfilePath::validated(name),
                          Dotfile::Mode::link});
        }
        m_home.m().setDotfiles(DotfilesConfiguration{QStringLiteral("https://example.com/dotfiles.git"), {}, files},
                               m_setupId);
        SavedSetup setup;
        for (const SavedSetup& each : m_home.m().setups()) {
            if (each.id == m_setupId)
                setup = each;
        }
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_editor = new DotfilesView(m_home.m(), setup, m_panel, &m_window);
        layout->addWidget(m_editor);
        m_window.resize(760, 420);
        showActive(m_window);
        m_row = m_editor->findChildren<QWidget*>(QStringLiteral("dotfilesFileRow")).value(8);
        EXPECT_NE(m_row, nullptr);
    }

    QWidget& window() override { return m_window; }
    QWidget& control() override { return *m_row->findChild<QComboBox*>(QStringLiteral("dotfileMethod")); }
    QAbstractScrollArea* form() override { return m_editor->findChild<QScrollArea*>(QStringLiteral("dotfilesForm")); }
    QStringList saved() override
    {
        QStringList draft;
        for (const DotfilesView::FileDraft& file : m_editor->files())
            draft.append(file.source + QStringLiteral(" ") + Dotfile::toString(file.mode));
        return {QStringLiteral("draft: ") + draft.join(QStringLiteral(", ")),
                QStringLiteral("on the disk: ") + setupsOnDisk(),
                QStringLiteral("shown: ") + static_cast<QComboBox&>(control()).currentText()};
    }
    QWidget* elsewhere() override { return m_row->findChild<QLineEdit*>(QStringLiteral("dotfileDestination")); }

private:
    WindowTestHome m_home;
    ScriptedFilePanel m_panel;
    QUuid m_setupId;
    QWidget m_window;
    DotfilesView* m_editor = nullptr;
    QWidget* m_row = nullptr;
};

// The services editor of a setup of thirty services, one row's picker open
// as the list opens it for a choice, before its list shows. It goes when
// it loses the focus.
class ServicePickerScene : public Scene {
public:
    ServicePickerScene()
    {
        m_setup = setupNamed(QStringLiteral("Services"), {});
        QList<ServicePolicy> services;
        for (int index = 0; index < 30; ++index) {
            services.append({Ref::parse(QStringLiteral("service-%1").arg(index, 2, 10, QLatin1Char('0'))),
                             ServiceState::stopped});
        }
        m_setup.services = services;
        m_home.m().addSetup(m_setup);
        m_view = std::make_unique<ServicesView>(m_home.m(), m_setup);
        m_view->resize(640, 400);
        showActive(*m_view);
        EXPECT_TRUE(waitUntil([this] { return !m_home.m().isReadingDeveloperState(); })) << "this Mac read";
        m_picker = m_view->openPicker(QStringLiteral("service-15"));
        EXPECT_NE(m_picker, nullptr);
        EXPECT_TRUE(waitUntil([this] { return m_picker->hasFocus(); }));
    }

    QWidget& window() override { return *m_view; }
    QWidget& control() override { return *m_picker; }
    QAbstractScrollArea* form() override { return m_view->list(); }
    QStringList saved() override
    {
        return {QStringLiteral("in the view: ") + encoded(m_view->setup()),
                QStringLiteral("on the disk: ") + setupsOnDisk(),
                QStringLiteral("shown: ") + m_picker->currentText()};
    }
    QWidget* elsewhere() override { return nullptr; }
    QList<Focus> focuses() const override { return {Focus::asOpened}; }

private:
    WindowTestHome m_home;
    SavedSetup m_setup;
    std::unique_ptr<ServicesView> m_view;
    QComboBox* m_picker = nullptr;
};

struct SceneCase {
    const char* name;
    std::function<std::unique_ptr<Scene>()> build;
};

QList<SceneCase> scenes()
{
    using Part = PreferencesScene::Part;
    const auto preferences = [](const char* domain, const char* key, Part part) {
        return [domain, key, part] { return std::unique_ptr<Scene>(new PreferencesScene(domain, key, part)); };
    };
    return {
        {"the Dock size field", preferences("com.apple.dock", "tilesize", Part::number)},
        {"the key repeat rate field", preferences("NSGlobalDomain", "KeyRepeat", Part::number)},
        {"the delay until repeat field", preferences("NSGlobalDomain", "InitialKeyRepeat", Part::number)},
        {"a preset's menu", preferences("com.apple.finder", "ShowPathbar", Part::menu)},
        {"the custom setting's Type picker", [] { return std::unique_ptr<Scene>(new TypePickerScene); }},
        {"a dotfile's method picker", [] { return std::unique_ptr<Scene>(new DotfileMethodScene); }},
        {"a service's picker", [] { return std::unique_ptr<Scene>(new ServicePickerScene); }},
    };
}

QPoint middleInWindow(Scene& scene)
{
    QWidget& control = scene.control();
    return control.mapTo(&scene.window(), control.rect().center());
}

bool isUnder(Scene& scene, QPoint inWindow)
{
    QWidget& control = scene.control();
    return control.rect().contains(control.mapFrom(&scene.window(), inWindow));
}

// Scrolls the form so that the control's middle lies `y` points down its
// viewport.
void placeAt(Scene& scene, int y)
{
    QAbstractScrollArea& form = *scene.form();
    QWidget& control = scene.control();
    QScrollBar& bar = *form.verticalScrollBar();
    bar.setValue(bar.value() + control.mapTo(form.viewport(), control.rect().center()).y() - y);
}

void focus(Scene& scene, Focus how)
{
    QWidget& control = scene.control();
    switch (how) {
    case Focus::elsewhere:
        scene.elsewhere()->setFocus(Qt::OtherFocusReason);
        break;
    case Focus::byClick:
        QTest::mouseClick(scene.window().windowHandle(), Qt::LeftButton, Qt::NoModifier, middleInWindow(scene));
        if (auto* picker = qobject_cast<QComboBox*>(&control)) {
            // A click opens a picker's list; Escape closes it and leaves
            // the focus there.
            ASSERT_TRUE(waitUntil([picker] { return picker->view()->isVisible(); }));
            QTest::keyClick(picker->view(), Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([picker] { return !picker->view()->isVisible(); }));
        }
        break;
    case Focus::byTab: {
        QWidget* before = control.previousInFocusChain();
        while (!(before->focusPolicy() & Qt::TabFocus) || before->focusProxy() || !before->isVisible()
               || !before->isEnabled())
            before = before->previousInFocusChain();
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        break;
    }
    case Focus::asOpened:
        break;
    }
    ASSERT_TRUE(waitUntil([&] { return control.hasFocus() == (how != Focus::elsewhere); }))
        << focusName(how) << ": the control's focus";
}

// Where the pointer is when the input comes.
enum class Place {
    overIt,
    // It was above the control, still, and turns of the wheel scrolled the
    // form until the control came under it.
    scrolledUnderIt,
};

// Puts the control where the input finds it; the point in the window the
// pointer is at, none when the form didn't go as it should.
std::optional<QPoint> place(Scene& scene, Place where)
{
    QAbstractScrollArea* form = scene.form();
    if (!form)
        return middleInWindow(scene);
    QWidget& window = scene.window();
    QWidget& viewport = *form->viewport();
    QScrollBar& bar = *form->verticalScrollBar();
    if (where == Place::overIt) {
        // In the middle, or near where the form ends, with room to scroll.
        placeAt(scene, viewport.height() / 2);
        const int margin = scene.control().height();
        bar.setValue(std::max(bar.value(), bar.minimum() + margin));
        bar.setValue(std::min(bar.value(), bar.maximum() - margin));
        return middleInWindow(scene);
    }

    // Low in the form; how far one notch carries it, measured and undone.
    placeAt(scene, viewport.height() - scene.control().height());
    const int top = viewport.mapTo(&window, QPoint(0, 0)).y() + 5;
    const int low = bar.value();
    const int startY = middleInWindow(scene).y();
    turnWheelAt(window, QPoint(middleInWindow(scene).x(), top), {0, -wheelNotch});
    const int notch = startY - middleInWindow(scene).y();
    bar.setValue(low);
    if (notch <= 0) {
        ADD_FAILURE() << "a notch scrolls the form by " << notch;
        return std::nullopt;
    }
    // The pointer as many whole notches above it as the form shows.
    const int notches = (middleInWindow(scene).y() - top) / notch;
    if (notches <= 0) {
        ADD_FAILURE() << "no room above the control for a notch of " << notch;
        return std::nullopt;
    }
    const QPoint pointer(middleInWindow(scene).x(), middleInWindow(scene).y() - notches * notch);
    for (int turn = 1; turn <= notches; ++turn) {
        const int before = bar.value();
        if (isUnder(scene, pointer)) {
            ADD_FAILURE() << "the control is under the pointer before notch " << turn;
            return std::nullopt;
        }
        turnWheelAt(window, pointer, {0, -wheelNotch});
        if (bar.value() <= before) {
            ADD_FAILURE() << "notch " << turn << " left the form where it was";
            return std::nullopt;
        }
    }
    return pointer;
}

QString slug(const char* text)
{
    return QString::fromUtf8(text).replace(u' ', u'-').remove(u'\'');
}

} // namespace

// No turn of the wheel and no touchpad's scroll changes a control that
// saves at every change, focused or not, also once the form scrolled it
// under a pointer that stayed still: the form scrolls on as it would over
// a label, and the focus stays where it was.
TEST(EditorControls, NoTurnOfTheWheelChangesWhatTheySave)
{
    for (const SceneCase& sceneCase : scenes()) {
        const std::unique_ptr<Scene> probe = sceneCase.build();
        const QList<Focus> focuses = probe->focuses();
        const bool scrolls = probe->form() != nullptr;
        for (const Focus how : focuses) {
            for (const Place where : {Place::overIt, Place::scrolledUnderIt}) {
                if (where == Place::scrolledUnderIt && !scrolls)
                    continue;
                // The inputs take turns on one scene, which none of them may
                // change; after a failure, each gets a new one.
                std::unique_ptr<Scene> scene;
                for (const WheelInput& input : wheelInputs()) {
                    SCOPED_TRACE(std::string(sceneCase.name) + ", " + focusName(how) + ", "
                                 + (where == Place::overIt ? "over it" : "scrolled under the pointer") + ", "
                                 + input.name);
                    if (!scene || ::testing::Test::HasFailure())
                        scene = sceneCase.build();
                    QWidget& window = scene->window();
                    if (scene->form())
                        placeAt(*scene, scene->form()->viewport()->height() / 2);
                    focus(*scene, how);
                    if (::testing::Test::HasFatalFailure())
                        return;
                    const std::optional<QPoint> placed = place(*scene, where);
                    ASSERT_TRUE(placed);
                    const QPoint pointer = *placed;
                    ASSERT_TRUE(isUnder(*scene, pointer)) << "the pointer is over the control";
                    QScrollBar* bar = scene->form() ? scene->form()->verticalScrollBar() : nullptr;
                    if (bar) {
                        ASSERT_GT(bar->value(), bar->minimum()) << "the form can scroll up";
                        ASSERT_LT(bar->value(), bar->maximum()) << "the form can scroll down";
                    }
                    const QStringList saved = scene->saved();
                    QWidget* focusedBefore = QApplication::focusWidget();
                    const int scrolledBefore = bar ? bar->value() : 0;

                    const bool kept = input.send(window, pointer);

                    EXPECT_EQ(scene->saved(), saved);
                    EXPECT_EQ(QApplication::focusWidget(), focusedBefore) << "the input moved no focus";
                    if (bar) {
                        const int scrolled = bar->value() - scrolledBefore;
                        EXPECT_EQ(direction(scrolled), input.scroll) << "the form scrolled by " << scrolled;
                        EXPECT_EQ(kept, input.scroll != 0) << "the form kept what it scrolled by, and nothing else";
                    } else {
                        // Nothing scrolls: it ends where it ends over a label.
                        QWidget* label = scene->label();
                        ASSERT_NE(label, nullptr);
                        EXPECT_EQ(kept, input.send(window, label->mapTo(&window, label->rect().center())));
                        EXPECT_EQ(scene->saved(), saved);
                    }
                    if (how == focuses.last() && std::string_view(input.name) == "three notches one by one")
                        saveScreenshot(window, QStringLiteral("wheel-over-%1-%2")
                                                   .arg(slug(sceneCase.name),
                                                        where == Place::overIt ? QStringLiteral("over-it")
                                                                               : QStringLiteral("scrolled-under")));
                }
            }
        }
    }
}
